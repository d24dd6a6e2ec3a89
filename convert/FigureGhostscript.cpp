// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/FigureGhostscript.h"

#include "convert/GsCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

namespace {

// How often a cancel is looked for while a fresh Ghostscript prints nothing.
constexpr int kPollMs = 20;
// Ghostscript's own cap as well, in KiB, so that a figure past it ends with a VMerror wherever the
// system's cap on the process is not kept. Ghostscript counts it in bytes in a long, which has 32
// bits on Windows.
constexpr uint64_t kGsOwnCapKiB =
    std::min<uint64_t>(FigureGhostscript::kMemoryLimitBytes, std::numeric_limits<int32_t>::max()) / 1024;

}  // namespace

class FigureGhostscript::Place {
public:
    explicit Place(const FigureGhostscript& owner) : owner_(owner)
    {
        std::unique_lock<std::mutex> lock(owner_.mutex_);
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

FigureGhostscript::FigureGhostscript(const ConversionSettings& settings, int fileTotal, int atOnce,
                                     const std::string& initFolder, const std::function<bool()>& stop)
    : settings_(settings), free_(std::max(atOnce, 1))
{
    if (settings.engine == ConversionEngine::Parallel && fileTotal >= kFilesForForking && !initFolder.empty())
        forked_ = ForkedGhostscript::Start(settings, initFolder, kMemoryLimitBytes, stop);
}

namespace {

// What a forked figure's Ghostscript printed, in its folder (the helper writes at most 64 KiB).
const char* const kForkedOutputName = "vellora.gs-output";
constexpr size_t kForkedOutputLimit = 65536;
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
                if (c >= ' ' && c < 0x7F && shown.size() < kErrorLineLength)
                    shown += c;
            }
            return shown;
        }
        start = end + 1;
    }
    return {};
}

GhostscriptEnd FigureGhostscript::Convert(const std::string& folder, const std::string& inputPath,
                                          const std::string& outputPath, const std::function<bool()>& stop) const
{
    const Place place(*this);
    if (stop && stop())
        return {};
    if (forked_) {
        if (const std::optional<int> code = forked_->Convert(folder, inputPath, outputPath, stop)) {
            std::string output, error;
            platform::ReadRegularFile(folder + platform::PathDelim + kForkedOutputName, kForkedOutputLimit, output,
                                      error);
            return {*code, FirstErrorLine(output), *code == ForkedGhostscript::kTimedOut};
        }
        if (stop && stop())
            return {};
        // The helper went: this figure and the rest get fresh processes.
    }
    return ConvertFresh(folder, inputPath, outputPath, stop);
}

// Its output is read as it comes, and only its first error line kept, however much it prints.
GhostscriptEnd FigureGhostscript::ConvertFresh(const std::string& folder, const std::string& inputPath,
                                               const std::string& outputPath, const std::function<bool()>& stop) const
{
    std::vector<std::string> words = gscommand::ConversionArguments(settings_, outputPath, inputPath);
    words.insert(words.begin() + 1, "-K" + std::to_string(kGsOwnCapKiB));
    platform::LaunchOptions launch = gscommand::LaunchIn(folder, std::move(words));
    launch.memoryLimitBytes = kMemoryLimitBytes;
    launch.pipeOutput = true;
    platform::Process gs;
    GhostscriptEnd end;
    if (!gs.Start(launch))
        return end;
    const auto started = std::chrono::steady_clock::now();
    // Past its time limit the figure's Ghostscript is ended as a stop ends it, and says so.
    const auto ended = [&] {
        if (stop && stop())
            return true;
        end.timedOut = end.timedOut || (settings_.timeoutSeconds > 0 && std::chrono::steady_clock::now() - started >=
                                                                             std::chrono::seconds(settings_.timeoutSeconds));
        return end.timedOut;
    };
    for (std::string line;;) {
        const platform::Process::ReadStatus status = gs.ReadLine(line, kPollMs);
        if (status == platform::Process::ReadStatus::Closed || ended())
            break;
        if (status == platform::Process::ReadStatus::Line && end.firstError.empty())
            end.firstError = FirstErrorLine(line);
    }
    end.exitCode = gs.Wait(ended);
    return end;
}
