// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/ForkedGhostscript.h"

#include "convert/GsCommand.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <vector>

namespace {

// How long an initialisation may take before the run goes on with fresh processes.
constexpr int kStartLimitMs = 10000;
constexpr int kPollMs = 20;
// How often the configured Ghostscript's process is looked at for the library it has loaded.
constexpr int kLibraryPollMs = 1;
// The name the Ghostscript library's file begins with, wherever the system keeps it.
const char* const kLibraryName = "libgs.so";

struct GhostscriptBuild {
    long revision = -1;
    platform::FileIdentity library;
};

long Number(const std::string& text)
{
    try {
        size_t used = 0;
        const long value = std::stol(text, &used);
        return used == text.size() ? value : -1;
    } catch (...) {
        return -1;
    }
}

// The next line within the time limit, asking stop meanwhile; false when none came.
bool ReadLineWithin(platform::Process& process, std::string& line, const std::function<bool()>& stop)
{
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kStartLimitMs)) {
        switch (process.ReadLine(line, kPollMs)) {
        case platform::Process::ReadStatus::Line:
            return true;
        case platform::Process::ReadStatus::Closed:
            return false;
        case platform::Process::ReadStatus::TimedOut:
            break;
        }
        if (stop && stop())
            return false;
    }
    return false;
}

// The library the configured Ghostscript has loaded, seen in its running process as soon as it is
// there; the process is ended then, its start-up left unfinished. A program that runs Ghostscript
// as a process of its own never shows the library, and answers the question it is started with
// once its start-up is through: what it has loaded by then is all it loads.
platform::FileIdentity ConfiguredLibrary(const std::string& program, const std::string& folder,
                                         const std::function<bool()>& stop)
{
    platform::LaunchOptions launch =
        gscommand::LaunchIn(folder, {program, "-q", "-dSAFER", "-dNODISPLAY", "-dNOPAUSE", "-c", "revision == flush"});
    launch.pipeInput = launch.pipeOutput = true;
    platform::Process gs;
    if (!gs.Start(launch))
        return {};
    const auto start = std::chrono::steady_clock::now();
    platform::FileIdentity library = gs.LoadedFile(kLibraryName);
    std::string line;
    while (!library.valid) {
        const platform::Process::ReadStatus status = gs.ReadLine(line, kLibraryPollMs);
        if (status == platform::Process::ReadStatus::Closed || (stop && stop()) ||
            std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kStartLimitMs))
            break;
        library = gs.LoadedFile(kLibraryName);
        if (status == platform::Process::ReadStatus::Line)
            break;   // its start-up is through
    }
    gs.End(0);
    return library;
}

// The helper's first line: "ready REVISION DEVICE INODE".
GhostscriptBuild ReadyLine(const std::string& line)
{
    std::istringstream words(line);
    std::string ready, revision, device, inode;
    GhostscriptBuild build;
    if (!(words >> ready >> revision >> device >> inode) || ready != "ready")
        return build;
    build.revision = Number(revision);
    const long dev = Number(device), ino = Number(inode);
    if (build.revision >= 0 && dev >= 0 && ino >= 0)
        build.library = {static_cast<uint64_t>(dev), static_cast<uint64_t>(ino), true};
    return build;
}

}  // namespace

std::string ForkedGhostscript::HelperPath()
{
#ifdef VELLORA_GS_FORK_HELPER
    const std::string dir = platform::ExtractFilePath(platform::ExecutablePath());
    for (const std::string& path : {dir + VELLORA_GS_FORK_HELPER, dir + "../libexec/vellora/" VELLORA_GS_FORK_HELPER,
                                    std::string(VELLORA_GS_FORK_BUILD_PATH)}) {
        if (platform::FileExists(path))
            return path;
    }
#endif
    return {};
}

std::unique_ptr<ForkedGhostscript> ForkedGhostscript::Start(const ConversionSettings& settings,
                                                            const std::string& initFolder, uint64_t memoryLimitBytes,
                                                            const std::function<bool()>& stop)
{
    const std::string helperPath = HelperPath();
    if (helperPath.empty() || !gscommand::ForkableParameters(settings.parameters))
        return nullptr;
    std::vector<std::string> words = {helperPath, std::to_string(memoryLimitBytes),
                                      std::to_string(std::max(settings.timeoutSeconds, 0))};
    for (std::string& w : gscommand::InitialArguments(settings))
        words.push_back(std::move(w));
    platform::LaunchOptions launch = gscommand::LaunchIn(initFolder, std::move(words));
    launch.pipeInput = launch.pipeOutput = true;
    auto helper = std::make_unique<platform::Process>();
    if (!helper->Start(launch))
        return nullptr;
    // The configured Ghostscript is looked at while the helper initialises. One library file is
    // one build: its revision is the helper's.
    const platform::FileIdentity configured = ConfiguredLibrary(settings.program, initFolder, stop);
    std::string line;
    if (!configured.valid || !ReadLineWithin(*helper, line, stop))
        return nullptr;
    const GhostscriptBuild linked = ReadyLine(line);
    if (linked.revision < 0 || !(linked.library == configured))
        return nullptr;
    return std::unique_ptr<ForkedGhostscript>(new ForkedGhostscript(std::move(helper)));
}

ForkedGhostscript::ForkedGhostscript(std::unique_ptr<platform::Process> helper)
    : helper_(std::move(helper))
{
    reader_ = std::thread([this] { ReadAnswers(); });
}

ForkedGhostscript::~ForkedGhostscript()
{
    End();
    reader_.join();
}

void ForkedGhostscript::End()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!gone_)
        helper_->End(0);
    gone_ = true;
    answered_.notify_all();
}

// Only the helper writes these lines: a figure's own output never reaches them.
void ForkedGhostscript::ReadAnswers()
{
    for (;;) {
        std::string line;
        const platform::Process::ReadStatus status = helper_->ReadLine(line, kPollMs);
        std::lock_guard<std::mutex> lock(mutex_);
        if (status == platform::Process::ReadStatus::Closed) {
            gone_ = true;
            answered_.notify_all();
            return;
        }
        if (status == platform::Process::ReadStatus::Line) {
            std::istringstream words(line);
            long id = -1, code = -1;
            if (words >> id >> code) {
                answers_[id] = static_cast<int>(code);
                answered_.notify_all();
            }
        }
    }
}

std::optional<int> ForkedGhostscript::Convert(const std::string& folder, const std::string& inputPath,
                                              const std::string& outputPath, const std::function<bool()>& stop)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const long id = nextId_++;
    if (gone_ || !helper_->WriteInput(std::to_string(id) + "\t" + folder + "\t" + inputPath + "\t" + outputPath + "\n"))
        return std::nullopt;
    for (;;) {
        const auto answer = answers_.find(id);
        if (answer != answers_.end()) {
            const int code = answer->second;
            answers_.erase(answer);
            return code;
        }
        if (gone_)
            return std::nullopt;
        if (stop && stop()) {
            lock.unlock();
            End();
            return std::nullopt;
        }
        answered_.wait_for(lock, std::chrono::milliseconds(kPollMs));
    }
}
