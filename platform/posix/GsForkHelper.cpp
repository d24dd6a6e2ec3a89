// SPDX-License-Identifier: GPL-3.0-or-later
// vellora-gs-fork: one Ghostscript initialised once through its library, then a child forked for
// every figure, so that each figure starts from the same pristine interpreter and none sees what
// another did. The conversion run starts it, never the window's process.
//
//   vellora-gs-fork MEMORY-LIMIT GS-WORD...     the words a per-file Ghostscript would get, without
//                                               its output file and its input
// Initialises in its temporary folder (TMPDIR), where its device writes until a child points it
// at a figure's file. Writes "ready REVISION DEVICE INODE" (the library file it runs) once
// initialised, then reads "ID<TAB>FOLDER<TAB>INPUT<TAB>OUTPUT" lines and answers "ID EXIT-CODE"
// when that figure's child has ended. Only this program's processes write to the answer pipe:
// what a child prints goes to the file vellora.gs-output in its own folder, its first 64 KiB.
// The end of its input, or of the program that started it, ends every child at once.
#include <ghostscript/gserrors.h>
#include <ghostscript/iapi.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

int selfPipe[2] = {-1, -1};

void OnChild(int)
{
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = write(selfPipe[1], &byte, 1);
    errno = saved;
}

// What Ghostscript prints: nothing while it initialises; in a child, its standard output, a file
// of the figure's own, up to a limit, so that a figure printing without end fills no disk. The
// interpreter keeps the functions it was given at the start, so they are the same throughout.
// The file is made at the first byte, so that a figure printing nothing leaves none.
constexpr size_t kOutputLimit = 65536;
std::string outputPath;
int outputFd = -1;
size_t outputWritten = 0;

int WriteCapped(void*, const char* text, int len)
{
    const size_t room = kOutputLimit - std::min(outputWritten, kOutputLimit);
    const size_t take = std::min(room, static_cast<size_t>(len > 0 ? len : 0));
    if (take > 0 && outputFd < 0 && !outputPath.empty())
        outputFd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (outputFd >= 0 && take > 0 && write(outputFd, text, take) > 0)
        outputWritten += take;
    return len;
}

int NoInput(void*, char*, int)
{
    return 0;
}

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

// A path as a PostScript string: every byte but letters and digits written as an octal escape.
std::string PsString(const std::string& text)
{
    std::string out = "(";
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
            c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        }
    }
    return out + ")";
}

struct Figure {
    std::string id, folder, input, output;
};

// Runs the figure as a per-file Ghostscript runs its file, on the device the start opened, now
// writing the figure's own file: an error is reported by the interpreter's own handler ("Error:
// /undefined in foo" and the stacks) and ends the run with a failure (here by a name nothing
// defines); a plain stop ends the file quietly.
std::string RunFigure(const Figure& figure)
{
    return "<< /OutputFile " + PsString(figure.output) + " >> setpagedevice\n{ " + PsString(figure.input) +
           " run } stopped { $error /newerror get { handleerror vellora.figure.failed } if } if\n";
}

// Whether the figure's run ended as a per-file Ghostscript's ends cleanly: at its end or a plain quit.
bool EndedCleanly(int runCode, int exitCode)
{
    return runCode == 0 || runCode == gs_error_Info || (runCode == gs_error_Quit && exitCode == 0);
}

// The child's exit code as a per-file Ghostscript's: 0 after a clean end whose device closed.
int ExitCodeFor(int runCode, int exitCode, int endCode)
{
    return EndedCleanly(runCode, exitCode) && endCode >= 0 ? 0 : 1;
}

// What a per-file Ghostscript does with its device at its end, without the rest of its ending:
// what the figure printed is flushed; with systemdict on top of the dictionaries, the device is
// deactivated (its EndPage runs with reason 2) and closed, which writes the figure's PDF out
// whole; here by pointing it at another file. That goes through the page device, so it is done
// only where the page device stands as the device does (a figure that changed its page inside a
// save may have left the device apart from it), and only while the device still writes the
// figure's PDF (not the null device, nor a file of the figure's choosing); otherwise nothing
// happens here and the end is the interpreter's own. What the interpreter frees at its end (a
// full collection of its memory, then the memory itself) is left to the end of the process.
std::string CloseDevice(const std::string& output, const std::string& spareOutput)
{
    return "flush systemdict begin 4 dict begin\n"
           "/D currentdevice getdeviceprops >> def /P currentpagedevice def\n"
           // key -> whether device and page device hold the same pair of numbers under it
           "/Same { /K exch def D K known P K known and {\n"
           "  D K get P K get 2 copy length 2 eq exch length 2 eq and {\n"
           "    2 copy 0 get exch 0 get eq 3 1 roll 1 get exch 1 get eq and\n"
           "  } { pop pop false } ifelse } { false } ifelse } def\n"
           "D /OutputFile known { D /OutputFile get " + PsString(output) + " eq } { false } ifelse\n"
           "{ /PageSize Same } { false } ifelse { /HWResolution Same } { false } ifelse\n"
           "end { << /OutputFile " + PsString(spareOutput) + " >> setpagedevice } if end\n";
}

// Whether a PDF writer has finished the file: its last line is the end-of-file marker.
bool EndsAsPdf(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    constexpr off_t kTail = 8;
    char tail[kTail];
    const off_t size = lseek(fd, 0, SEEK_END);
    const ssize_t n = size >= kTail ? pread(fd, tail, kTail, size - kTail) : -1;
    close(fd);
    std::string end(tail, n > 0 ? static_cast<size_t>(n) : 0);
    while (!end.empty() && (end.back() == '\n' || end.back() == '\r'))
        end.pop_back();
    const std::string marker = "%%EOF";
    return end.size() >= marker.size() && end.compare(end.size() - marker.size(), marker.size(), marker) == 0;
}

// What a figure's Ghostscript prints, in its folder, for the program to find its first error in.
const char* const kOutputName = "vellora.gs-output";
// Where the device writes once the figure's PDF is out.
const char* const kNowhere = "/dev/null";
// A folder in memory, where the system has one, for the copies of the inherited files.
const char* const kMemoryFolder = "/dev/shm";
// The initialised interpreter holds a handful of files; descriptors past this are none of its.
constexpr int kMostInheritedFiles = 256;
// A child that could not be made ready for its figure ends with this.
constexpr int kCannotStart = 127;
// What the initialised interpreter's device writes, in the folder it starts in.
const char* const kInitialOutputName = "vellora.init.pdf";


bool ParseFigure(const std::string& line, Figure& figure)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    if (fields.size() != 4)
        return false;
    figure = {fields[0], fields[1], fields[2], fields[3]};
    return !figure.id.empty() && figure.folder.size() > 1 && figure.folder[0] == '/';
}

// Closes the figure's device as its per-file Ghostscript would at its end, which writes its PDF
// out; true when the PDF is whole. The device, pointed at nothing, opens again at once, with
// working files in the figure's folder.
bool CloseDeviceEarly(void* gs, const Figure& figure)
{
    gsapi_add_control_path(gs, GS_PERMIT_FILE_WRITING, kNowhere);
    int closeExit = 0;
    const int closeCode = gsapi_run_string(gs, CloseDevice(figure.output, kNowhere).c_str(), 0, &closeExit);
    return closeCode == 0 && EndsAsPdf(figure.output);
}

// A new file without a name, in memory where the system has a folder there, else in the figure's
// folder (under a name of its own for a moment where the file system has no unnamed files).
int UnnamedFile(const std::string& folder, int number)
{
    for (const char* place : {kMemoryFolder, folder.c_str()}) {
        const int fd = open(place, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
    }
    const std::string path = folder + "/vellora.inherited-" + std::to_string(number);
    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        unlink(path.c_str());
    return fd;
}

// The files the initialised interpreter holds open (its device's output and working files) are
// the same open files in every child. Each child gets a copy of its own under the same numbers,
// as they are now, so that when its device lets go of them nothing another child sees changes;
// a copy has no name, and goes with the child. Every other inherited descriptor is closed.
bool CopyInheritedFiles(const std::string& folder)
{
    for (int fd = 3; fd < kMostInheritedFiles; ++fd) {
        struct stat st {};
        if (fstat(fd, &st) != 0)
            continue;
        if (!S_ISREG(st.st_mode)) {
            close(fd);
            continue;
        }
        const int copy = UnnamedFile(folder, fd);
        if (copy < 0)
            return false;
        char buffer[65536];
        off_t at = 0;
        for (ssize_t n; (n = pread(fd, buffer, sizeof buffer, at)) > 0; at += n) {
            if (!WriteAll(copy, std::string(buffer, static_cast<size_t>(n))))
                return false;
        }
        const off_t offset = lseek(fd, 0, SEEK_CUR);
        if (offset < 0 || lseek(copy, offset, SEEK_SET) != offset || dup2(copy, fd) != fd)
            return false;
        close(copy);
    }
    close_range(kMostInheritedFiles, ~0U, 0);
    return true;
}

// AddressSanitizer (a test build) reserves terabytes of address space for itself at the start;
// a figure's cap counts from there. Nothing in any other build.
rlim_t SanitizerReserve()
{
#if defined(__SANITIZE_ADDRESS__)
    unsigned long long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
#else
    return 0;
#endif
}

// In the child: nothing of the parent's reaches the figure but the interpreter itself; it may
// read and write its own folder only, and is ended when its parent goes or it grows past limit.
[[noreturn]] void ConvertInChild(void* gs, const Figure& figure, rlim_t limit, pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(kCannotStart);
    signal(SIGCHLD, SIG_DFL);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (null > 2)
        close(null);
    if (!CopyInheritedFiles(figure.folder))
        _exit(kCannotStart);
    outputPath = figure.folder + "/" + kOutputName;
    if (limit > 0) {
        const rlim_t cap = limit + SanitizerReserve();
        const rlimit rl{cap, cap};
        setrlimit(RLIMIT_AS, &rl);
    }
    for (const char* name : {"TMPDIR", "TEMP", "TMP"})
        setenv(name, figure.folder.c_str(), 1);
    const std::string own = figure.folder + "/";
    for (int type : {GS_PERMIT_FILE_READING, GS_PERMIT_FILE_WRITING, GS_PERMIT_FILE_CONTROL})
        gsapi_add_control_path(gs, type, own.c_str());
    int exitCode = 0;
    const int runCode = gsapi_run_string(gs, RunFigure(figure).c_str(), 0, &exitCode);
    // A figure that ran to its end has its device closed at once. Anything else ends as a per-file
    // Ghostscript ends, which closes whatever device is left: after an error, and after a quit
    // (closed the other way, a page a figure left unshown before its quit took the start's size).
    if (runCode == 0 && CloseDeviceEarly(gs, figure))
        _exit(0);
    const int endCode = gsapi_exit(gs);
    _exit(ExitCodeFor(runCode, exitCode, endCode));
}

int StatusCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 255;
}

// The library this process runs, as the file it was loaded from.
bool LibraryFile(struct stat& st)
{
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(&gsapi_revision), &info) != 0 && info.dli_fname &&
           stat(info.dli_fname, &st) == 0;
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
    Server(void* gs, rlim_t limit, int input) : gs_(gs), limit_(limit), input_(input) {}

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
            const bool parsed = ParseFigure(pending.substr(0, end), figure);
            pending.erase(0, end + 1);
            if (!parsed || !Start(figure))
                return false;
        }
        return pending.size() < 65536;
    }

    bool Start(const Figure& figure)
    {
        const pid_t parent = getpid();
        const pid_t child = fork();
        if (child == 0)
            ConvertInChild(gs_, figure, limit_, parent);
        if (child < 0)
            return WriteAll(1, figure.id + " 255\n");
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
            const std::string answer = it->second + " " + std::to_string(StatusCode(status)) + "\n";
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

    void* gs_;
    rlim_t limit_;
    const int input_;
    std::map<pid_t, std::string> running_;
};

// A fork takes this process a millisecond or more (it maps many libraries), and figures end
// several at once: a few servers, each a copy of the initialised interpreter, fork at the same
// time. This process hands each figure's line to the next server in turn, and ends them all at
// the end of its input or when one of them has gone.
class Dispatcher {
public:
    Dispatcher(void* gs, rlim_t limit) : gs_(gs), limit_(limit) {}

    int Run(int servers)
    {
        for (int i = 0; i < servers; ++i) {
            if (!StartServer())
                return EndAll(1);
        }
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
    struct Running {
        pid_t pid;
        int input;
    };

    bool StartServer()
    {
        int requests[2];
        if (pipe2(requests, O_CLOEXEC) != 0)
            return false;
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent || !MakeSelfPipe())
                _exit(1);
            close(requests[1]);
            for (const Running& server : servers_)
                close(server.input);
            _exit(Server(gs_, limit_, requests[0]).Serve());
        }
        close(requests[0]);
        if (pid < 0) {
            close(requests[1]);
            return false;
        }
        servers_.push_back({pid, requests[1]});
        return true;
    }

    bool HandEachLine(std::string& pending)
    {
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const Running& server = servers_[next_++ % servers_.size()];
            if (!WriteAll(server.input, pending.substr(0, end + 1)))
                return false;
            pending.erase(0, end + 1);
        }
        return pending.size() < 65536;
    }

    bool AnyServerGone()
    {
        for (const Running& server : servers_) {
            if (waitpid(server.pid, nullptr, WNOHANG) != 0)
                return true;
        }
        return false;
    }

    // Each server, its input closed, ends its children and then itself.
    int EndAll(int code)
    {
        for (const Running& server : servers_)
            close(server.input);
        for (const Running& server : servers_)
            waitpid(server.pid, nullptr, 0);
        servers_.clear();
        return code;
    }

    void* gs_;
    rlim_t limit_;
    std::vector<Running> servers_;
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

int main(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 3)
        return 2;
    const rlim_t limit = std::strtoull(argv[1], nullptr, 10);
    signal(SIGPIPE, SIG_IGN);
    if (!MakeSelfPipe())
        return 1;
    struct sigaction action {};
    action.sa_handler = OnChild;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);

    void* gs = nullptr;   // must be null: any other value is taken for an instance
    if (gsapi_new_instance(&gs, nullptr) < 0)
        return 1;
    gsapi_set_stdio(gs, NoInput, WriteCapped, WriteCapped);
    gsapi_set_arg_encoding(gs, GS_ARG_ENCODING_UTF8);
    // The device the words name opens here, writing a file in the folder this process starts in
    // (its temporary folder); each child points it at its own figure's file before the figure runs.
    const char* const folder = std::getenv("TMPDIR");
    if (!folder || folder[0] != '/')
        return 2;
    std::vector<std::string> words(argv + 2, argv + argc);
    words.push_back(std::string("-sOutputFile=") + folder + "/" + kInitialOutputName);
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    if (gsapi_init_with_args(gs, static_cast<int>(pointers.size()), pointers.data()) < 0)
        return 1;
    gsapi_revision_t revision{};
    struct stat library {};
    if (gsapi_revision(&revision, sizeof revision) != 0 || !LibraryFile(library))
        return 1;
    if (!WriteAll(1, "ready " + std::to_string(revision.revision) + " " + std::to_string(library.st_dev) + " " +
                         std::to_string(library.st_ino) + "\n"))
        return 1;
    return Dispatcher(gs, limit).Run(ServerCount());
}
