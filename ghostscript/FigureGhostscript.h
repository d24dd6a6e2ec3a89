// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the Ghostscript of each figure of a run, always one that no other figure has run in:
// forked from the run's initialised Ghostscript where that is the configured one, else a fresh
// process, the per-file path. Callable from several threads at once.
#pragma once

#include "ghostscript/ConversionSettings.h"
#include "ghostscript/ForkedGhostscript.h"
#include "ghostscript/GsServer.h"
#include "platform/Process.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

// How a figure's Ghostscript ended: its exit code (-1 when none could start), the first error
// line it printed, if any ("Error: /undefined in foo"), and whether it was ended at the run's time
// limit.
struct GhostscriptEnd {
    int exitCode = -1;
    std::string firstError;
    bool timedOut = false;
};

class FigureGhostscript {
public:
    // The most memory one figure's Ghostscript may take; a figure that wants more fails. With
    // several at once each takes less (ShareMemory).
    static constexpr uint64_t kMemoryLimitBytes = uint64_t{2} << 30;
    // Rather than each under this, fewer run at once.
    static constexpr uint64_t kLeastMemoryBytes = uint64_t{512} << 20;

    // What each of the Ghostscripts running at once may take, and how many run: together they
    // stay within three quarters of the memory available (availableBytes; 0: not known, and each
    // may take kMemoryLimitBytes), each takes at most kMemoryLimitBytes, and fewer run at once
    // rather than each under kLeastMemoryBytes. The largest file each may write is as large.
    struct MemoryShare {
        uint64_t bytesEach;
        int atOnce;
    };
    static MemoryShare ShareMemory(uint64_t availableBytes, int atOnce);
    // Runs of fewer files start fresh processes: an initialised Ghostscript costs a start.
    static constexpr int kFilesForForking = 2;

    // For a run of fileTotal files, at most atOnce Ghostscripts at a time, fewer when the memory
    // available as the run starts is short (ShareMemory). Whether the way of forking is tried
    // follows the settings' engine, and whether a server of the user's forks them the settings'
    // server (then a run of one file forks too); initFolder is a folder the initialisation may
    // write in (until OnceStarted); helperPath the fork helper and availableBytes the memory
    // available: the program's own and the system's unless a test gives others.
    FigureGhostscript(const ConversionSettings& settings, int fileTotal, int atOnce, const std::string& initFolder,
                      const std::function<bool()>& stop,
                      const std::string& helperPath = ForkedGhostscript::HelperPath(),
                      uint64_t availableBytes = platform::AvailableMemoryBytes());

    // The fork helper's start goes on beside the run, and the first figures wait for it. Once it
    // has taken longer than kStartPatienceMs (a start takes about a third of it), figures are
    // converted by fresh processes meanwhile, on the cores it leaves free (kHelpersStarting of
    // them taken by starts: its own and the box check's); sooner, fresh processes would only
    // slow it down.
    static constexpr int kStartPatienceMs = 150;
    static constexpr int kHelpersStarting = 2;
    // Runs action once the fork helper's start is through, whatever came of it (at once when it
    // is, or none began; else on the start's own thread): from then on nothing reads initFolder.
    void OnceStarted(std::function<void()> action);
    // Whether figures are forked from an initialised Ghostscript (else each gets a fresh process);
    // waits for the fork helper's start.
    bool Forked() const;
    // The most seconds a figure's Ghostscript may run; 0: no limit.
    int TimeLimitSeconds() const { return settings_.timeoutSeconds; }
    // What each figure's Ghostscript may take, and how many run at once.
    const MemoryShare& Memory() const { return memory_; }

    // Converts inputPath to outputPath by a Ghostscript that may read and write folder only. Once
    // stop says yes, or once it has run for the settings' time limit, the figure's Ghostscript is
    // ended.
    GhostscriptEnd Convert(const std::string& folder, const std::string& inputPath, const std::string& outputPath,
                           const std::function<bool()>& stop) const;
    // The first line of Ghostscript's output that reports an error, as a message may show it:
    // printable ASCII only, at most kErrorLineLength characters; empty when there is none.
    static std::string FirstErrorLine(const std::string& output);
    static constexpr size_t kErrorLineLength = 200;
    // Runs work while holding one of the Ghostscripts' places, as a figure's own Ghostscript
    // does: for another Ghostscript a figure starts (its ink's measure).
    void WithPlace(const std::function<void()>& work) const;

private:
    GhostscriptEnd ConvertFresh(const std::string& folder, const std::string& inputPath, const std::string& outputPath,
                     const std::function<bool()>& stop) const;

    // The helper that forks this figure: none when there is none, or while it starts late and a
    // core is free for a fresh process (counted in freshWhileStarting_ until Done); else, waits
    // for it.
    ForkedGhostscript* Helper(bool& freshWhileStarting) const;
    void FreshWhileStartingDone() const;

    // Waits for one of the Ghostscripts' places and gives it back.
    class Place;
    // What the start's own thread and the run share: whether it is through, and what to do then.
    struct Start {
        std::mutex mutex;
        bool through = false;
        std::function<void()> then;
    };

    const ConversionSettings settings_;
    const MemoryShare memory_;
    std::unique_ptr<GsServer> server_;
    std::unique_ptr<ForkedGhostscript> forked_;   // a server's
    const std::shared_ptr<Start> start_ = std::make_shared<Start>();
    std::shared_future<std::unique_ptr<ForkedGhostscript>> starting_;
    const std::chrono::steady_clock::time_point startedAt_ = std::chrono::steady_clock::now();
    mutable std::mutex mutex_;
    mutable std::condition_variable freed_;
    mutable int free_;
    mutable int freshWhileStarting_ = 0;
};
