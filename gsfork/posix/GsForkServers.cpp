// SPDX-License-Identifier: GPL-3.0-or-later
// vellora-gs-fork's serving side, a system file of the helper's: the figures' lines read, handed
// to a few servers that each fork a child for every figure, and each child's end answered.
#include "gsfork/posix/GsForkSystem.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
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
// How much of a figure is read for what it calls for (WarmUpsCalledFor): what a large one names
// only past this, its child does for itself.
constexpr size_t kWarmUpScanLimit = 256 * 1024;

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

// Does the parts of the warm-up the figure of line calls for that are not done yet, each once, in
// this process before its child is forked. After a part that Ghostscript failed at, none is done
// any more (warming goes false): what it failed at may have left the interpreter as no figure's
// should start in, and the children take the rest as they are.
FurtherWarmUp WarmUpFor(Interpreter& gs, const std::string& line, bool& warming)
{
    Figure figure;
    if (!warming || WarmedUpFully(gs) || !ParseRequest(line, figure))
        return FurtherWarmUp::None;
    const FurtherWarmUp done = PrepareForFigure(gs, FileStart(figure.input, kWarmUpScanLimit));
    if (done == FurtherWarmUp::Failed)
        warming = false;
    return done;
}

// Forks a child for every figure asked for on its input and answers for each on the answer pipe,
// in one line written at once, so that the answers of several servers never mix. A server that
// reads a run's figures itself (no other process hands them over) does the warm-up they call for
// before it forks their children.
class Server {
public:
    Server(Interpreter& gs, const Limits& limits, int input, bool warms = false)
        : gs_(gs), limits_(limits), input_(input), warming_(warms)
    {
    }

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
        return warmed_ ? kRunWarmedUp : 0;
    }

private:
    bool StartEachLine(std::string& pending)
    {
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            Figure figure;
            const std::string line = pending.substr(0, end);
            warmed_ = WarmUpFor(gs_, line, warming_) == FurtherWarmUp::Warmed || warmed_;
            const bool parsed = ParseRequest(line, figure);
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
    bool warming_;
    bool warmed_ = false;   // some part of the warm-up was done here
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

// A fork takes this process a millisecond or more (it maps many libraries), and figures end
// several at once: a few servers, each a copy of the initialised interpreter, fork at the same
// time. This process hands each figure's line to the next server in turn, and ends them all at
// the end of its input or when one of them has gone. A figure that calls for a part of the
// warm-up not done yet (WarmUpsCalledFor: CMYK's colour link, the other standard fonts) has it
// done here first, once for the run, and a new set of servers forked from this process as it is
// then takes that figure and all later ones; the earlier servers finish what they have.
class Dispatcher {
public:
    Dispatcher(Interpreter& gs, const Limits& limits) : gs_(gs), limits_(limits) {}

    int Run(int servers)
    {
        servers_ = servers;
        if (!StartServers())
            return EndAll(1);
        std::string pending;
        for (;;) {
            pollfd fds[2] = {{0, POLLIN, 0}, {selfPipe[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return EndAll(1);
            }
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
    bool StartServer()
    {
        int requests[2];
        if (pipe2(requests, O_CLOEXEC) != 0)
            return false;
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<int> others(inputs_);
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

    // A set of servers, forked from this process as it is now, takes every figure from now on.
    bool StartServers()
    {
        const size_t first = inputs_.size();
        for (int i = 0; i < servers_; ++i) {
            if (!StartServer())
                return false;
        }
        first_ = first;
        next_ = 0;
        return true;
    }

    // The warm-up the figure of line calls for (WarmUpFor), after which new servers take the
    // figures; false when they could not be started.
    bool WarmUpFor(const std::string& line)
    {
        return gsfork::WarmUpFor(gs_, line, warming_) != FurtherWarmUp::Warmed || StartServers();
    }

    bool HandEachLine(std::string& pending)
    {
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            if (!WarmUpFor(pending.substr(0, end)))
                return false;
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

    // Each server, its input closed, ends its children and then itself.
    int EndAll(int code)
    {
        for (const int fd : inputs_)
            close(fd);
        inputs_.clear();
        for (const pid_t child : children_)
            waitpid(child, nullptr, 0);
        children_.clear();
        return code;
    }

    Interpreter& gs_;
    const Limits limits_;
    int servers_ = 0;
    bool warming_ = true;
    std::vector<pid_t> children_;   // every server started
    std::vector<int> inputs_;       // their inputs; figures go to those from first_ on
    size_t first_ = 0;
    size_t next_ = 0;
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

std::string FileStart(const std::string& path, size_t most)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return text;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        text.resize(std::min(most, static_cast<size_t>(st.st_size)));
        size_t done = 0;
        for (ssize_t n; done < text.size() && (n = pread(fd, &text[done], text.size() - done, done)) > 0;)
            done += static_cast<size_t>(n);
        text.resize(done);
    }
    close(fd);
    return text;
}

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
        return Server(gs, limits, 0, true).Serve();
    return Dispatcher(gs, limits).Run(servers);
}

}  // namespace gsfork
