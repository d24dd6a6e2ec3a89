// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/CnvThread.h"

#include "check/InkRun.h"
#include "convert/FigureJob.h"
#include "convert/FigurePool.h"
#include "convert/PdfCommit.h"
#include "formats/EpsRewrite.h"
#include "ghostscript/FigureGhostscript.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/Process.h"
#include "platform/UserFolders.h"
#include "platform/WorkFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace {

const char* const kWorkFolderPrefix = "vellora-";
// Where the run's Ghostscript initialises, apart from every figure's folder.
const char* const kInitFolderName = "init";
// A figure converted ahead of its turn waits as its PDF's copy beside the final name, which holds
// one file open; the run keeps this many files for everything else (the figures under way, the
// Ghostscripts' pipes, the window's own), and the figures waiting take the rest, however far
// past the one on show they are. At least kAheadPerJob per figure at once go ahead.
constexpr size_t kFilesKept = 256;
constexpr size_t kFilesPerThread = 8;
constexpr size_t kAheadPerJob = 4;
constexpr int kThreadsPerGhostscript = 2;
// The most figures shown in one hand-over to the dialog.
constexpr size_t kMostShownTogether = 64;

// How far past the figure on show a figure may start: as far as the files it would hold while it
// waits allow.
size_t FiguresAhead(int threads, int atOnce)
{
    const size_t open = platform::RaiseOpenFileLimit();
    const size_t kept = kFilesKept + kFilesPerThread * static_cast<size_t>(threads);
    return std::max(kAheadPerJob * static_cast<size_t>(atOnce), open > kept ? open - kept : 0);
}

// The ink's measure for a run, started on a thread of its own while the conversion's Ghostscript
// starts. A helper the measure starts ends with the thread that started it (the system ends it
// with that thread, not with the process), so the thread waits until the run is over.
class InkStart {
public:
    // As many measures at once as conversions, each beside its own figure's conversion; the
    // drawing's box, measured before its conversion, holds a place of the conversions' too.
    InkStart(const ConversionSettings& settings, int files, int atOnce, const std::function<bool()>& stop)
        : thread_([this, settings, files, atOnce, stop] {
              auto run = std::make_unique<preview::InkRun>(settings.program, settings.engine, files, atOnce, stop);
              started_.set_value(run.get());
              runEnded_.get_future().wait();
          })
    {
    }
    ~InkStart()
    {
        RunOver();
        thread_.join();
    }
    InkStart(const InkStart&) = delete;
    InkStart& operator=(const InkStart&) = delete;

    // The run is over: the measure's thread ends its helper, beside whatever the run's own thread
    // ends meanwhile.
    void RunOver()
    {
        if (!over_)
            runEnded_.set_value();
        over_ = true;
    }
    // Once the figures are through: RunOver when the run measures.
    struct OverWithFigures {
        std::optional<InkStart>& start;
        ~OverWithFigures()
        {
            if (start)
                start->RunOver();
        }
    };

    // Waits for the start.
    const preview::InkRun& Run()
    {
        if (!run_)
            run_ = start_.get();
        return *run_;
    }

private:
    std::promise<preview::InkRun*> started_;
    std::promise<void> runEnded_;
    std::future<preview::InkRun*> start_ = started_.get_future();
    std::thread thread_;
    const preview::InkRun* run_ = nullptr;
    bool over_ = false;
};

// Every figure's folder name has the same length, so that no name begins another.
std::string FigureFolderName(size_t index)
{
    char name[24];
    std::snprintf(name, sizeof name, "f%09zu", index);
    return name;
}

}  // namespace

TCnvThread::TCnvThread(ConversionView* view, ConversionSettings settings, pdfcommit::CommitHooks hooks)
    : Dialog(view), settings_(std::move(settings)), hooks_(std::move(hooks))
{
}

int TCnvThread::FiguresAtOnce(const ConversionSettings& settings)
{
    if (settings.engine == ConversionEngine::Single)
        return 1;
    const int cores = platform::ProcessorCount();
    return std::max(1, settings.jobs > 0 ? std::min(settings.jobs, cores) : cores);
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
    // The Ghostscript that measures the figures' ink starts while the conversion's does.
    const bool measures = settings_.checkBox || settings_.box == BoxChoice::Drawing;
    std::optional<InkStart> inkStart;
    if (measures)
        inkStart.emplace(settings_, FileTotal, atOnce, cancelled);
    FigureGhostscript ghostscript(settings_, FileTotal, atOnce, initFolder, cancelled);
    // What the initialisation left is no figure's to see.
    ghostscript.OnceStarted([&folder] { folder.RemoveEntry(kInitFolderName); });
    const RunBoxes boxes{settings_.box, inkStart ? &inkStart->Run() : nullptr};

    // No PDF of the run replaces any of its figures.
    pdfcommit::RunInputs inputs;
    for (const std::string& eps : Dialog->Files())
        inputs.Add(platform::IdentityOf(eps));
    std::vector<std::unique_ptr<FigureJob>> jobs;
    for (size_t i = 0; i < Dialog->Files().size(); ++i)
        jobs.push_back(std::make_unique<FigureJob>(Dialog->Files()[i], Dialog->PdfPathFor(i), folder,
                                                   FigureFolderName(i), hooks_, &inputs, boxes));
    const bool single = settings_.engine == ConversionEngine::Single;
    // More threads than Ghostscripts: a figure's reading and writing go on while the Ghostscripts
    // keep every core busy.
    const int threads = single ? 1 : kThreadsPerGhostscript * atOnce;
    // Once the figures are through, the measure's helper ends beside the conversion's.
    const InkStart::OverWithFigures inkOver{inkStart};
    FigurePool pool(std::move(jobs), threads, single ? 1 : FiguresAhead(threads, atOnce),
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
    for (FileIndex = 1; FileIndex <= FileTotal && !Cancelled();) {
        const size_t index = static_cast<size_t>(FileIndex - 1);
        if (pool.Has(index, FigureJob::Stage::Converted)) {
            const size_t shown = ShowThrough(pool, index, ghostscript);
            if (shown == 0)
                break;   // cancelled
            FileIndex += static_cast<int>(shown);
        } else {
            TakeTurn(pool, index, ghostscript);
            ++FileIndex;
        }
    }
}

// The figures from first on that are through their steps already, one after the other, are
// committed and then shown in one hand-over, each with all its steps and its outcome: the dialog
// paints once for them all. A figure with a message ends the hand-over, so that a cancel at the
// message stops the rest. How many were shown.
size_t TCnvThread::ShowThrough(FigurePool& pool, size_t first, const FigureGhostscript& ghostscript)
{
    struct Shown {
        FigureOutcome outcome;
        bool rewritten;
    };
    std::vector<Shown> shown;
    for (size_t index = first; index < static_cast<size_t>(FileTotal) && shown.size() < kMostShownTogether &&
                               pool.Has(index, FigureJob::Stage::Converted) && !Cancelled();
         ++index) {
        FigureJob& job = pool.Job(index);
        if (job.EpsChanged())
            job.Redo(ghostscript, [this] { return Cancelled(); });
        const bool rewritten = job.WasRewritten();
        shown.push_back({job.Finish(settings_.preserveAttributes), rewritten});
        job.Release();
        pool.Through(index);
        if (!shown.back().outcome.Converted())
            break;
    }
    if (shown.empty())
        return 0;
    Synchronize([&] {
        for (size_t i = 0; i < shown.size(); ++i) {
            FileIndex = static_cast<int>(first + i) + 1;
            ShowFileStart(shown[i].outcome.epsPath);
            if (shown[i].rewritten) {
                ShowRewriteDone();
                ShowGsDone();
            }
            if (shown[i].outcome.Converted())
                ++ConvertedCount;
            ReportError(first + i, shown[i].outcome);
            ShowFileDone();
        }
        FileIndex = static_cast<int>(first) + 1;
    });
    return shown.size();
}

// The turn of a file still under way on the dialog (ShowThrough shows those through their steps
// already): it shows each step as the figure reaches it, then commits and reports it, the one
// place a figure is committed. What the figure had in its folder goes afterwards, whatever
// happened.
void TCnvThread::TakeTurn(FigurePool& pool, size_t index, const FigureGhostscript& ghostscript)
{
    FigureJob& job = pool.Job(index);
    if (FollowSteps(pool, index, ghostscript)) {   // not cut short by a cancel
        const FigureOutcome outcome = job.Finish(settings_.preserveAttributes);
        Synchronize([&] {
            if (outcome.Converted())
                ++ConvertedCount;
            ReportError(index, outcome);
            ShowFileDone();
        });
    }
    pool.WaitFor(index, FigureJob::Stage::Converted);   // a cancelled figure's Ghostscript is ended by now
    job.Release();
    pool.Through(index);
}

// Shows the figure's steps as it reaches them; false when the run was cancelled first.
bool TCnvThread::FollowSteps(FigurePool& pool, size_t index, const FigureGhostscript& ghostscript)
{
    FigureJob& job = pool.Job(index);
    Synchronize([&] { ShowFileStart(job.EpsPath()); });
    if (!pool.WaitFor(index, FigureJob::Stage::Rewritten) || Cancelled())
        return false;
    // A figure read ahead of its turn whose EPS has changed since is converted again now, as it
    // would have been read at its turn one after the other.
    if (job.EpsChanged()) {
        if (!pool.WaitFor(index, FigureJob::Stage::Converted))
            return false;
        job.Redo(ghostscript, [this] { return Cancelled(); });
    }
    if (!job.WasRewritten())
        return true;   // its message is all that is left to show
    Synchronize([this] { ShowRewriteDone(); });
    if (!pool.WaitFor(index, FigureJob::Stage::Converted) || Cancelled())
        return false;
    Synchronize([this] { ShowGsDone(); });
    return true;
}

// ---- Steps on the user-interface thread ------------------------------------------------------

namespace {

int Percent(int done, int total)
{
    // The default rounding mode sends a tie to the even neighbour: 12.5 shows as 12.
    return static_cast<int>(std::nearbyint(done * 100.0 / total));
}

}  // namespace

void TCnvThread::ShowFileStart(const std::string& epsPath)
{
    Dialog->StartFile(epsPath, Percent(FileIndex - 1, FileTotal), ConvertedCount, FileTotal);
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

void TCnvThread::ReportError(size_t index, const FigureOutcome& outcome)
{
    Dialog->FigureDone(index, outcome);
}

void TCnvThread::FinishRun()
{
    Dialog->EndRun();
}
