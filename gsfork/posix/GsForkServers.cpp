// SPDX-License-Identifier: GPL-3.0-or-later
// vellora-gs-fork's serving side, a system file of the helper's: the figures' lines read, handed
// to a few servers that each fork a child for every figure, and each child's end answered.
#include "gsfork/posix/GsForkSystem.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

namespace gsfork {

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace {

// A figure whose child could not be forked is answered with this.
constexpr int kForkFailed = 255;

// Written to by the child signal's handler, so that a poll wakes for a child's end.
int selfPipe[2] = {-1, -1};

void OnChild(int)
{
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = write(selfPipe[1], &byte, 1);
    errno = saved;
}

// A child's end as its answer: the time limit's alarm, which a figure cannot raise, ended it at
// the limit.
int StatusCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return kTimedOut;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 255;
}

// Drains the bytes the child signal wrote; true when there were any.
bool DrainSelfPipe()
{
    bool any = false;
    char drain[64];
    while (read(selfPipe[0], drain, sizeof drain) > 0)
        any = true;
    return any;
}

bool MakeSelfPipe()
{
    for (int& end : selfPipe) {
        if (end >= 0)
            close(end);
        end = -1;
    }
    return pipe2(selfPipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

// Forks a child for every figure asked for on its input and answers for each on the answer pipe,
// in one line written at once, so that the answers of several servers never mix.
class Server {
public:
    Server(Interpreter& gs, const Limits& limits, int input) : gs_(gs), limits_(limits), input_(input) {}

    int Serve()
    {
        std::string pending;
        for (;;) {
            pollfd fds[2] = {{input_, POLLIN, 0}, {selfPipe[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[1].revents & POLLIN) {
                DrainSelfPipe();
                if (!ReapAndAnswer())
                    break;
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                const ssize_t n = read(input_, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                pending.append(buffer, static_cast<size_t>(n));
                if (!StartEachLine(pending))
                    break;
            }
        }
        EndAll();
        return 0;
    }

private:
    bool StartEachLine(std::string& pending)
    {
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            Figure figure;
            const bool parsed = ParseRequest(pending.substr(0, end), figure);
            pending.erase(0, end + 1);
            if (!parsed || !Start(figure))
                return false;
        }
        return pending.size() < kRequestLimit;
    }

    bool Start(const Figure& figure)
    {
        const pid_t parent = getpid();
        const pid_t child = fork();
        if (child == 0)
            ConvertInChild(gs_, figure, limits_, parent);
        if (child < 0)
            return WriteAll(1, AnswerLine(figure.id, kForkFailed));
        running_[child] = figure.id;
        return true;
    }

    bool ReapAndAnswer()
    {
        int status = 0;
        pid_t done;
        while ((done = waitpid(-1, &status, WNOHANG)) > 0) {
            const auto it = running_.find(done);
            if (it == running_.end())
                continue;
            const std::string answer = AnswerLine(it->second, StatusCode(status));
            running_.erase(it);
            if (!WriteAll(1, answer))
                return false;
        }
        return true;
    }

    void EndAll()
    {
        for (const auto& [pid, id] : running_)
            kill(pid, SIGKILL);
        for (const auto& [pid, id] : running_)
            waitpid(pid, nullptr, 0);
        running_.clear();
    }

    Interpreter& gs_;
    const Limits limits_;
    const int input_;
    std::map<pid_t, std::string> running_;
};

// Makes this process, a child forked by parent, a server reading its figures from input (all
// the others listed are closed here); it ends with parent.
[[noreturn]] void BecomeServer(Interpreter& gs, const Limits& limits, int input, const std::vector<int>& others,
                               pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent || !MakeSelfPipe())
        _exit(1);
    for (const int fd : others)
        close(fd);
    struct sigaction action {};
    action.sa_handler = OnChild;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
    _exit(Server(gs, limits, input).Serve());
}

// The second generation of servers, in a process of its own forked from this one: it warms its
// copy of the interpreter up fully (WarmUp::Full; the colour link for CMYK alone takes longer
// than many runs), forks a server of its own for each of the inputs made here, says so on
// ready, and ends, with them, once one of them has ended. Until it is ready the first servers,
// forked from this process as it is, take the figures.
[[noreturn]] void WarmAndServe(Interpreter& gs, const Limits& limits, const std::vector<int>& inputs, int ready,
                               const std::vector<int>& others, pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(1);
    signal(SIGCHLD, SIG_DFL);
    for (const int fd : others)
        close(fd);
    if (!PrepareForForks(gs, WarmUp::Full))
        _exit(0);   // ready closes unwritten: the first servers go on
    std::vector<pid_t> servers;
    const pid_t self = getpid();
    for (const int input : inputs) {
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<int> rest(inputs);
            rest.push_back(ready);
            rest.erase(std::find(rest.begin(), rest.end(), input));
            BecomeServer(gs, limits, input, rest, self);
        }
        if (pid < 0)
            _exit(1);
        servers.push_back(pid);
    }
    for (const int input : inputs)
        close(input);
    const char byte = 1;
    if (write(ready, &byte, 1) != 1)
        _exit(1);
    close(ready);
    while (waitpid(-1, nullptr, 0) < 0 && errno == EINTR) {
    }
    for (const pid_t pid : servers)
        kill(pid, SIGKILL);
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    _exit(1);
}

// A fork takes this process a millisecond or more (it maps many libraries), and figures end
// several at once: a few servers, each a copy of the initialised interpreter, fork at the same
// time. This process hands each figure's line to the next server in turn, and ends them all at
// the end of its input or when one of them has gone. There are two generations of servers: the
// first forked from this process at once, the second ready a little later and warmed up fully
// (WarmAndServe), which takes every figure from then on; the first ones finish what they have.
class Dispatcher {
public:
    Dispatcher(Interpreter& gs, const Limits& limits) : gs_(gs), limits_(limits) {}

    int Run(int servers)
    {
        for (int i = 0; i < servers; ++i) {
            if (!StartServer())
                return EndAll(1);
        }
        StartWarmer(servers);
        std::string pending;
        for (;;) {
            pollfd fds[3] = {{0, POLLIN, 0}, {selfPipe[0], POLLIN, 0}, {warmReady_, POLLIN, 0}};
            if (poll(fds, warmReady_ >= 0 ? 3 : 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return EndAll(1);
            }
            if (warmReady_ >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)))
                TakeWarmServers();
            if ((fds[1].revents & POLLIN) && DrainSelfPipe() && AnyServerGone())
                return EndAll(1);
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                const ssize_t n = read(0, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return EndAll(0);
                pending.append(buffer, static_cast<size_t>(n));
                if (!HandEachLine(pending))
                    return EndAll(1);
            }
        }
    }

private:
    // Every descriptor of this process's own: a child closes those it does not use.
    std::vector<int> OwnDescriptors() const
    {
        std::vector<int> fds(inputs_.begin(), inputs_.end());
        fds.insert(fds.end(), warmInputs_.begin(), warmInputs_.end());
        if (warmReady_ >= 0)
            fds.push_back(warmReady_);
        return fds;
    }

    bool StartServer()
    {
        int requests[2];
        if (pipe2(requests, O_CLOEXEC) != 0)
            return false;
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<int> others = OwnDescriptors();
            others.push_back(requests[1]);
            BecomeServer(gs_, limits_, requests[0], others, parent);
        }
        close(requests[0]);
        if (pid < 0) {
            close(requests[1]);
            return false;
        }
        children_.push_back(pid);
        inputs_.push_back(requests[1]);
        return true;
    }

    // Without a second generation the first one serves the whole run.
    void StartWarmer(int servers)
    {
        std::vector<int> reads, writes;
        int ready[2];
        for (int i = 0; i < servers; ++i) {
            int requests[2];
            if (pipe2(requests, O_CLOEXEC) != 0)
                break;
            reads.push_back(requests[0]);
            writes.push_back(requests[1]);
        }
        const bool piped = static_cast<int>(reads.size()) == servers && pipe2(ready, O_CLOEXEC) == 0;
        const pid_t parent = getpid();
        const pid_t pid = piped ? fork() : -1;
        if (pid == 0) {
            std::vector<int> others = OwnDescriptors();
            others.insert(others.end(), writes.begin(), writes.end());
            others.push_back(ready[0]);
            WarmAndServe(gs_, limits_, reads, ready[1], others, parent);
        }
        for (const int fd : reads)
            close(fd);
        if (piped)
            close(ready[1]);
        if (pid < 0) {
            for (const int fd : writes)
                close(fd);
            if (piped)
                close(ready[0]);
            return;
        }
        warmer_ = pid;
        warmInputs_ = writes;
        warmReady_ = ready[0];
    }

    // The warm servers take every figure from now on; a warmer that could not warm up leaves the
    // first ones to it.
    void TakeWarmServers()
    {
        char byte = 0;
        ssize_t n;
        while ((n = read(warmReady_, &byte, 1)) < 0 && errno == EINTR) {
        }
        close(warmReady_);
        warmReady_ = -1;
        if (n == 1) {
            children_.push_back(warmer_);
            inputs_.insert(inputs_.end(), warmInputs_.begin(), warmInputs_.end());
            first_ = inputs_.size() - warmInputs_.size();
            warmInputs_.clear();
        } else {
            for (const int fd : warmInputs_)
                close(fd);
            warmInputs_.clear();
            waitpid(warmer_, nullptr, 0);
        }
        warmer_ = -1;
    }

    bool HandEachLine(std::string& pending)
    {
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const int input = inputs_[first_ + next_++ % (inputs_.size() - first_)];
            if (!WriteAll(input, pending.substr(0, end + 1)))
                return false;
            pending.erase(0, end + 1);
        }
        return pending.size() < kRequestLimit;
    }

    bool AnyServerGone()
    {
        for (const pid_t child : children_) {
            if (waitpid(child, nullptr, WNOHANG) != 0)
                return true;
        }
        return false;
    }

    // Each server, its input closed, ends its children and then itself; a warmer still warming up
    // is ended.
    int EndAll(int code)
    {
        if (warmer_ > 0) {
            kill(warmer_, SIGKILL);
            children_.push_back(warmer_);
        }
        for (const int fd : OwnDescriptors())
            close(fd);
        for (const pid_t child : children_)
            waitpid(child, nullptr, 0);
        children_.clear();
        return code;
    }

    Interpreter& gs_;
    const Limits limits_;
    std::vector<pid_t> children_;   // the first servers, and the warmer once it is ready
    std::vector<int> inputs_;       // the servers' inputs; figures go to those from first_ on
    size_t first_ = 0;
    size_t next_ = 0;
    pid_t warmer_ = -1;             // while it warms up: its servers' inputs and its ready pipe
    std::vector<int> warmInputs_;
    int warmReady_ = -1;
};

// How many servers fork figures: about one for every four processors, at most four.
int ServerCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(cpus / 4, 1, 4);
}

}  // namespace

bool WriteAnswer(const std::string& text)
{
    return WriteAll(1, text);
}

int ServeFigures(Interpreter& gs, const Limits& limits, int atOnce)
{
    if (!MakeSelfPipe())
        return 1;
    struct sigaction action {};
    action.sa_handler = OnChild;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
    const int servers = atOnce > 0 ? std::min(ServerCount(), std::max(1, atOnce / 4)) : ServerCount();
    if (atOnce > 0 && servers == 1)
        return Server(gs, limits, 0).Serve();
    return Dispatcher(gs, limits).Run(servers);
}

}  // namespace gsfork
