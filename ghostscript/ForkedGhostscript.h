// SPDX-License-Identifier: GPL-3.0-or-later
// A run's Ghostscript initialised once by the program's own helper, which converts every figure
// in a forked copy of itself: each figure starts from the same pristine interpreter, in a
// process of its own. Used only where the helper runs the very Ghostscript the settings name.
#pragma once

#include "ghostscript/ConversionSettings.h"
#include "gsfork/GsForkProtocol.h"
#include "platform/Process.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class ForkedGhostscript {
public:
    // The helper (helperPath, the program's own unless a test gives another) started for the
    // settings' program with their parameters and time limit, its temporary files in the folder
    // initFolder (which may go once this returns); null where there is no helper, it cannot
    // start, the parameters need a fresh process, or it links another Ghostscript than the one
    // program starts (another library file). stop is asked while it starts.
    static std::unique_ptr<ForkedGhostscript> Start(const ConversionSettings& settings, const std::string& initFolder,
                                                    uint64_t memoryLimitBytes, const std::function<bool()>& stop,
                                                    const std::string& helperPath = HelperPath());
    // The helper started for program with these words after it (no user's parameter among them),
    // each copy ended after timeLimitSeconds (0: never), as Start starts it; null where Start's
    // would be.
    static std::unique_ptr<ForkedGhostscript> StartWith(const std::string& program, std::vector<std::string> words,
                                                        const std::string& initFolder, uint64_t memoryLimitBytes,
                                                        int timeLimitSeconds, const std::function<bool()>& stop,
                                                        const std::string& helperPath = HelperPath());
    // As Start and StartWith, without waiting for the helper: it is started now, by the calling
    // thread (it ends with that thread), and the rest of its start (the configured Ghostscript
    // looked at, the ready line waited for) goes on beside the caller, on a thread of its own. The
    // future holds the helper once that is through: null where Start's would be. initFolder stays
    // until then; through, where given, is called once the start is through, whatever came of it
    // (at once, on the calling thread, when none began).
    static std::future<std::unique_ptr<ForkedGhostscript>> StartBeside(const ConversionSettings& settings,
                                                                       const std::string& initFolder,
                                                                       uint64_t memoryLimitBytes,
                                                                       const std::function<bool()>& stop,
                                                                       std::function<void()> through,
                                                                       const std::string& helperPath = HelperPath());
    static std::future<std::unique_ptr<ForkedGhostscript>>
    StartBesideWith(const std::string& program, std::vector<std::string> words, const std::string& initFolder,
                    uint64_t memoryLimitBytes, int timeLimitSeconds, const std::function<bool()>& stop,
                    std::function<void()> through, const std::string& helperPath = HelperPath());
    // The helper's program file; empty where this build has none.
    static std::string HelperPath();
    // The helper's command line behind its name, as Start starts it for the settings: the most
    // memory and seconds a figure may take, then the words of a per-file Ghostscript without its
    // files.
    static std::vector<std::string> HelperArguments(const ConversionSettings& settings, uint64_t memoryLimitBytes);
    // The library the configured program loads, seen in its running process (its temporary files
    // in folder); invalid when it shows none.
    static platform::FileIdentity ConfiguredLibrary(const std::string& program, const std::string& folder,
                                                    const std::function<bool()>& stop);
    // The same, with the library's path and whether the process that loaded it ran the program's
    // file itself (not a program it started in its place).
    struct LibraryLook {
        platform::FileIdentity library;
        std::string path;
        bool loadedByTheProgram = false;
    };
    static LibraryLook LookAtConfiguredLibrary(const std::string& program, const std::string& folder,
                                               const std::function<bool()>& stop);
    // The helper at the other end of channel, which gives each figure timeLimitSeconds (0: no
    // limit), once its ready line names the configured library as its own; null when it names
    // another or none comes whole within limitMs. stop is asked while it waits.
    static std::unique_ptr<ForkedGhostscript> WhenReady(std::unique_ptr<platform::LineChannel> helper,
                                                        const platform::FileIdentity& configured,
                                                        int timeLimitSeconds, const std::function<bool()>& stop,
                                                        int limitMs);

    ~ForkedGhostscript();   // ends the helper and every figure's process with it
    ForkedGhostscript(const ForkedGhostscript&) = delete;
    ForkedGhostscript& operator=(const ForkedGhostscript&) = delete;

    // Converts inputPath to outputPath in a forked copy that may read and write folder only; the
    // exit code of that copy's process. Nothing when the helper is gone, or once stop said yes,
    // which ends the helper and every copy at once. A helper whose answer is no whole answer to a
    // figure asked for, or comes late (kAnswerMarginMs past the figure's time limit, or
    // kAnswerLimitMs when none is set), is ended the same way. Callable from several threads.
    std::optional<int> Convert(const std::string& folder, const std::string& inputPath, const std::string& outputPath,
                               const std::function<bool()>& stop);
    // Measures the ink of the figure at inputPath in a forked copy that may read and write folder
    // only, the helper started with the ink's words; its answer, marked with mark, is in the
    // figure's output file. As Convert otherwise.
    std::optional<int> MeasureInk(const std::string& folder, const std::string& inputPath, const std::string& mark,
                                  const std::function<bool()>& stop);
    // Ends the helper and every figure's process at once.
    void End();

    static constexpr int kAnswerMarginMs = 5000;
    static constexpr int kAnswerLimitMs = 10 * 60 * 1000;

private:
    ForkedGhostscript(std::unique_ptr<platform::LineChannel> helper, int answerLimitMs);
    void ReadAnswers();
    std::optional<int> Ask(gsfork::Figure figure, const std::function<bool()>& stop);

    std::unique_ptr<platform::LineChannel> helper_;
    std::mutex mutex_;
    std::condition_variable answered_;
    std::map<long, int> answers_;
    std::set<long> asked_;   // the figures not answered yet
    long nextId_ = 0;
    const int answerLimitMs_;
    bool gone_ = false;
    std::thread reader_;
};
