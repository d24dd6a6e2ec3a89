// SPDX-License-Identifier: GPL-3.0-or-later
// A figure rewritten into a private folder as a conversion rewrites it, so that Ghostscript
// draws the folder's copy and never opens the user's path.
#pragma once

#include "formats/EpsRewrite.h"

#include <cstdint>
#include <functional>
#include <string>

namespace preview {

class PreparedFigure {
public:
    // Rewrites the EPS at epsPath to folder + name. stop is asked after every read.
    PreparedFigure(const std::string& epsPath, const std::string& folder, const std::string& name,
                   const std::function<bool()>& stop = {});

    bool Ready() const { return result_ == RewriteResult::Ok; }
    RewriteResult Result() const { return result_; }
    const std::string& Path() const { return path_; }
    // The declared box's size in points; the copy's page is exactly that, the box's corner at 0 0.
    int64_t Width() const { return width_; }
    int64_t Height() const { return height_; }
    // Why the figure could not be prepared, for people to read; empty when it was.
    std::string ErrorText() const;

private:
    std::string path_;
    RewriteResult result_ = RewriteResult::Ok;
    int64_t width_ = 0, height_ = 0;
};

}  // namespace preview
