// SPDX-License-Identifier: GPL-3.0-or-later
// A figure rewritten into a private folder as a conversion rewrites it, so that Ghostscript
// draws the folder's copy and never opens the user's path.
#pragma once

#include "formats/EpsRewrite.h"
#include "ghostscript/ConversionSettings.h"

#include <functional>
#include <string>

namespace preview {

// The box comment a figure's page is taken from for the box chosen; the drawing's box is measured
// on the declared box's page.
BoxComment CommentOf(BoxChoice box);

class PreparedFigure {
public:
    // Rewrites the EPS at epsPath to folder + name, its page the box of comment. stop is asked
    // after every read.
    PreparedFigure(const std::string& epsPath, const std::string& folder, const std::string& name,
                   const std::function<bool()>& stop = {}, BoxComment comment = BoxComment::Declared);

    bool Ready() const { return result_ == RewriteResult::Ok; }
    RewriteResult Result() const { return result_; }
    const std::string& Path() const { return path_; }
    // The box's size in points; the copy's page is exactly that, the box's corner at 0 0.
    double Width() const { return width_; }
    double Height() const { return height_; }
    // Why the figure could not be prepared, for people to read; empty when it was.
    std::string ErrorText() const;

private:
    std::string path_;
    RewriteResult result_ = RewriteResult::Ok;
    double width_ = 0, height_ = 0;
};

}  // namespace preview
