// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/GsJob.h"

#include "ghostscript/FigureGhostscript.h"
#include "ghostscript/GsCommand.h"
#include "ghostscript/GsOutput.h"
#include "platform/Process.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace preview {

namespace {

constexpr size_t kKeptLines = 40;
constexpr size_t kShownLines = 3;
// Ghostscript's own cap on what it allocates: a figure that asks for more ends with a VMerror,
// which the preview shows. A preview's pictures need a few megabytes. The system's cap on the
// whole process, the conversion's, holds whatever Ghostscript's own does not count.
constexpr uint64_t kOwnCapBytes = uint64_t{512} << 20;
constexpr int kJobsAtOnce = 2;

int MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::vector<std::string> GsWords(const std::string& program, const std::string& device)
{
    return {program, "-dSAFER", GsOutput::MemoryCapWord(kOwnCapBytes), "-q", "-dNOPAUSE", "-dBATCH",
            "-sDEVICE=" + device};
}

GsJobResult RunGsJob(const std::string& folder, std::vector<std::string> words, const std::function<bool()>& stop,
                     int timeLimitMs, const std::function<bool(const std::string&)>& onLine)
{
    GsJobResult result;
    platform::LaunchOptions launch = gscommand::LaunchIn(folder, std::move(words));
    launch.pipeOutput = true;
    // A preview draws its two sides at once; both stay within the memory available, as a run's
    // figures do.
    launch.memoryLimitBytes = launch.fileSizeLimitBytes =
        FigureGhostscript::ShareMemory(platform::AvailableMemoryBytes(), kJobsAtOnce).bytesEach;
    platform::Process process;
    if (!process.Start(launch))
        return result;
    result.started = true;
    auto since = std::chrono::steady_clock::now();
    GsOutput output(process, stop);
    for (std::string line;;) {
        const GsOutput::Status status = output.Next(line, timeLimitMs - MillisecondsSince(since));
        if (status == GsOutput::Status::Stopped || status == GsOutput::Status::TimedOut) {
            result.stopped = status == GsOutput::Status::Stopped;
            result.timedOut = status == GsOutput::Status::TimedOut;
            process.End(0);
            return result;
        }
        if (status == GsOutput::Status::Closed)
            break;
        if (onLine && onLine(line))
            since = std::chrono::steady_clock::now();
        if (result.output.size() < kKeptLines)
            result.output.push_back(line);
    }
    result.exitCode = process.Wait(stop, std::max(1, timeLimitMs - MillisecondsSince(since)));
    result.stopped = stop && stop();
    return result;
}

std::string GsErrorText(const GsJobResult& result)
{
    if (!result.started)
        return "Ghostscript cannot be started.";
    if (result.timedOut)
        return "Ghostscript took too long and was stopped.";
    std::string text;
    size_t shown = 0;
    bool inError = false;
    for (const std::string& line : result.output) {
        inError = inError || StartsWith(line, "Error:");
        // Past the error's first lines Ghostscript dumps its stacks, which tell a user nothing.
        if (StartsWith(line, "Operand stack:") || shown == kShownLines)
            break;
        if (!inError)
            continue;
        text += (text.empty() ? "" : "\n") + line;
        ++shown;
    }
    if (text.empty())
        text = "Ghostscript ended with code " + std::to_string(result.exitCode) + ".";
    return text;
}

}  // namespace preview
