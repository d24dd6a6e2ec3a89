// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/CnvThread.h"

#include "convert/EpsRewrite.h"
#include "convert/GhostscriptRun.h"
#include "convert/PdfCommit.h"
#include "platform/Platform.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

namespace {

const char* const kTempEpsName = "vellora.tmp-of-eps";
// What Ghostscript writes, in the run's folder; the PDF beside the EPS is the program's copy.
const char* const kGsOutputName = "vellora.tmp-of-pdf";
const char* const kPdfExt = ".pdf";
const char* const kWorkFolderPrefix = "vellora-";

// The length of one side of a box, whichever way round its corners are given.
int64_t Span(int32_t from, int32_t to)
{
    return std::llabs(static_cast<int64_t>(to) - from);
}

// The rewrite's pacing. The file's start has just been handed over, so it hands over again only
// between the reads of a large file: a small file costs one hand-over per step and no more.
std::function<void()> HandOverBetweenReads()
{
    return [first = true]() mutable {
        if (!std::exchange(first, false))
            toolkit::Thread::Synchronize([] {});
    };
}

}  // namespace

// Deletes a file this run created in its own folder when the file's steps are over.
class TCnvThread::OwnedFile {
public:
    OwnedFile() = default;
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    ~OwnedFile()
    {
        if (!path_.empty())
            platform::DeleteFile(path_);
    }
    void Own(const std::string& path) { path_ = path; }

private:
    std::string path_;
};

TCnvThread::TCnvThread(ConversionView* view, ConversionSettings settings)
    : Dialog(view), settings_(std::move(settings))
{
}

std::string TCnvThread::ErrorMessage(int code) const
{
    const std::string gap = "\r\r";
    switch (code) {
    case cnv::kOk: return {};
    case cnv::kTooLarge: return "File size must be less than 2Gb!";
    case cnv::kCannotCreateStreamedTemp: return "Cannot create temporary file:" + gap + TempEpsPath;
    case cnv::kCannotOpen: return "Cannot open the file:" + gap + EpsPath;
    case cnv::kNoBox: return "Cannot find bounding box in the file:" + gap + EpsPath;
    case cnv::kCorruptBox: return "Corrupted bounding box in the file:" + gap + EpsPath;
    case cnv::kCannotWriteTemp: return "Cannot write the file:" + gap + TempEpsPath;
    case cnv::kGsFailed: return "Ghostscript could not convert the file:" + gap + EpsPath;
    case cnv::kCannotWritePdf: return "Cannot write the file:" + gap + PdfPath;
    case cnv::kNoPostScript: return "Cannot find the PostScript section in the file:" + gap + EpsPath;
    case cnv::kUnexpected: return "Unexpected error while converting the file:" + gap + EpsPath;
    default: return "Undocumented error";
    }
}

bool TCnvThread::Cancelled() const
{
    return Dialog->IsCancelled();
}

void TCnvThread::Execute()
{
    FileTotal = static_cast<int>(Dialog->Files().size());
    ConvertedCount = 0;
    if (FileTotal == 0)
        return;
    // Ghostscript reads and writes nothing but this folder, and never sees a user's path.
    platform::RemoveAbandonedWorkFolders(kWorkFolderPrefix);
    const platform::WorkFolder folder(kWorkFolderPrefix);
    WorkDir = folder.Path();
    GhostscriptRun ghostscript(folder, FileTotal, settings_);
    for (FileIndex = 1; FileIndex <= FileTotal; ++FileIndex) {
        EpsPath = Dialog->Files()[static_cast<size_t>(FileIndex - 1)];
        Synchronize([this] { ShowFileStart(); });
        // What Ghostscript left there (its own temporary files, anything a figure wrote) goes first.
        ghostscript.ClearFolder();
        ConvertFile(ghostscript);
        if (Cancelled())
            break;
        Synchronize([this] { ShowFileDone(); });
    }
}

void TCnvThread::WorkOutNames()
{
    PdfPath = platform::ChangeFileExt(EpsPath, kPdfExt);
    const std::string dir = WorkDir.empty() ? platform::TempDirectory() : WorkDir;
    TempEpsPath = dir + platform::PathDelim + kTempEpsName;
    WorkPdfPath = dir + platform::PathDelim + kGsOutputName;
}

// One file from its EPS to its PDF. The EPS is only read; what this file's steps created is
// deleted again, whatever happens, except the PDF once it is committed.
void TCnvThread::ConvertFile(GhostscriptRun& ghostscript)
{
    WorkOutNames();
    SavedAttributes = platform::GetFileAttributes(EpsPath);
    OwnedFile temp, work;
    try {
        if (Cancelled())
            return;
        if (WorkDir.empty()) {
            TempEpsPath = platform::TempDirectory();   // the folder that takes no new file
            return Report(cnv::kCannotWriteTemp);
        }
        platform::File eps = platform::OpenRegularFile(EpsPath);
        EpsIdentity = eps.Identity();
        if (eps.IsOpen() && !pdfcommit::MayReplace(PdfPath, EpsIdentity))
            return Report(cnv::kCannotWritePdf);
        if (!RewriteEps(eps, temp) || Cancelled())
            return;
        eps.Close();
        Synchronize([this] { ShowRewriteDone(); });
        work.Own(WorkPdfPath);
        FigurePdf pdf = RunGhostscript(ghostscript);
        if (!Cancelled())
            CommitPdf(pdf);
    } catch (...) {   // whatever broke, this file is reported and the run goes on
        Report(cnv::kUnexpected);
    }
}

bool TCnvThread::RewriteEps(platform::File& eps, OwnedFile& temp)
{
    EpsSize = eps.IsOpen() ? eps.Size() : platform::FileSize(EpsPath);
    if (!eps.IsOpen()) {
        // Only a regular file is read: a pipe or a device named like a figure could block for good.
        Report(EpsSize >= EpsRewrite::kSizeLimit ? cnv::kTooLarge : cnv::kCannotOpen);
        return false;
    }
    EpsRewrite rewrite({HandOverBetweenReads(), [this] { return Cancelled(); }});
    const int code = rewrite.Prepare(eps, TempEpsPath);
    if (rewrite.CreatedTemp())
        temp.Own(TempEpsPath);
    BoxLeft = rewrite.BoxLeft;
    BoxBottom = rewrite.BoxBottom;
    BoxRight = rewrite.BoxRight;
    BoxTop = rewrite.BoxTop;
    if (code != cnv::kOk)
        Report(code);
    return code == cnv::kOk;
}

// Ghostscript runs in the run's folder on the temporary EPS; a cancel ends it at once, since
// that file's PDF is discarded anyway.
FigurePdf TCnvThread::RunGhostscript(GhostscriptRun& ghostscript)
{
    FigurePdf pdf = ghostscript.Convert(TempEpsPath, WorkPdfPath, Span(BoxLeft, BoxRight), Span(BoxBottom, BoxTop),
                                        [this] { return Cancelled(); });
    Synchronize([this] { ShowGsDone(); });
    return pdf;
}

// Only a complete PDF replaces an earlier one, and in one step.
void TCnvThread::CommitPdf(FigurePdf& pdf)
{
    if (!pdf.IsOpen())
        return Report(cnv::kGsFailed);
    const bool keep = settings_.preserveAttributes && SavedAttributes != platform::faInvalid;
    if (!pdfcommit::Commit(pdf.File(), PdfPath, keep ? SavedAttributes : platform::faArchive, EpsIdentity))
        return Report(cnv::kCannotWritePdf);
    ++ConvertedCount;
    Synchronize([this] { Dialog->FileConverted(EpsPath); });
}

void TCnvThread::Report(int code)
{
    ErrorCode = code;
    Synchronize([this] { ReportError(); });
}

// ---- Steps on the user-interface thread ------------------------------------------------------

namespace {

int Percent(int done, int total)
{
    // The default rounding mode sends a tie to the even neighbour: 12.5 shows as 12.
    return static_cast<int>(std::nearbyint(done * 100.0 / total));
}

}  // namespace

void TCnvThread::ShowFileStart()
{
    Dialog->StartFile(EpsPath, Percent(FileIndex - 1, FileTotal), ConvertedCount, FileTotal);
}

void TCnvThread::ShowRewriteDone()
{
    Dialog->EndStep(ConversionView::Step::CreatingTemp);
    Dialog->BeginStep(ConversionView::Step::Converting);
}

void TCnvThread::ShowGsDone()
{
    Dialog->EndStep(ConversionView::Step::Converting);
}

void TCnvThread::ShowFileDone()
{
    Dialog->EndFile(Percent(FileIndex, FileTotal), ConvertedCount, FileTotal);
}

void TCnvThread::ReportError()
{
    if (ErrorCode != cnv::kOk)
        Dialog->ShowError(ErrorMessage(ErrorCode));
    ErrorCode = cnv::kOk;
}

void TCnvThread::FinishRun()
{
    Dialog->EndRun();
}
