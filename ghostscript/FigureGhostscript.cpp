// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/FigureGhostscript.h"

#include "ghostscript/GsCommand.h"
#include "ghostscript/GsOutput.h"
#include "gsfork/GsForkProtocol.h"
#include "platform/Names.h"
#include "platform/Process.h"
#include "platform/WholeFiles.h"

#include <algorithm>
#include <chrono>

// Runs each figure's Ghostscript, through a fork helper or as a fresh process, and reduces it to
// an exit code, an error line and a time-out flag. The constructor shares out the memory, which
// sets the number of places, then takes a server's helper or begins a helper's start on the side.
// Convert takes a place, asks Helper which way to go, and falls back to ConvertFresh when no
// answer comes. mutex_ guards the counts of places and of early fresh processes, while start_ has
// its own mutex, shared with the start's thread.
class FigureGhostscript::Place {
public:
    explicit Place(const FigureGhostscript& owner) : owner_(owner)
    {
        std::unique_lock<std::mutex> lock(owner_.mutex_);
        // The condition is tested again after each wake-up, since another thread may have taken
        // the freed place first.
        owner_.freed_.wait(lock, [this] { return owner_.free_ > 0; });
        --owner_.free_;
    }
    ~Place()
    {
        {
            std::lock_guard<std::mutex> lock(owner_.mutex_);
            ++owner_.free_;
        }
        owner_.freed_.notify_one();
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

private:
    const FigureGhostscript& owner_;
};

// With 8 GiB available and 16 asked for, 6 GiB are usable, 12 shares of 512 MiB fit, and so 12 run
// with 512 MiB each. With 2 asked for, each would get 3 GiB and is held to 2 GiB.
FigureGhostscript::MemoryShare FigureGhostscript::ShareMemory(uint64_t availableBytes, int atOnce)
{
    atOnce = std::max(atOnce, 1);
    if (availableBytes == 0)
        return {kMemoryLimitBytes, atOnce};
    const uint64_t usable = availableBytes / 4 * 3;
    // At least one runs even when memory is short: 400 MiB available leaves 300 MiB usable, and a
    // single Ghostscript gets all of it.
    const uint64_t fit = std::max<uint64_t>(usable / kLeastMemoryBytes, 1);
    atOnce = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(atOnce), fit));
    return {std::min(kMemoryLimitBytes, usable / static_cast<uint64_t>(atOnce)), atOnce};
}

// free_ is set from memory_, so memory_ must stay declared before it in the class.
FigureGhostscript::FigureGhostscript(const ConversionSettings& settings, int fileTotal, int atOnce,
                                     const std::string& initFolder, const std::function<bool()>& stop,
                                     const std::string& helperPath, uint64_t availableBytes)
    : settings_(settings), memory_(ShareMemory(availableBytes, atOnce)), free_(memory_.atOnce)
{
    if (settings.engine != ConversionEngine::Parallel || initFolder.empty())
        return;
    if (settings.server) {
        server_ = std::make_unique<GsServer>(settings, helperPath, memory_.bytesEach, std::min(memory_.atOnce, fileTotal),
                                             stop);
        forked_ = server_->Reached();
    }
    if (!forked_ && fileTotal >= kFilesForForking)
        starting_ = ForkedGhostscript::StartBeside(settings, initFolder, memory_.bytesEach, stop,
                                                   [start = start_] {
                                                       std::function<void()> then;
                                                       {
                                                           std::lock_guard<std::mutex> lock(start->mutex);
                                                           start->through = true;
                                                           // Taken out under the lock but run after it, so that
                                                           // the action may itself call OnceStarted without a
                                                           // deadlock.
                                                           then = std::move(start->then);
                                                       }
                                                       if (then)
                                                           then();
                                                   },
                                                   helperPath)
                        .share();
}

// Testing through and storing the action under one lock keeps the action from being lost when the
// start ends at the same moment. One action is held: a second call before the start is through
// replaces the first.
void FigureGhostscript::OnceStarted(std::function<void()> action)
{
    {
        std::lock_guard<std::mutex> lock(start_->mutex);
        if (starting_.valid() && !start_->through) {
            start_->then = std::move(action);
            return;
        }
    }
    action();
}

bool FigureGhostscript::Forked() const
{
    return forked_ || (starting_.valid() && starting_.get());
}

ForkedGhostscript* FigureGhostscript::Helper(bool& freshWhileStarting) const
{
    if (forked_ || !starting_.valid())
        return forked_.get();
    // The patience counts from construction, not from this call, so a figure that comes later
    // waits less or not at all before the count below is tried.
    for (auto until = startedAt_ + std::chrono::milliseconds(kStartPatienceMs);
         starting_.wait_until(until) != std::future_status::ready;
         until = std::chrono::steady_clock::now() + std::chrono::milliseconds(GsOutput::kPollMs)) {
        std::lock_guard<std::mutex> lock(mutex_);
        // With 8 places up to 6 figures go ahead fresh; with 2 or fewer none does, and they wait
        // for the start.
        if (freshWhileStarting_ < memory_.atOnce - kHelpersStarting) {
            ++freshWhileStarting_;
            freshWhileStarting = true;
            return nullptr;
        }
    }
    // The shared future keeps ownership of the helper; the pointer is null when the start came to
    // nothing.
    return starting_.get().get();
}

void FigureGhostscript::FreshWhileStartingDone() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    --freshWhileStarting_;
}

namespace {

const char* const kErrorStart = "Error: ";

bool IsErrorLine(const std::string& line)
{
    return line.compare(0, std::char_traits<char>::length(kErrorStart), kErrorStart) == 0;
}

}  // namespace

std::string FigureGhostscript::FirstErrorLine(const std::string& output)
{
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        if (IsErrorLine(line)) {
            std::string shown;
            for (char c : line) {
                // Other characters are dropped, not replaced, and the limit counts those kept.
                if (c >= ' ' && c < 0x7F && shown.size() < kErrorLineLength)
                    shown += c;
            }
            return shown;
        }
        start = end + 1;
    }
    return {};
}

// work must not call Convert or WithPlace: it would need a second place while holding this one,
// and with a single place would wait for ever.
void FigureGhostscript::WithPlace(const std::function<void()>& work) const
{
    const Place place(*this);
    work();
}

GhostscriptEnd FigureGhostscript::Convert(const std::string& folder, const std::string& inputPath,
                                          const std::string& outputPath, const std::function<bool()>& stop) const
{
    const Place place(*this);
    if (stop && stop())
        return {};
    bool freshWhileStarting = false;
    if (ForkedGhostscript* const forked = Helper(freshWhileStarting)) {
        if (const std::optional<int> code = forked->Convert(folder, inputPath, outputPath, stop)) {
            std::string output, error;
            // What the figure's Ghostscript printed, which the helper left in its folder.
            platform::ReadRegularFile(folder + platform::PathDelim + gsfork::kOutputName, gsfork::kOutputLimit, output,
                                      error);
            return {*code, FirstErrorLine(output), *code == gsfork::kTimedOut};
        }
        // A stop also makes the helper return no code, so it is asked about again here, lest a
        // stopped figure be started afresh.
        if (stop && stop())
            return {};
        // The helper went: this figure and the rest get fresh processes.
    }
    const GhostscriptEnd end = ConvertFresh(folder, inputPath, outputPath, stop);
    if (freshWhileStarting)
        FreshWhileStartingDone();
    return end;
}

// Its output is read as it comes, and only its first error line kept, however much it prints.
GhostscriptEnd FigureGhostscript::ConvertFresh(const std::string& folder, const std::string& inputPath,
                                               const std::string& outputPath, const std::function<bool()>& stop) const
{
    std::vector<std::string> words = gscommand::ConversionArguments(settings_, outputPath, inputPath);
    // Ghostscript's own cap as well as the system's.
    words.insert(words.begin() + 1, GsOutput::MemoryCapWord(memory_.bytesEach));
    platform::LaunchOptions launch = gscommand::LaunchIn(folder, std::move(words));
    launch.memoryLimitBytes = launch.fileSizeLimitBytes = memory_.bytesEach;
    launch.pipeOutput = true;
    platform::Process gs;
    GhostscriptEnd end;
    if (!gs.Start(launch))
        return end;
    // Past its time limit the figure's Ghostscript is ended as a stop ends it, and says so.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(settings_.timeoutSeconds);
    const std::function<bool()> ended = [&] {
        if (stop && stop())
            return true;
        // Once set, the flag stays set. stop is asked first, so a run stopped before its deadline
        // is not reported as timed out.
        end.timedOut = end.timedOut || (settings_.timeoutSeconds > 0 && std::chrono::steady_clock::now() >= deadline);
        return end.timedOut;
    };
    GsOutput output(gs, ended);
    // Reading goes on after the first error line, because Ghostscript would block on a full pipe
    // if nobody emptied it.
    for (std::string line; output.Next(line) == GsOutput::Status::Line;) {
        if (end.firstError.empty())
            end.firstError = FirstErrorLine(line);
    }
    // The same condition is passed on, since a process can close its output and still run.
    end.exitCode = gs.Wait(ended);
    return end;
}
