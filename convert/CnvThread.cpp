// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/CnvThread.h"

#include "convert/EpsRewrite.h"
#include "convert/FigureGhostscript.h"
#include "convert/FigureJob.h"
#include "convert/FigurePool.h"
#include "convert/PdfCommit.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

const char* const kWorkFolderPrefix = "vellora-";
// Where the run's Ghostscript initialises, apart from every figure's folder.
const char* const kInitFolderName = "init";
// How many figures past the one on show may be under way or waiting for their turn, per figure
// at once: enough to keep every Ghostscript busy, few enough to hold few files open.
constexpr size_t kAheadPerJob = 4;
constexpr int kThreadsPerGhostscript = 2;

// Every figure's folder name has the same length, so that no name begins another.
std::string FigureFolderName(size_t index)
{
    char name[24];
    std::snprintf(name, sizeof name, "f%09zu", index);
    return name;
}

}  // namespace

TCnvThread::TCnvThread(ConversionView* view, ConversionSettings settings)
    : Dialog(view), settings_(std::move(settings))
{
}

int TCnvThread::FiguresAtOnce(const ConversionSettings& settings)
{
    if (settings.engine == ConversionEngine::Single)
        return 1;
    const int cores = platform::ProcessorCount();
    return std::max(1, settings.jobs > 0 ? std::min(settings.jobs, cores) : cores);
}

// The cause a message adds below the file it names, when there is one.
std::string TCnvThread::Why(const std::string& cause)
{
    return cause.empty() ? std::string() : "\r\r" + cause;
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
    case cnv::kGsFailed: return "Ghostscript could not convert the file:" + gap + EpsPath + Why(GsError);
    case cnv::kCannotWritePdf:
        return "Cannot write the file:" + gap + PdfPath + Why(WriteError) +
               Why(pdfcommit::ReadOnlyLikeItsEpsText(EpsPath, PdfPath));
    case cnv::kNoPostScript: return "Cannot find the PostScript section in the file:" + gap + EpsPath;
    case cnv::kUnexpected: return "Unexpected error while converting the file:" + gap + EpsPath;
    default: return "Undocumented error";
    }
}

bool TCnvThread::Cancelled() const
{
    return Dialog->IsCancelled();
}

// The figures go through their steps several at once, each in its own folder and Ghostscript;
// the dialog shows them, their messages and their commits in list order.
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
    const auto cancelled = [this] { return Cancelled(); };
    std::string initFolder;
    if (folder.IsOpen() && platform::MakePrivateFolder(folder.Path() + platform::PathDelim + kInitFolderName))
        initFolder = folder.Path() + platform::PathDelim + kInitFolderName;
    const int atOnce = FiguresAtOnce(settings_);
    const FigureGhostscript ghostscript(settings_, FileTotal, atOnce, initFolder, cancelled);
    // What the initialisation left is no figure's to see.
    folder.RemoveEntry(kInitFolderName);
    Forked = ghostscript.Forked();

    std::vector<std::unique_ptr<FigureJob>> jobs;
    for (size_t i = 0; i < Dialog->Files().size(); ++i)
        jobs.push_back(
            std::make_unique<FigureJob>(Dialog->Files()[i], Dialog->PdfPathFor(i), folder, FigureFolderName(i)));
    const bool single = settings_.engine == ConversionEngine::Single;
    const size_t ahead = single ? 1 : kAheadPerJob * static_cast<size_t>(atOnce);
    // More threads than Ghostscripts: a figure's reading and writing go on while the Ghostscripts
    // keep every core busy.
    FigurePool pool(std::move(jobs), single ? 1 : kThreadsPerGhostscript * atOnce, ahead,
                    [&ghostscript, cancelled, preserve = settings_.preserveAttributes](FigurePool& pool, size_t index,
                                                                                       FigureJob& job) {
                        try {
                            if (!job.Rewrite(cancelled) || cancelled())
                                return;
                            pool.Reached(index, FigureJob::Stage::Rewritten);
                            job.Convert(ghostscript, cancelled);
                            job.PrepareCommit(preserve);
                        } catch (...) {   // whatever broke, this figure is reported and the run goes on
                            job.Fail(cnv::kUnexpected);
                        }
                    },
                    cancelled);
    for (FileIndex = 1; FileIndex <= FileTotal && !Cancelled(); ++FileIndex) {
        const size_t index = static_cast<size_t>(FileIndex - 1);
        if (pool.Has(index, FigureJob::Stage::Converted)) {
            ShowDoneInTurn(pool, index, ghostscript);
            continue;
        }
        ConvertInTurn(pool, index, ghostscript);
        if (Cancelled())
            break;
        Synchronize([this] { ShowFileDone(); });
    }
}

// A figure that is through its steps when its turn comes: committed, then shown from its start to
// its end in one hand-over, the same steps the dialog shows of any other file.
void TCnvThread::ShowDoneInTurn(FigurePool& pool, size_t index, const FigureGhostscript& ghostscript)
{
    FigureJob& job = pool.Job(index);
    EpsPath = job.EpsPath();
    PdfPath = job.PdfPath();
    if (job.EpsChanged())
        job.Redo(ghostscript, [this] { return Cancelled(); });
    TempEpsPath = job.TempEpsPath();
    GsError = job.GsError();
    int code = job.Code();
    const bool rewritten = code == cnv::kOk || code == cnv::kGsFailed;
    const bool committed = code == cnv::kOk && job.Pdf().IsOpen() && job.Commit(settings_.preserveAttributes);
    WriteError = job.WriteError();
    if (code == cnv::kOk && !committed)
        code = job.Pdf().IsOpen() ? cnv::kCannotWritePdf : cnv::kGsFailed;
    ErrorCode = code;
    Synchronize([&] {
        ShowFileStart();
        if (rewritten) {
            ShowRewriteDone();
            ShowGsDone();
        }
        if (committed) {
            ++ConvertedCount;
            Dialog->FileConverted(EpsPath);
        }
        ReportError();
        ShowFileDone();
    });
    job.Release();
    pool.Through(index);
}

// One file's turn on the dialog: its start, its steps as the figure reaches them, its message or
// its commit. What the figure had in its folder goes afterwards, whatever happened.
void TCnvThread::ConvertInTurn(FigurePool& pool, size_t index, const FigureGhostscript& ghostscript)
{
    FigureJob& job = pool.Job(index);
    EpsPath = job.EpsPath();
    PdfPath = job.PdfPath();
    TempEpsPath = job.TempEpsPath();
    Synchronize([this] { ShowFileStart(); });
    if (pool.WaitFor(index, FigureJob::Stage::Rewritten) && !Cancelled()) {
        // A figure read ahead of its turn whose EPS has changed since is converted again now, as
        // it would have been read at its turn one after the other.
        if (job.EpsChanged() && pool.WaitFor(index, FigureJob::Stage::Converted))
            job.Redo(ghostscript, [this] { return Cancelled(); });
        ShowFigure(pool, index);
    }
    pool.WaitFor(index, FigureJob::Stage::Converted);   // a cancelled figure's Ghostscript is ended by now
    job.Release();
    pool.Through(index);
}

void TCnvThread::ShowFigure(FigurePool& pool, size_t index)
{
    FigureJob& job = pool.Job(index);
    TempEpsPath = job.TempEpsPath();
    GsError.clear();
    WriteError = job.WriteError();
    if (job.Code() != cnv::kOk && job.Code() != cnv::kGsFailed)
        return Report(job.Code());
    Synchronize([this] { ShowRewriteDone(); });
    if (!pool.WaitFor(index, FigureJob::Stage::Converted) || Cancelled())
        return;
    Synchronize([this] { ShowGsDone(); });
    GsError = job.GsError();
    CommitPdf(job);
}

// Only a complete PDF replaces an earlier one, and in one step.
void TCnvThread::CommitPdf(FigureJob& job)
{
    if (job.Code() != cnv::kOk || !job.Pdf().IsOpen())
        return Report(job.Code() != cnv::kOk ? job.Code() : cnv::kGsFailed);
    const bool committed = job.Commit(settings_.preserveAttributes);
    WriteError = job.WriteError();
    if (!committed)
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
