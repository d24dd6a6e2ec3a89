// SPDX-License-Identifier: GPL-3.0-or-later
// One Ghostscript that converts figure after figure for a run, each figure kept apart from the
// others; a figure whose result is not clean beyond doubt is handed back to be converted alone.
#pragma once

#include "convert/BatchDriver.h"
#include "convert/ConversionSettings.h"
#include "convert/FigurePdf.h"
#include "platform/Platform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BatchEngine {
public:
    static constexpr int kFigureTimeLimitMs = 30000;
    // Ghostscript grows slower and larger with every PDF it opens and closes: a fresh one takes
    // over after this many figures, which costs one start in as many figures.
    static constexpr int kFiguresPerProcess = 250;

    enum class Verdict { Clean, RetryAlone, Cancelled };
    // Why a figure is handed back.
    enum class Reason {
        None,
        NoProcess,            // Ghostscript and its driver could not be started
        ProcessEnded,         // Ghostscript ended during the figure
        TimeLimit,            // the figure took longer than the time limit
        FigureFailed,         // an error stopped the figure
        ManyPages,            // it turned more than one page
        OutputRedirected,     // it sent its output elsewhere on the way
        NotOnePageOfTheBox,   // the PDF is not one complete page of exactly the box
        NoBox,                // the box has no area, so no page could be checked against it
    };
    struct Result {
        Verdict verdict = Verdict::RetryAlone;
        Reason reason = Reason::None;
        FigurePdf pdf;   // Clean: the checked PDF, open for the commit
    };

    // Ghostscript works in the run's private folder, the only folder it may read and write, and
    // its temporary files go there too. A figure that runs longer than figureTimeLimitMs ends it.
    BatchEngine(const platform::WorkFolder& folder, ConversionSettings settings,
                int figureTimeLimitMs = kFigureTimeLimitMs, int figuresPerProcess = kFiguresPerProcess);
    ~BatchEngine();
    BatchEngine(const BatchEngine&) = delete;
    BatchEngine& operator=(const BatchEngine&) = delete;

    // Converts the rewritten figure at inputPath, a file in the folder, whose page must come out
    // width x height points. stop is asked while Ghostscript works; once it says yes, Ghostscript
    // is ended at once.
    Result Convert(const std::string& inputPath, int64_t width, int64_t height, const std::function<bool()>& stop);

    // The names in the folder that a waiting Ghostscript still needs; the rest may be cleared.
    static std::vector<std::string> FilesKeptBetweenFigures();

    // How many Ghostscript processes the run has started so far.
    int ProcessesStarted() const { return started_; }
    // Whether a Ghostscript is waiting for the next figure.
    bool HasProcess() const { return process_ != nullptr; }
    // The mark that every answer of this run's Ghostscript carries.
    const std::string& Nonce() const { return nonce_; }

private:
    enum class Wait { Replied, Closed, TimedOut, Stopped };

    bool Start(const std::function<bool()>& stop, Wait& outcome);
    bool WriteDriver() const;
    Wait Await(batchdriver::ReplyKind kind, int index, const std::function<bool()>& stop,
               std::vector<std::string>& flags);
    Result Judge(const std::vector<std::string>& flags, int64_t width, int64_t height);
    Result HandBack(Reason reason, bool endProcess);
    Result Cancel();
    void EndProcess();
    std::string InFolder(const char* name) const;

    const platform::WorkFolder& folder_;
    const ConversionSettings settings_;
    const int timeLimitMs_;
    const int figuresPerProcess_;
    const std::string nonce_;
    std::string inputName_;
    std::unique_ptr<platform::Process> process_;
    int index_ = 0;
    int started_ = 0;
    int figuresInProcess_ = 0;
    bool gaveUp_ = false;
};
