// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/ForkedGhostscript.h"

#include "ghostscript/GsCommand.h"
#include "ghostscript/GsOutput.h"
#include "gsfork/GsForkProtocol.h"
#include "gsfork/HelperPlace.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/Process.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

// How long an initialisation may take before the run goes on with fresh processes.
constexpr int kStartLimitMs = 10000;
// How often the configured Ghostscript's process is looked at for the library it has loaded: in
// its first few milliseconds, and after them.
constexpr int kEarlyLooks = 40;
constexpr int kEarlyLookUs = 100;
constexpr int kLibraryPollMs = 1;

// The helper's command line behind its name.
std::vector<std::string> ArgumentsFor(const std::string& program, std::vector<std::string> gsWords,
                                      uint64_t memoryLimitBytes, int timeLimitSeconds)
{
    std::vector<std::string> words = {std::to_string(memoryLimitBytes), std::to_string(timeLimitSeconds), program};
    for (std::string& w : gsWords)
        words.push_back(std::move(w));
    return words;
}

// The words of a per-file Ghostscript for the settings, without the program and the files.
std::vector<std::string> GsWordsOf(const ConversionSettings& settings)
{
    std::vector<std::string> words = gscommand::InitialArguments(settings);
    words.erase(words.begin());   // the program
    return words;
}

// No helper: the start is through at once.
std::future<std::unique_ptr<ForkedGhostscript>> None(const std::function<void()>& through)
{
    if (through)
        through();
    std::promise<std::unique_ptr<ForkedGhostscript>> none;
    none.set_value(nullptr);
    return none.get_future();
}

}  // namespace

// The library the configured Ghostscript has loaded, seen in its running process as soon as it is
// there; the process is ended then, its start-up left unfinished. A program that runs Ghostscript
// as a process of its own never shows the library, and answers the question it is started with
// once its start-up is through: what it has loaded by then is all it loads.
platform::FileIdentity ForkedGhostscript::ConfiguredLibrary(const std::string& program, const std::string& folder,
                                                            const std::function<bool()>& stop)
{
    return LookAtConfiguredLibrary(program, folder, stop).library;
}

ForkedGhostscript::LibraryLook ForkedGhostscript::LookAtConfiguredLibrary(const std::string& program,
                                                                         const std::string& folder,
                                                                         const std::function<bool()>& stop)
{
    platform::LaunchOptions launch =
        gscommand::LaunchIn(folder, {program, "-q", "-dSAFER", "-dNODISPLAY", "-dNOPAUSE", "-c", "revision == flush"});
    launch.pipeInput = launch.pipeOutput = true;
    platform::Process gs;
    if (!gs.Start(launch))
        return {};
    const auto start = std::chrono::steady_clock::now();
    LibraryLook look;
    const auto lookAt = [&] { look.library = gs.LoadedFile(gsfork::kLibraryName, &look.path); };
    lookAt();
    // The loader maps the library within the program's first milliseconds: looked for often then,
    // so that the process is ended before it has loaded much more (a run that reaches a server
    // waits for this).
    for (int i = 0; !look.library.valid && i < kEarlyLooks; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(kEarlyLookUs));
        lookAt();
    }
    GsOutput output(gs, stop, kLibraryPollMs);
    std::string line;
    while (!look.library.valid) {
        const GsOutput::Status status = output.Next(line, kLibraryPollMs);
        if (status == GsOutput::Status::Closed || status == GsOutput::Status::Stopped ||
            std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kStartLimitMs))
            break;
        lookAt();
        if (status == GsOutput::Status::Line)
            break;   // its start-up is through
    }
    look.loadedByTheProgram = look.library.valid && gs.RunsFile(platform::IdentityOf(program));
    gs.End(0);
    return look;
}

std::string ForkedGhostscript::HelperPath()
{
    return gsfork::HelperPath();
}

std::unique_ptr<ForkedGhostscript> ForkedGhostscript::Start(const ConversionSettings& settings,
                                                            const std::string& initFolder, uint64_t memoryLimitBytes,
                                                            const std::function<bool()>& stop,
                                                            const std::string& helperPath)
{
    return StartBeside(settings, initFolder, memoryLimitBytes, stop, {}, helperPath).get();
}

std::future<std::unique_ptr<ForkedGhostscript>> ForkedGhostscript::StartBeside(const ConversionSettings& settings,
                                                                               const std::string& initFolder,
                                                                               uint64_t memoryLimitBytes,
                                                                               const std::function<bool()>& stop,
                                                                               std::function<void()> through,
                                                                               const std::string& helperPath)
{
    if (!gscommand::ForkableParameters(settings.parameters))
        return None(through);
    return StartBesideWith(settings.program, GsWordsOf(settings), initFolder, memoryLimitBytes,
                           std::max(settings.timeoutSeconds, 0), stop, std::move(through), helperPath);
}

std::vector<std::string> ForkedGhostscript::HelperArguments(const ConversionSettings& settings,
                                                            uint64_t memoryLimitBytes)
{
    return ArgumentsFor(settings.program, GsWordsOf(settings), memoryLimitBytes, std::max(settings.timeoutSeconds, 0));
}

std::unique_ptr<ForkedGhostscript> ForkedGhostscript::StartWith(const std::string& program,
                                                                std::vector<std::string> gsWords,
                                                                const std::string& initFolder,
                                                                uint64_t memoryLimitBytes, int timeLimitSeconds,
                                                                const std::function<bool()>& stop,
                                                                const std::string& helperPath)
{
    return StartBesideWith(program, std::move(gsWords), initFolder, memoryLimitBytes, timeLimitSeconds, stop, {},
                           helperPath)
        .get();
}

std::future<std::unique_ptr<ForkedGhostscript>>
ForkedGhostscript::StartBesideWith(const std::string& program, std::vector<std::string> gsWords,
                                   const std::string& initFolder, uint64_t memoryLimitBytes, int timeLimitSeconds,
                                   const std::function<bool()>& stop, std::function<void()> through,
                                   const std::string& helperPath)
{
    if (helperPath.empty())
        return None(through);
    std::vector<std::string> words = ArgumentsFor(program, std::move(gsWords), memoryLimitBytes, timeLimitSeconds);
    words.insert(words.begin(), helperPath);
    platform::LaunchOptions launch = gscommand::LaunchIn(initFolder, std::move(words));
    launch.pipeInput = launch.pipeOutput = true;
    auto helper = std::make_unique<platform::Process>();
    if (!helper->Start(launch))
        return None(through);
    // The configured Ghostscript is looked at while the helper initialises.
    return std::async(std::launch::async, [helper = std::move(helper), program, initFolder, timeLimitSeconds, stop,
                                           through = std::move(through)]() mutable {
        const platform::FileIdentity configured = ConfiguredLibrary(program, initFolder, stop);
        std::unique_ptr<ForkedGhostscript> ready =
            WhenReady(std::move(helper), configured, timeLimitSeconds, stop, kStartLimitMs);
        if (through)
            through();
        return ready;
    });
}

// One library file is one build: its revision is the helper's.
std::unique_ptr<ForkedGhostscript> ForkedGhostscript::WhenReady(std::unique_ptr<platform::LineChannel> helper,
                                                                const platform::FileIdentity& configured,
                                                                int timeLimitSeconds,
                                                                const std::function<bool()>& stop, int limitMs)
{
    std::string line;
    GsOutput output(*helper, stop);
    if (!configured.valid || output.Next(line, limitMs) != GsOutput::Status::Line || !output.LastWhole())
        return nullptr;
    const gsfork::Ready ready = gsfork::ParseReady(line);
    const platform::FileIdentity linked{ready.device, ready.inode, ready.libraryKnown};
    if (ready.revision < 0 || !(linked == configured))
        return nullptr;
    const int answerLimitMs = timeLimitSeconds > 0 ? timeLimitSeconds * 1000 + kAnswerMarginMs : kAnswerLimitMs;
    return std::unique_ptr<ForkedGhostscript>(new ForkedGhostscript(std::move(helper), answerLimitMs));
}

ForkedGhostscript::ForkedGhostscript(std::unique_ptr<platform::LineChannel> helper, int answerLimitMs)
    : helper_(std::move(helper)), answerLimitMs_(answerLimitMs)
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

// Only the helper writes these lines: a figure's own output never reaches them. Anything but a
// whole answer to a figure asked for and not answered yet (a line cut short, a piece of a longer
// one, words that are none, an answer twice) is a helper that cannot be believed: it is ended,
// as if it had died, and the figures go to fresh processes.
void ForkedGhostscript::ReadAnswers()
{
    GsOutput output(*helper_);
    for (std::string line; output.Next(line) == GsOutput::Status::Line;) {
        long id = -1;
        int code = -1;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!output.LastWhole() || !gsfork::ParseAnswer(line, id, code) || asked_.erase(id) == 0)
            break;
        answers_[id] = code;
        answered_.notify_all();
    }
    End();
}

std::optional<int> ForkedGhostscript::Convert(const std::string& folder, const std::string& inputPath,
                                              const std::string& outputPath, const std::function<bool()>& stop)
{
    return Ask({"", folder, inputPath, outputPath}, stop);
}

std::optional<int> ForkedGhostscript::MeasureInk(const std::string& folder, const std::string& inputPath,
                                                 const std::string& mark, const std::function<bool()>& stop)
{
    return Ask({"", folder, inputPath, mark, gsfork::Figure::Kind::Ink}, stop);
}

std::optional<int> ForkedGhostscript::Ask(gsfork::Figure figure, const std::function<bool()>& stop)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const long id = nextId_++;
    figure.id = std::to_string(id);
    if (gone_ || !helper_->WriteInput(gsfork::RequestLine(figure)))
        return std::nullopt;
    asked_.insert(id);
    const auto late = std::chrono::steady_clock::now() + std::chrono::milliseconds(answerLimitMs_);
    for (;;) {
        const auto answer = answers_.find(id);
        if (answer != answers_.end()) {
            const int code = answer->second;
            answers_.erase(answer);
            return code;
        }
        if (gone_)
            return std::nullopt;
        if ((stop && stop()) || std::chrono::steady_clock::now() >= late) {
            lock.unlock();
            End();
            return std::nullopt;
        }
        answered_.wait_for(lock, std::chrono::milliseconds(GsOutput::kPollMs));
    }
}
