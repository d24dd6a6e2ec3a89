// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the Ghostscript of each figure of a run, always one that no other figure has run in:
// forked from the run's initialised Ghostscript where that is the configured one, else a fresh
// process, the per-file path. Callable from several threads at once.
#pragma once

#include "ghostscript/ConversionSettings.h"
#include "ghostscript/ForkedGhostscript.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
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
    // The most memory one figure's Ghostscript may take; a figure that wants more fails.
    static constexpr uint64_t kMemoryLimitBytes = uint64_t{2} << 30;
    // Runs of fewer files start fresh processes: an initialised Ghostscript costs a start.
    static constexpr int kFilesForForking = 2;

    // For a run of fileTotal files, at most atOnce Ghostscripts at a time. Whether the way of
    // forking is tried follows the settings' engine; initFolder is a folder the initialisation may
    // write in.
    FigureGhostscript(const ConversionSettings& settings, int fileTotal, int atOnce, const std::string& initFolder,
                      const std::function<bool()>& stop);

    // Whether figures are forked from an initialised Ghostscript (else each gets a fresh process).
    bool Forked() const { return forked_ != nullptr; }
    // The most seconds a figure's Ghostscript may run; 0: no limit.
    int TimeLimitSeconds() const { return settings_.timeoutSeconds; }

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

    // Waits for one of the Ghostscripts' places and gives it back.
    class Place;

    const ConversionSettings settings_;
    std::unique_ptr<ForkedGhostscript> forked_;
    mutable std::mutex mutex_;
    mutable std::condition_variable freed_;
    mutable int free_;
};
