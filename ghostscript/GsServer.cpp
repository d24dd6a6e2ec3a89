// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/GsServer.h"

#include "ghostscript/GsCommand.h"
#include "gsfork/GsServeProtocol.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/UserServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

namespace {

// How long a run waits for a server's ready line before it goes on without it; for a server on
// its way, and how often it looks; and for the helper it started to hand the server over.
constexpr int kReadyLimitMs = 2000;
constexpr int kStartLimitMs = 10000;
constexpr int kLookAgainMs = 1;
constexpr int kHandOverLimitMs = 10000;
// Beside the socket: the mark of a configuration no server can serve.
const char* const kUnservedSuffix = ".unserved";

// 64-bit FNV-1a over texts, each ended by a NUL.
uint64_t Hash(const std::vector<std::string>& texts)
{
    uint64_t hash = 14695981039346656037ULL;
    for (const std::string& text : texts) {
        for (unsigned char c : text + '\0') {
            hash ^= c;
            hash *= 1099511628211ULL;
        }
    }
    return hash;
}

// The socket's name, one for each helper build (its file as it is now), interpreter words and
// surroundings: a server of another build or configuration has another.
std::string SocketName(const std::string& helper, const std::vector<std::string>& words,
                       const std::vector<std::string>& surroundings)
{
    const platform::FileIdentity build = platform::IdentityOf(helper);
    std::vector<std::string> key = {helper, std::to_string(build.volume), std::to_string(build.index),
                                    std::to_string(platform::ModificationTime(helper))};
    key.insert(key.end(), words.begin(), words.end());
    key.insert(key.end(), surroundings.begin(), surroundings.end());
    char name[32];
    std::snprintf(name, sizeof name, "gs-%016llx.socket", static_cast<unsigned long long>(Hash(key)));
    return name;
}

}  // namespace

GsServer::GsServer(const ConversionSettings& settings, const std::string& helper, uint64_t memoryLimitBytes,
                   int atOnce, const std::function<bool()>& stop)
{
    if (helper.empty() || !gscommand::ForkableParameters(settings.parameters))
        return;
    const std::vector<std::string> arguments = ForkedGhostscript::HelperArguments(settings, memoryLimitBytes);
    const std::vector<std::string> surroundings = Surroundings();
    socket_ = platform::UserSocketPath(SocketName(helper, gsfork::InterpreterWords(arguments), surroundings));
    if (socket_.empty() || Unserved())
        return;
    // The configured Ghostscript is looked at, its temporary files in the servers' folder, while the
    // server answers.
    std::future<platform::FileIdentity> library =
        std::async(std::launch::async, [program = settings.program, folder = Folder(), stop] {
            return ForkedGhostscript::ConfiguredLibrary(program, folder, stop);
        });
    if (std::unique_ptr<platform::LineChannel> connection = Connect(stop)) {
        const bool asked = connection->WriteInput(gsfork::HelloLine({atOnce, arguments, surroundings}));
        const platform::FileIdentity configured = library.get();
        if (asked && configured.valid)
            reached_ = ForkedGhostscript::WhenReady(std::move(connection), configured,
                                                    std::max(settings.timeoutSeconds, 0), stop, kReadyLimitMs);
    } else if (lock_.IsOpen()) {
        // This run converts as without a server, and starts one beside it once its Ghostscript
        // has been looked at. The helper is waited for on the thread that started it: the system
        // ends a started program with the thread that started it.
        starter_ = std::thread([this, helper, arguments, library = std::move(library)]() mutable {
            if (library.get().valid)
                Start(helper, arguments);
            else
                MarkUnserved();
        });
    }
}

std::string GsServer::Folder() const
{
    return platform::ExcludeTrailingPathDelimiter(platform::ExtractFilePath(socket_));
}

// A configuration whose Ghostscript no helper can be (a program that shows no Ghostscript library of
// its own) is marked as such for a while, so that its runs neither look at it nor wait for a
// server again and again.
bool GsServer::Unserved() const
{
    const int64_t marked = platform::ModificationTime(socket_ + kUnservedSuffix);
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return marked >= 0 && now - marked < std::chrono::nanoseconds(std::chrono::seconds(gsfork::kIdleSeconds)).count();
}

void GsServer::MarkUnserved() const
{
    platform::DeleteFile(socket_ + kUnservedSuffix);
    platform::CreateNewFile(socket_ + kUnservedSuffix);
}

// A connection to the server, waiting for one on its way (it holds the lock while it starts);
// none when none serves or starts, and then this run holds the lock to start one.
std::unique_ptr<platform::LineChannel> GsServer::Connect(const std::function<bool()>& stop)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
    for (;;) {
        if (std::unique_ptr<platform::LineChannel> connection = platform::ConnectToOwnServer(socket_))
            return connection;
        lock_ = platform::TakeLock(gsfork::LockPathOf(socket_));
        if (lock_.IsOpen() || Unserved() || (stop && stop()) || std::chrono::steady_clock::now() > deadline)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(kLookAgainMs));
    }
}

// The helper started to serve at the socket, with the lock as its input: it hands the server over
// to a process of its own at once and ends, and no other run starts one while it initialises.
void GsServer::Start(const std::string& helper, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {helper, gsfork::kServeOption + socket_});
    platform::LaunchOptions launch = gscommand::LaunchIn(Folder(), std::move(arguments));
    launch.inputFile = lock_.Handle();
    platform::Process starting;
    if (starting.Start(launch)) {
        lock_.Close();
        starting.Wait({}, kHandOverLimitMs);
    }
}

// The served variables as the launch of a helper sets them, else as this program has them.
std::vector<std::string> GsServer::Surroundings()
{
    const platform::LaunchOptions launch = gscommand::LaunchIn({}, {});
    std::vector<std::string> entries;
    for (const char* name : gsfork::kServedVariables) {
        const std::optional<std::string> value = platform::VariableAsLaunched(launch, name);
        entries.push_back(gsfork::VariableEntry(name, value ? value->c_str() : nullptr));
    }
    entries.push_back(platform::CurrentDirectory());
    return entries;
}

GsServer::~GsServer()
{
    if (starter_.joinable())
        starter_.join();
}
