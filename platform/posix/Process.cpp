// SPDX-License-Identifier: GPL-3.0-or-later
// Starting programs on POSIX: no shell runs and nothing is expanded.
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/Process.h"
#include "platform/Services.h"

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// The program file a word names: a path as it stands, a bare name looked up in the search path.
std::string ResolveProgram(const std::string& name)
{
    if (name.empty())
        return {};
    auto runnable = [](const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos)
        return runnable(name) ? name : std::string();
    const char* env = std::getenv("PATH");
    const std::string searchPath = env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos)
            end = searchPath.size();
        const std::string dir = end > start ? searchPath.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        if (runnable(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

std::string VariableName(const char* entry)
{
    const char* equals = std::strchr(entry, '=');
    return equals ? std::string(entry, static_cast<size_t>(equals - entry)) : std::string(entry);
}

// This program's environment with the options' changes, as "NAME=value" texts.
std::vector<std::string> ChildEnvironment(const LaunchOptions& options)
{
    std::vector<std::string> env;
    auto replaced = [&](const std::string& name) {
        for (const auto& [n, v] : options.setEnvironment)
            if (n == name)
                return true;
        for (const auto& n : options.unsetEnvironment)
            if (n == name)
                return true;
        return false;
    };
    for (char** e = environ; e && *e; ++e) {
        if (!replaced(VariableName(*e)))
            env.emplace_back(*e);
    }
    for (const auto& [name, value] : options.setEnvironment)
        env.push_back(name + "=" + value);
    return env;
}

std::vector<char*> PointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

void CloseQuietly(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

long MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

constexpr int kPollMs = 20;

// What the child needs between vfork and exec, all made before the fork.
struct ChildSetup {
    int input, output, null, report;
    pid_t parent;
    rlim_t memoryLimit;
    rlim_t fileSizeLimit;
    const char* program;
    char* const* argv;
    char* const* envp;
};

// The child's side of the start: only plain system calls, as the memory is the parent's.
// AddressSanitizer and ThreadSanitizer (test builds) reserve terabytes of address space at every
// program's start: under a cap on it, the build's own programs (the tests' stand-in) could not
// start at all. There a child's memory is left to its own caps (Ghostscript's -K).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCapsAddressSpace = false;
#else
constexpr bool kCapsAddressSpace = true;
#endif

[[noreturn]] void ExecChild(const ChildSetup& s)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != s.parent)
        _exit(127);
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    signal(SIGPIPE, SIG_DFL);
    if (kCapsAddressSpace && s.memoryLimit > 0) {
        const rlimit cap{s.memoryLimit, s.memoryLimit};
        setrlimit(RLIMIT_AS, &cap);
    }
    if (s.fileSizeLimit > 0) {
        // A write past the limit fails (instead of ending the child), so that it can say so.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{s.fileSizeLimit, s.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &cap);
    }
    dup2(s.input, 0);
    dup2(s.output, 1);
    dup2(s.null, 2);
    // Nothing of this program's reaches the child but the three standard handles and the
    // report pipe, which closes itself at exec.
    if (s.report > 3)
        close_range(3, static_cast<unsigned>(s.report - 1), 0);
    close_range(static_cast<unsigned>(s.report + 1), ~0U, 0);
    execve(s.program, s.argv, s.envp);
    const int error = errno;
    [[maybe_unused]] ssize_t ignored = write(s.report, &error, sizeof error);
    _exit(127);
}

}  // namespace

std::string FindProgram(const std::string& word)
{
    return ResolveProgram(word);
}

struct Process::Impl {
    pid_t pid = -1;
    int pidfd = -1;      // wakes a wait the moment the child ends, where the system has it
    int input = -1;
    int output = -1;
    bool reaped = false;
    std::string pending;   // output read beyond the last line handed out

    // Reaps the child if it has ended; with block, waits for that.
    bool Reap(bool block, int& code)
    {
        if (reaped)
            return true;
        int status = 0;
        pid_t done;
        do {
            done = waitpid(pid, &status, block ? 0 : WNOHANG);
        } while (done < 0 && errno == EINTR);
        if (done == 0)
            return false;
        reaped = true;
        code = done == pid ? ExitCodeOf(status) : -1;
        CloseQuietly(pidfd);
        return true;
    }

    // Sleeps until the child may have ended, at most ms.
    void Doze(int ms)
    {
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            poll(&p, 1, ms);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 2)));
        }
    }
};

Process::Process() : impl_(std::make_unique<Impl>()) {}

Process::~Process()
{
    if (impl_->pid > 0 && !impl_->reaped)
        End();
    CloseQuietly(impl_->input);
    CloseQuietly(impl_->output);
    CloseQuietly(impl_->pidfd);
}

bool Process::Start(const LaunchOptions& options)
{
    if (impl_->pid > 0 || options.arguments.empty() || !PassesAsGiven(options))
        return false;
    const std::string program = ResolveProgram(options.arguments[0]);
    if (program.empty())
        return false;
    std::vector<std::string> words = options.arguments;
    std::vector<std::string> env = ChildEnvironment(options);
    std::vector<char*> argv = PointersTo(words);
    std::vector<char*> envp = PointersTo(env);

    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    int report[2] = {-1, -1}, in[2] = {-1, -1}, out[2] = {-1, -1};
    bool ready = null >= 0 && pipe2(report, O_CLOEXEC) == 0;
    ready = ready && (!options.pipeInput || pipe2(in, O_CLOEXEC) == 0);
    ready = ready && (!options.pipeOutput || pipe2(out, O_CLOEXEC) == 0);
    auto closeAll = [&] {
        for (int* fd : {&null, &report[0], &report[1], &in[0], &in[1], &out[0], &out[1]})
            CloseQuietly(*fd);
    };
    if (!ready) {
        closeAll();
        return false;
    }
    const int file = options.inputFile != File::kNoHandle ? static_cast<int>(options.inputFile) : null;
    const ChildSetup setup{options.pipeInput ? in[0] : file, options.pipeOutput ? out[1] : null, null, report[1],
                           getpid(), static_cast<rlim_t>(options.memoryLimitBytes),
                           static_cast<rlim_t>(options.fileSizeLimitBytes), program.c_str(),
                           argv.data(), envp.data()};
    // vfork: the child borrows this process's memory until exec instead of copying its page
    // tables, which in a large windowed process is most of what starting a program costs.
    const pid_t child = vfork();
    if (child == 0)
        ExecChild(setup);
    CloseQuietly(report[1]);
    CloseQuietly(in[0]);
    CloseQuietly(out[1]);
    CloseQuietly(null);
    if (child < 0) {
        closeAll();
        return false;
    }
    int execError = 0;
    ssize_t got;
    do {
        got = read(report[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    CloseQuietly(report[0]);
    impl_->pid = child;
    impl_->input = in[1];
    impl_->output = out[0];
    if (got > 0) {   // exec failed: the program never ran
        impl_->Reap(true, exitCode_);
        CloseQuietly(impl_->input);
        CloseQuietly(impl_->output);
        exitCode_ = -1;
        return false;
    }
    impl_->pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (impl_->pidfd >= 0)
        fcntl(impl_->pidfd, F_SETFD, FD_CLOEXEC);
    return true;
}

int Process::Wait(const std::function<bool()>& stop, int timeLimitMs)
{
    if (impl_->pid <= 0)
        return -1;
    const auto start = std::chrono::steady_clock::now();
    while (!impl_->Reap(false, exitCode_)) {
        if ((stop && stop()) || (timeLimitMs >= 0 && MillisecondsSince(start) >= timeLimitMs)) {
            End();
            break;
        }
        impl_->Doze(kPollMs);
    }
    return exitCode_;
}

void Process::End(int graceMs)
{
    if (impl_->pid <= 0 || impl_->reaped)
        return;
    // Its input closed, a child reading commands sees the end; then it is asked, then made.
    CloseQuietly(impl_->input);
    kill(impl_->pid, SIGTERM);
    const auto start = std::chrono::steady_clock::now();
    while (!impl_->Reap(false, exitCode_)) {
        if (MillisecondsSince(start) >= graceMs) {
            kill(impl_->pid, SIGKILL);
            impl_->Reap(true, exitCode_);
            break;
        }
        impl_->Doze(kPollMs);
    }
}

bool Process::Running()
{
    return impl_->pid > 0 && !impl_->Reap(false, exitCode_);
}

FileIdentity Process::LoadedFile(const std::string& namePrefix)
{
    if (impl_->pid <= 0 || impl_->reaped)
        return {};
    std::ifstream maps("/proc/" + std::to_string(impl_->pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t path = line.find('/');
        if (path == std::string::npos)
            continue;
        const std::string file = line.substr(path);
        if (ExtractFileName(file).compare(0, namePrefix.size(), namePrefix) == 0)
            return IdentityOf(file);
    }
    return {};
}

int ProcessorCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

namespace {

// A number of bytes in a file that holds one, as the cgroup files hold theirs; 0 when there is
// none (the file is missing or says "max").
uint64_t BytesIn(const std::string& path)
{
    std::ifstream in(path);
    unsigned long long value = 0;
    return in >> value ? value : 0;
}

// This process's control group's own limit on memory, less what the group uses now; 0 when it
// has none (cgroup v2).
uint64_t ControlGroupRoom()
{
    std::ifstream self("/proc/self/cgroup");
    std::string line, group;
    while (std::getline(self, line)) {
        if (line.rfind("0::", 0) == 0)
            group = "/sys/fs/cgroup" + line.substr(3);
    }
    if (group.empty())
        return 0;
    const uint64_t most = BytesIn(group + "/memory.max"), used = BytesIn(group + "/memory.current");
    return most > used ? most - used : 0;
}

}  // namespace

uint64_t AvailableMemoryBytes()
{
    std::ifstream meminfo("/proc/meminfo");
    uint64_t available = 0;
    for (std::string key; meminfo >> key;) {
        unsigned long long kib = 0;
        if (key == "MemAvailable:" && meminfo >> kib) {
            available = static_cast<uint64_t>(kib) * 1024;
            break;
        }
        meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    const uint64_t group = ControlGroupRoom();
    return group > 0 && (available == 0 || group < available) ? group : available;
}

std::optional<std::string> VariableAsLaunched(const LaunchOptions& options, const std::string& name)
{
    for (const auto& [n, v] : options.setEnvironment) {
        if (n == name)
            return v;
    }
    for (const std::string& n : options.unsetEnvironment) {
        if (n == name)
            return std::nullopt;
    }
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool Process::WriteInput(const std::string& bytes)
{
    // A child that has gone would raise SIGPIPE and end this program: the signal is held back
    // for this thread while it writes, and a pending one taken away before it is let through.
    sigset_t pipeSignal, old;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    size_t done = 0;
    bool broken = false;
    while (impl_->input >= 0 && done < bytes.size()) {
        const ssize_t n = write(impl_->input, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            broken = true;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (broken) {
        const timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return !broken && impl_->input >= 0;
}

void Process::CloseInput()
{
    CloseQuietly(impl_->input);
}

Process::ReadStatus Process::ReadLine(std::string& line, int timeoutMs, bool* whole)
{
    bool ignored = false;
    bool& wholeLine = whole ? *whole : ignored;
    wholeLine = false;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // A line break beyond the longest line leaves the piece before it to the rule below.
        const size_t end = impl_->pending.find('\n');
        if (end != std::string::npos && end <= kMaxLineLength) {
            line = impl_->pending.substr(0, end);
            impl_->pending.erase(0, end + 1);
            wholeLine = true;
            return ReadStatus::Line;
        }
        if (impl_->pending.size() >= kMaxLineLength) {
            line = impl_->pending.substr(0, kMaxLineLength);
            impl_->pending.erase(0, kMaxLineLength);
            return ReadStatus::Line;
        }
        if (impl_->output < 0)
            return ReadStatus::Closed;
        int wait = -1;
        if (timeoutMs >= 0) {
            wait = timeoutMs - static_cast<int>(MillisecondsSince(start));
            if (wait <= 0)
                return ReadStatus::TimedOut;
        }
        pollfd p{impl_->output, POLLIN, 0};
        const int ready = poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return ReadStatus::TimedOut;
        char buffer[4096];
        const ssize_t n = read(impl_->output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            CloseQuietly(impl_->output);
            if (!impl_->pending.empty()) {   // a last line without its line break
                line.swap(impl_->pending);
                impl_->pending.clear();
                return ReadStatus::Line;
            }
            return ReadStatus::Closed;
        }
        impl_->pending.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace platform
