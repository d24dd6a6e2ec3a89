// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/WatchCommand.h"

#include "cli/ConvertCommand.h"
#include "cli/WatchedFigures.h"
#include "platform/FolderWatch.h"
#include "platform/Files.h"

#include <algorithm>
#include <chrono>
#include <string>

using namespace convertcommand;

namespace {

using Clock = WatchedFigures::Clock;
using Kind = platform::FolderChange::Kind;

// The longest wait between two looks at whether to stop: an interrupt that does not cut the
// wait short (one taken by another thread) is seen within it.
constexpr std::chrono::milliseconds kLookEvery{100};

std::string Counted(size_t count, const std::string& noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

class Watch {
public:
    Watch(const ConvertOptions& options, const ConsoleStream& stream)
        : options_(options)
        , stream_(stream)
        , report_(stream, options.quiet)
        , figures_(options)
    {
    }

    // The folders are watched before the figures' states are taken, so that no change between
    // the two is missed.
    int Start()
    {
        for (const WatchedFigures::Folder& folder : figures_.Folders()) {
            if (!watch_.Add(folder.path, folder.subtree))
                report_.Error(folder.path, "cannot be watched, or not with every folder in it");
        }
        figures_.TakeAll();
        ConvertOptions first = options_;
        first.newer = true;   // what is out of date
        first.watch = true;
        if (RunConvertCommand(first, stream_) == kUsageError)
            return kUsageError;
        if (watch_.Watched() == 0) {
            report_.Warning("nothing to watch");
            return kSomeFailed;
        }
        return kAllConverted;
    }

    // Until stopped, or until no folder is left to watch.
    void Run(const std::function<bool()>& stopped)
    {
        if (stopped())
            return;   // interrupted in the first run
        report_.Note("watching " + Counted(figures_.Count(), "figure") + " in " + Counted(watch_.Watched(), "folder") +
                     "; Ctrl+C ends");
        while (!stopped() && watch_.Watched() > 0) {
            for (const platform::FolderChange& change : watch_.Wait(WaitMs()))
                Take(change, Clock::now());
            ConvertDue();
        }
        if (watch_.Watched() == 0)
            report_.Warning("nothing left to watch");
    }

    int Status() const { return figures_.AllConverted() ? kAllConverted : kSomeFailed; }

private:
    int WaitMs() const
    {
        Clock::duration wait = kLookEvery;
        if (const auto due = figures_.UntilDue(Clock::now()))
            wait = std::min(wait, *due);
        // Rounded up: a wait that ends before the quiet time would only come back to wait again.
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
    }

    void Take(const platform::FolderChange& change, Clock::time_point now)
    {
        if (change.kind == Kind::Lost)
            return figures_.ChangedEverywhere(now);
        if (change.kind == Kind::Gone && IsWatchedFolder(change.path))
            return report_.Error(change.path, "the folder is gone; it is no longer watched");
        if (change.kind == Kind::Appeared && platform::DirectoryExists(change.path))
            return figures_.ChangedIn(change.path, now);
        figures_.Changed(change.path, now);
    }

    bool IsWatchedFolder(const std::string& path) const
    {
        const std::string key = platform::FileIdentityKey(path);
        const auto& folders = figures_.Folders();
        return std::any_of(folders.begin(), folders.end(),
                           [&](const auto& folder) { return platform::FileIdentityKey(folder.path) == key; });
    }

    // One run over the figures due, as vellora --convert runs them, with the options given.
    void ConvertDue()
    {
        const WatchedFigures::Due due =
            figures_.TakeDue(Clock::now(), [this](const std::string& path) { return watch_.BeingWritten(path); });
        for (const auto& [shown, why] : due.refused)
            report_.Error(shown, why);
        if (due.shown.empty())
            return;
        ConvertOptions run = options_;
        run.inputs = due.shown;
        run.newer = false;   // a figure changed since its PDF was written, whatever their times say
        run.watch = true;
        RunConvertCommand(run, stream_);
    }

    const ConvertOptions& options_;
    const ConsoleStream& stream_;
    ConsoleReport report_;
    platform::FolderWatch watch_;
    WatchedFigures figures_;
};

}  // namespace

int RunWatchCommand(const ConvertOptions& options, const ConsoleStream& stream, const std::function<bool()>& stopped)
{
    Watch watch(options, stream);
    if (const int status = watch.Start(); status != kAllConverted)
        return status;
    watch.Run(stopped);
    return watch.Status();
}
