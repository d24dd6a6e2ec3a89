// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/FigureJob.h"

#include "check/PreparedFigure.h"
#include "convert/PdfCommit.h"
#include "formats/EpsRewrite.h"
#include "formats/PdfCheck.h"
#include "platform/Attributes.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/UserFolders.h"
#include "platform/WorkFolder.h"

#include <cmath>
#include <cstdlib>
#include <future>
#include <utility>

namespace {

const char* const kTempEpsName = "vellora.tmp-of-eps";
// What Ghostscript writes, in the figure's folder; the PDF beside the EPS is the program's copy.
const char* const kGsOutputName = "vellora.tmp-of-pdf";
// Where the figure's ink is measured, in its folder.
const char* const kInkFolderName = "ink";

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

// The ink is measured in pixels of a tenth of a point, and Ghostscript widens a filled shape by
// up to half a pixel: ink this close past a whole point is taken as on it.
constexpr double kOnAPoint = 0.05 + 1e-6;

// The drawing's box in the figure's own points, from its ink on the page it was measured on,
// rounded outward to whole points.
PageBox DrawingsBox(const PageBox& page, const preview::Ink& ink)
{
    return {page.left + std::floor(ink.left + kOnAPoint), page.bottom + std::floor(ink.bottom + kOnAPoint),
            page.left + std::ceil(ink.right - kOnAPoint), page.bottom + std::ceil(ink.top - kOnAPoint)};
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

}  // namespace

FigureJob::FigureJob(std::string epsPath, std::string pdfPath, const platform::WorkFolder& run,
                     std::string folderName, const pdfcommit::CommitHooks& hooks, const pdfcommit::RunInputs* inputs,
                     RunBoxes boxes)
    : epsPath_(std::move(epsPath)),
      pdfPath_(std::move(pdfPath)),
      run_(run),
      folderName_(std::move(folderName)),
      hooks_(hooks),
      inputs_(inputs),
      boxes_(boxes),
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
    return RewriteFrom(eps, cancelled, nullptr);
}

// The page is the box chosen, or page where one is given.
bool FigureJob::RewriteFrom(platform::File& eps, const std::function<bool()>& cancelled, const PageBox* page)
{
    EpsRewrite rewrite({[] {}, cancelled});
    rewrite.UseBox(preview::CommentOf(boxes_.box));
    if (page)
        rewrite.UseBox(*page);
    const int code = CodeOf(rewrite.Prepare(eps, tempEpsPath_));
    BoxLeft = rewrite.BoxLeft;
    BoxBottom = rewrite.BoxBottom;
    BoxRight = rewrite.BoxRight;
    BoxTop = rewrite.BoxTop;
    page_ = rewrite.Page;
    return code == cnv::kOk || Failed(code);
}

// The ink is measured in a Ghostscript of its own, in the figure's folder, on the page the figure
// is converted on; false when the figure goes no further.
// The drawing's box is measured before the conversion, which needs it, in a Ghostscript that holds
// one of the run's places as the conversion's does; false when the figure goes no further.
bool FigureJob::MeasureFirst(const FigureGhostscript& ghostscript, const std::function<bool()>& cancelled)
{
    preview::Ink ink;
    ghostscript.WithPlace([&] { ink = MeasureInk(cancelled); });
    return !cancelled() && TakeDrawingsBox(ink, cancelled);
}

// The ink of the rewritten figure, on the page it is converted on, measured in a folder of the
// measure's own in the figure's, which goes with the figure's: its Ghostscript's files never meet
// the conversion's.
preview::Ink FigureJob::MeasureInk(const std::function<bool()>& cancelled) const
{
    const std::string folder = folder_ + platform::PathDelim + kInkFolderName;
    if (!platform::DirectoryExists(folder) && !platform::MakePrivateFolder(folder)) {
        preview::Ink ink;
        ink.error = "No private folder can be made for Ghostscript.";
        return ink;
    }
    return boxes_.ink->Measure(folder, tempEpsPath_, page_.Width(), page_.Height(), cancelled);
}

// The figure is rewritten once more, from its EPS, onto its drawing's box: its drawing now lies
// inside its page.
bool FigureJob::TakeDrawingsBox(const preview::Ink& ink, const std::function<bool()>& cancelled)
{
    if (ink.kind == preview::Ink::Kind::Empty)
        return Failed(cnv::kDrawsNothing);
    if (ink.kind == preview::Ink::Kind::Failed) {
        gsError_ = FirstLine(ink.error);
        return Failed(cnv::kBoxNotMeasured);
    }
    const PageBox measuredOn = page_;
    const PageBox drawing = DrawingsBox(measuredOn, ink);
    platform::File eps = platform::OpenRegularFile(epsPath_);
    if (!eps.IsOpen())
        return Failed(cnv::kCannotOpen);
    platform::DeleteFile(tempEpsPath_);
    if (!RewriteFrom(eps, cancelled, &drawing))
        return false;
    preview::Ink moved = ink;
    for (double* x : {&moved.left, &moved.right})
        *x -= drawing.left - measuredOn.left;
    for (double* y : {&moved.bottom, &moved.top})
        *y -= drawing.bottom - measuredOn.bottom;
    box_ = preview::CompareBox(page_.Width(), page_.Height(), moved);
    boxChecked_ = true;
    return true;
}

// The box check runs beside the conversion, each in a Ghostscript of its own at the same time: the
// conversion holds one of the run's places, the measure one of the ink's (InkRun).
void FigureJob::Convert(const FigureGhostscript& ghostscript, const std::function<bool()>& cancelled)
{
    const bool drawing = boxes_.ink && boxes_.box == BoxChoice::Drawing;
    if (drawing && !MeasureFirst(ghostscript, cancelled))
        return;
    std::future<preview::Ink> beside;
    if (boxes_.ink && !drawing)
        beside = std::async(std::launch::async, [this, &cancelled] { return MeasureInk(cancelled); });
    ConvertOnly(ghostscript, cancelled);
    if (beside.valid()) {
        box_ = preview::CompareBox(page_.Width(), page_.Height(), beside.get());
        boxChecked_ = true;
    }
}

void FigureJob::ConvertOnly(const FigureGhostscript& ghostscript, const std::function<bool()>& cancelled)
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
    switch (pdfcheck::PagesAgainstBox(pdf, page_.Width(), page_.Height())) {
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
    boxChecked_ = false;
    box_ = preview::BoxCheck();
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
    if (pdf_.IsOpen() && !prepared_.Prepare(pdf_.File(), pdfPath_, CommitAttributes(preserve), true))
        return;
    pdf_ = FigurePdf();
    run_.RemoveEntry(folderName_);
}

FigureOutcome FigureJob::Finish(bool preserve)
{
    if (code_ == cnv::kOk && !pdf_.IsOpen() && !prepared_.IsReady())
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
            .timeLimitSeconds = timeLimitSeconds_,
            .boxChecked = boxChecked_,
            .box = box_};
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
