// SPDX-License-Identifier: GPL-3.0-or-later
// vellora-gs-fork's serving mode, a system file of the helper's: the server's session of its own
// and its lock, its socket, the runs it takes (its own user's only, with its words only), each in a
// process of its own forked from the pristine interpreter, and its end once it has been idle.
#include "gsfork/GsServeProtocol.h"
#include "gsfork/posix/GsForkSystem.h"

#include "gsfork/Interpreter.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace gsfork {

namespace {

using Clock = std::chrono::steady_clock;

// How often the server looks at its socket, its runs' ends and its idle time; how long no run comes
// before it warms up fully.
constexpr int kWatchMs = 1000;
constexpr int kWarmUpAfterMs = 200;
constexpr int kBacklog = 64;

// The server's lock, held while it lives; no run's process keeps it.
int lockFile = -1;

// The lock of the open file on the whole file. The run that starts the server takes it and hands
// it over as the server's standard input, so that no other run starts one meanwhile; the server
// keeps that open file (taking its own lock again changes nothing), or, started otherwise, takes
// the lock itself.
bool TakeLock(const std::string& path)
{
    struct stat given {}, named {};
    const bool handed = fstat(0, &given) == 0 && lstat(path.c_str(), &named) == 0 && S_ISREG(given.st_mode) &&
                        given.st_dev == named.st_dev && given.st_ino == named.st_ino;
    lockFile = handed ? fcntl(0, F_DUPFD_CLOEXEC, 3)
                      : open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handed) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        close(null);
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return lockFile >= 0 && fcntl(lockFile, F_OFD_SETLK, &lock) == 0;
}

// Removes the folder with everything in it, links as links.
void RemoveFolder(const std::string& path)
{
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && unlinkat(dirfd(dir), name.c_str(), 0) != 0 && errno == EISDIR)
                RemoveFolder(path + "/" + name);
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

// The served variables as this process has them, then its current folder.
std::vector<std::string> Surroundings()
{
    std::vector<std::string> entries;
    for (const char* name : kServedVariables)
        entries.push_back(VariableEntry(name, std::getenv(name)));
    char folder[PATH_MAX];
    entries.emplace_back(getcwd(folder, sizeof folder) ? folder : "");
    return entries;
}

// What the server serves: the interpreter's words and the surroundings it started in.
struct Served {
    std::vector<std::string> words;
    std::vector<std::string> surroundings;
    std::string ready;
};

// Listens on socket, which the lock makes this server's: one an earlier server left goes first.
int Listen(const std::string& socket, struct stat& bound)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (socket.size() >= sizeof address.sun_path)
        return -1;
    socket.copy(address.sun_path, socket.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    unlink(socket.c_str());
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, kBacklog) != 0 || lstat(socket.c_str(), &bound) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// Whether the entry at path is still the file this server made (its socket, its lock): a removed
// folder or socket ends the server.
bool StillOurs(const std::string& path, const struct stat& made)
{
    struct stat now {};
    return lstat(path.c_str(), &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino;
}

// Whether the library file this server runs is still the one at its path: an update of
// Ghostscript ends the server, and the next run starts one of the new library.
bool LibraryUnchanged(const std::string& ready)
{
    const Ready loaded = ParseReady(ready);
    uint64_t device = 0, inode = 0;
    return LibraryFile(Interpreter::LibraryAddress(), device, inode) && device == loaded.device &&
           inode == loaded.inode;
}

// The hello, the one line a run writes before the server's answer; anything after it is refused.
bool ReadHello(int fd, Hello& hello)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kHelloLimitMs);
    std::string got;
    while (got.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        const int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        char buffer[4096];
        const ssize_t n = ready > 0 ? read(fd, buffer, sizeof buffer) : 0;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || got.size() + static_cast<size_t>(n) > kRequestLimit)
            return false;
        got.append(buffer, static_cast<size_t>(n));
    }
    const size_t end = got.find('\n');
    return end + 1 == got.size() && ParseHello(got.substr(0, end), hello);
}

// A run's process takes the processors and the priority of the program that connected, as its
// own Ghostscripts would have had them.
void TakeRunnersPlace(pid_t runner)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(runner, sizeof set, &set) == 0)
        sched_setaffinity(0, sizeof set, &set);
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(runner));
    if (errno == 0)
        setpriority(PRIO_PROCESS, 0, nice);
}

// In a process forked for one run: its hello checked, then its figures served on the connection,
// each forked from this copy of the pristine interpreter, until the run closes it.
[[noreturn]] void ServeRun(Interpreter& gs, int connection, pid_t runner, const Served& own, pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(1);
    Hello hello;
    if (!ReadHello(connection, hello) || InterpreterWords(hello.arguments) != own.words ||
        hello.surroundings != own.surroundings)
        _exit(1);
    TakeRunnersPlace(runner);
    if (!WriteAll(connection, own.ready))
        _exit(1);
    dup2(connection, 0);
    dup2(connection, 1);
    close(connection);
    _exit(ServeFigures(gs, LimitsOf(hello.arguments), hello.atOnce));
}

// A connection taken from the listener, for a process of its own when its peer is this user; the
// number of runs begun (0 or 1).
int TakeRun(Interpreter& gs, int listener, const Served& own)
{
    const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
        return 0;
    ucred peer {};
    socklen_t length = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer ||
        peer.uid != geteuid()) {
        close(connection);
        return 0;
    }
    const pid_t parent = getpid();
    const pid_t run = fork();
    if (run == 0) {
        close(listener);
        close(lockFile);
        ServeRun(gs, connection, peer.pid, own, parent);
    }
    close(connection);
    return run > 0 ? 1 : 0;
}

}  // namespace

bool DetachToServe(const std::string& socket)
{
    signal(SIGPIPE, SIG_IGN);
    const pid_t server = fork();
    if (server != 0)
        _exit(server < 0 ? 1 : 0);
    setsid();
    umask(077);
    if (!TakeLock(LockPathOf(socket)))
        return false;
    const std::string folder = InitialFolderOf(socket);
    RemoveFolder(folder);   // what a server that was killed while it started left
    if (mkdir(folder.c_str(), 0700) != 0)
        return false;
    return setenv("TMPDIR", folder.c_str(), 1) == 0;
}

void RemoveInitialFolder(const std::string& socket)
{
    RemoveFolder(InitialFolderOf(socket));
}

int ServeRuns(Interpreter& gs, const std::string& socket, const std::vector<std::string>& arguments,
              const std::string& ready)
{
    const Served own{InterpreterWords(arguments), Surroundings(), ready};
    struct stat bound {};
    const int listener = Listen(socket, bound);
    if (listener < 0)
        return 1;
    int runs = 0;
    bool calledFor = false;   // a run ended that had to do a part of the warm-up itself
    auto idleSince = Clock::now(), lastRun = Clock::now();
    bool warm = false;
    for (;;) {
        pollfd p{listener, POLLIN, 0};
        const int woken = poll(&p, 1, warm ? kWatchMs : kWarmUpAfterMs);
        int status = 0;
        for (pid_t ended; (ended = waitpid(-1, &status, WNOHANG)) > 0;) {
            calledFor = calledFor || (WIFEXITED(status) && WEXITSTATUS(status) == kRunWarmedUp);
            if (--runs == 0)
                idleSince = Clock::now();
        }
        if (!StillOurs(socket, bound) || !LibraryUnchanged(own.ready))
            break;
        if (woken > 0 && (p.revents & POLLIN)) {
            runs += TakeRun(gs, listener, own);
            lastRun = Clock::now();
            if (warm || !calledFor)
                continue;
        }
        // Warmed up fully (CMYK's colour link, every standard font) once no run has come for a
        // moment, so that runs that come together, as a build starts them, are not kept waiting,
        // or at once when a run had to do a part of it for its figures itself (a build converting
        // one figure per call would otherwise have every such figure's run build it again); the
        // runs that come later fork from the warm interpreter. One that fails at it may not be
        // as it was: it serves no more.
        const bool quiet = Clock::now() - lastRun >= std::chrono::milliseconds(kWarmUpAfterMs);
        if (!warm && (quiet || calledFor)) {
            warm = true;
            if (!PrepareForForks(gs, WarmUp::Full))
                break;
        }
        if (runs == 0 && Clock::now() - idleSince >= std::chrono::seconds(kIdleSeconds))
            break;
    }
    // Nothing of its own stays behind. A server on its way that took the lock file before it went
    // finds its socket replaced by the one that takes a new lock file, and ends.
    if (StillOurs(socket, bound))
        unlink(socket.c_str());
    // The runs' record of the library goes with the last server of the socket.
    struct stat left {};
    if (lstat(socket.c_str(), &left) != 0)
        unlink(LibraryRecordOf(socket).c_str());
    struct stat lock {};
    if (fstat(lockFile, &lock) == 0 && StillOurs(LockPathOf(socket), lock))
        unlink(LockPathOf(socket).c_str());
    close(listener);
    return 0;
}

}  // namespace gsfork
