// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/FigureJob.h"

#include "convert/PdfCommit.h"
#include "formats/EpsRewrite.h"
#include "formats/PdfCheck.h"
#include "platform/Attributes.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/UserFolders.h"
#include "platform/WorkFolder.h"

#include <cstdlib>
#include <utility>

namespace {

const char* const kTempEpsName = "vellora.tmp-of-eps";
// What Ghostscript writes, in the figure's folder; the PDF beside the EPS is the program's copy.
const char* const kGsOutputName = "vellora.tmp-of-pdf";

// The run's code for what came of a rewrite.
int CodeOf(RewriteResult result)
{
    switch (result) {
    case RewriteResult::Ok: return cnv::kOk;
    case RewriteResult::TooLarge: return cnv::kTooLarge;
    case RewriteResult::CannotCreateStreamedTemp: return cnv::kCannotCreateStreamedTemp;
    case RewriteResult::CannotOpen: return cnv::kCannotOpen;
    case RewriteResult::NoBox: return cnv::kNoBox;
    case RewriteResult::CorruptBox: return cnv::kCorruptBox;
    case RewriteResult::CannotWriteTemp: return cnv::kCannotWriteTemp;
    case RewriteResult::NoPostScript: return cnv::kNoPostScript;
    case RewriteResult::Unexpected: break;
    }
    return cnv::kUnexpected;
}

// The length of one side of a box, whichever way round its corners are given.
int64_t Span(int32_t from, int32_t to)
{
    return std::llabs(static_cast<int64_t>(to) - from);
}

}  // namespace

FigureJob::FigureJob(std::string epsPath, std::string pdfPath, const platform::WorkFolder& run,
                     std::string folderName, const pdfcommit::CommitHooks& hooks, const pdfcommit::RunInputs* inputs)
    : epsPath_(std::move(epsPath)),
      pdfPath_(std::move(pdfPath)),
      run_(run),
      folderName_(std::move(folderName)),
      hooks_(hooks),
      inputs_(inputs),
      prepared_(hooks)
{
    if (run.IsOpen())
        folder_ = run.Path() + platform::PathDelim + folderName_;
    const std::string dir = folder_.empty() ? platform::TempDirectory() : folder_;
    tempEpsPath_ = dir + platform::PathDelim + kTempEpsName;
    workPdfPath_ = dir + platform::PathDelim + kGsOutputName;
}

FigureJob::~FigureJob()
{
    Release();
}

bool FigureJob::Failed(int code)
{
    code_ = code;
    return false;
}

void FigureJob::Fail(int code)
{
    Failed(code);
    Release();
}

// The EPS is only read; the figure's folder holds whatever its steps create.
bool FigureJob::Rewrite(const std::function<bool()>& cancelled)
{
    savedAttributes_ = platform::GetFileAttributes(epsPath_);
    if (folder_.empty() || !platform::MakePrivateFolder(folder_)) {
        tempEpsPath_ = platform::TempDirectory();   // the folder that takes no new file
        return Failed(cnv::kCannotWriteTemp);
    }
    platform::File eps = platform::OpenRegularFile(epsPath_);
    epsIdentity_ = eps.Identity();
    epsSize_ = eps.IsOpen() ? eps.Size() : -1;
    if (!eps.IsOpen()) {
        // Only a regular file is read: a pipe or a device named like a figure could block for good.
        return Failed(platform::FileSize(epsPath_) >= EpsRewrite::kSizeLimit ? cnv::kTooLarge : cnv::kCannotOpen);
    }
    if (!pdfcommit::MayReplace(pdfPath_, Kept())) {
        writeError_ = pdfcommit::WhyNotReplace(pdfPath_, Kept());
        return Failed(cnv::kCannotWritePdf);
    }
    EpsRewrite rewrite({[] {}, cancelled});
    const int code = CodeOf(rewrite.Prepare(eps, tempEpsPath_));
    BoxLeft = rewrite.BoxLeft;
    BoxBottom = rewrite.BoxBottom;
    BoxRight = rewrite.BoxRight;
    BoxTop = rewrite.BoxTop;
    return code == cnv::kOk || Failed(code);
}

void FigureJob::Convert(const FigureGhostscript& ghostscript, const std::function<bool()>& cancelled)
{
    const GhostscriptEnd end = ghostscript.Convert(folder_, tempEpsPath_, workPdfPath_, cancelled);
    gsError_ = end.firstError;
    if (end.timedOut) {
        code_ = cnv::kGsTimedOut;
        timeLimitSeconds_ = ghostscript.TimeLimitSeconds();
        return;
    }
    platform::File pdf = platform::OpenRegularFile(workPdfPath_);
    if (end.exitCode != 0 || !pdf.IsOpen() || !pdfcheck::IsComplete(pdf)) {
        code_ = cnv::kGsFailed;
        return;
    }
    switch (pdfcheck::PagesAgainstBox(pdf, Span(BoxLeft, BoxRight), Span(BoxBottom, BoxTop))) {
    case pdfcheck::PagesOfBox::OnePageOfTheBox: break;
    case pdfcheck::PagesOfBox::OtherPages: code_ = cnv::kPageNotBox; return;
    case pdfcheck::PagesOfBox::Unreadable: code_ = cnv::kGsFailed; return;
    }
    pdf_ = FigurePdf(std::move(pdf), workPdfPath_);
}

bool FigureJob::EpsChanged() const
{
    const platform::FileIdentity now = platform::IdentityOf(epsPath_);
    if (now.valid != epsIdentity_.valid)
        return true;
    return now.valid && (!(now == epsIdentity_) || platform::FileSize(epsPath_) != epsSize_);
}

void FigureJob::Redo(const FigureGhostscript& ghostscript, const std::function<bool()>& cancelled)
{
    Release();
    code_ = cnv::kOk;
    gsError_.clear();
    writeError_.clear();
    epsIdentity_ = {};
    epsSize_ = -1;
    if (Rewrite(cancelled) && !cancelled())
        Convert(ghostscript, cancelled);
}

uint32_t FigureJob::CommitAttributes(bool preserve) const
{
    return preserve && savedAttributes_ != platform::faInvalid ? savedAttributes_ : platform::faArchive;
}

void FigureJob::PrepareCommit(bool preserve)
{
    if (pdf_.IsOpen())
        prepared_.Prepare(pdf_.File(), pdfPath_, CommitAttributes(preserve), true);
}

FigureOutcome FigureJob::Finish(bool preserve)
{
    if (code_ == cnv::kOk && !pdf_.IsOpen())
        code_ = cnv::kGsFailed;   // its Ghostscript was ended before it wrote the figure's PDF
    else if (code_ == cnv::kOk && !Commit(preserve))
        code_ = cnv::kCannotWritePdf;
    return {.code = code_,
            .epsPath = epsPath_,
            .pdfPath = pdfPath_,
            .tempEpsPath = tempEpsPath_,
            .gsError = gsError_,
            .writeError = writeError_,
            .writeHint = code_ == cnv::kCannotWritePdf ? pdfcommit::ReadOnlyLikeItsEpsText(epsPath_, pdfPath_)
                                                       : std::string(),
            .timeLimitSeconds = timeLimitSeconds_};
}

bool FigureJob::Commit(bool preserve)
{
    if (prepared_.IsReady()) {
        const bool placed = prepared_.Place(pdfPath_, Kept());
        writeError_ = prepared_.Reason();
        return placed;
    }
    return pdf_.IsOpen() &&
           pdfcommit::Commit(pdf_.File(), pdfPath_, CommitAttributes(preserve), Kept(), &writeError_, hooks_);
}

void FigureJob::Release()
{
    prepared_ = pdfcommit::PreparedPdf(hooks_);
    pdf_ = FigurePdf();
    run_.RemoveEntry(folderName_);
}
