// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/PreparedFigure.h"

#include "formats/EpsRewrite.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"

#include <cstdlib>

namespace preview {

PreparedFigure::PreparedFigure(const std::string& epsPath, const std::string& folder, const std::string& name,
                               const std::function<bool()>& stop)
    : path_(folder + platform::PathDelim + name)
{
    EpsRewrite rewrite({[] {}, [stop] { return stop && stop(); }});
    // Only a regular file is read: a pipe named like a figure could block for good.
    platform::File eps = platform::OpenRegularFile(epsPath);
    if (!eps.IsOpen()) {
        result_ = RewriteResult::CannotOpen;
        return;
    }
    result_ = rewrite.Prepare(eps, path_);
    width_ = std::llabs(static_cast<int64_t>(rewrite.BoxRight) - rewrite.BoxLeft);
    height_ = std::llabs(static_cast<int64_t>(rewrite.BoxTop) - rewrite.BoxBottom);
}

std::string PreparedFigure::ErrorText() const
{
    switch (result_) {
    case RewriteResult::Ok: return {};
    case RewriteResult::TooLarge: return "The file is 2 GB or larger.";
    case RewriteResult::CannotOpen: return "The file cannot be opened.";
    case RewriteResult::NoBox: return "The file has no bounding box.";
    case RewriteResult::CorruptBox: return "The file's bounding box is corrupted.";
    case RewriteResult::NoPostScript: return "The file has no PostScript section.";
    case RewriteResult::CannotWriteTemp:
    case RewriteResult::CannotCreateStreamedTemp: return "The temporary copy of the figure cannot be written.";
    case RewriteResult::Unexpected: break;
    }
    return "The figure could not be read.";
}

}  // namespace preview
