// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/PreparedFigure.h"

#include "formats/EpsRewrite.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"

namespace preview {

// Makes the copy of one EPS figure that Ghostscript draws. The constructor does the work: it opens
// the figure, has EpsRewrite write the copy, and keeps the outcome and page size for the accessors
// to report. CommentOf comes before it, turning a box choice into the comment the page is read
// from. A failed rewrite is kept as a result, so Ready() has to be asked before the copy is used.
BoxComment CommentOf(BoxChoice box)
{
    switch (box) {
    case BoxChoice::HiRes: return BoxComment::HiRes;
    case BoxChoice::Exact: return BoxComment::Exact;
    case BoxChoice::Declared:
    case BoxChoice::Drawing: break;
    }
    return BoxComment::Declared;
}

PreparedFigure::PreparedFigure(const std::string& epsPath, const std::string& folder, const std::string& name,
                               const std::function<bool()>& stop, BoxComment comment)
    : path_(folder + platform::PathDelim + name)
{
    // Calling an empty std::function throws, so stop is tested first; without one the rewrite is
    // never told to stop.
    EpsRewrite rewrite({[] {}, [stop] { return stop && stop(); }});
    rewrite.UseBox(comment);
    // Only a regular file is read: a pipe named like a figure could block for good.
    platform::File eps = platform::OpenRegularFile(epsPath);
    if (!eps.IsOpen()) {
        result_ = RewriteResult::CannotOpen;
        return;
    }
    result_ = rewrite.Prepare(eps, path_);
    // The size is taken whatever Prepare returned, so it is to be relied on only when Ready().
    width_ = rewrite.Page.Width();
    height_ = rewrite.Page.Height();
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
