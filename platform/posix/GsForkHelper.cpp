// SPDX-License-Identifier: GPL-3.0-or-later
// vellora-gs-fork: one Ghostscript initialised once through its library, then a child forked for
// every figure, so that each figure starts from the same pristine interpreter and none sees what
// another did. The conversion run starts it, never the window's process.
//
//   vellora-gs-fork MEMORY-LIMIT GS-WORD...     the words a per-file Ghostscript would get, without
//                                               its output file and its input
// Writes "ready REVISION DEVICE INODE" (the library file it runs) once initialised, then reads
// "ID<TAB>FOLDER<TAB>INPUT<TAB>OUTPUT" lines and answers "ID EXIT-CODE" when that figure's child
// has ended. Only this process writes to the answer pipe: what a child prints goes to the file
// vellora.gs-output in its own folder, its first 64 KiB.
// The end of its input, or of the program that started it, ends every child at once.
#include <ghostscript/gserrors.h>
#include <ghostscript/iapi.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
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
constexpr size_t kOutputLimit = 65536;
int outputFd = -1;
size_t outputWritten = 0;

int WriteCapped(void*, const char* text, int len)
{
    const size_t room = kOutputLimit - std::min(outputWritten, kOutputLimit);
    const size_t take = std::min(room, static_cast<size_t>(len > 0 ? len : 0));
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

// What a per-file Ghostscript does with its command line to open its device, done again for the
// device the figure writes to: a fresh copy of that device, with the resolution, size and page size
// the command line gave, then every command-line value that is one of the device's parameters,
// and the figure's own output file; then the page device dictionary as the start leaves it. Its
// names live in a dictionary of its own, gone before the figure runs.
std::string OpenDeviceWriting(const std::string& device, const std::string& output)
{
    return "20 dict begin\n"
           "/dev /" + device + " finddevice def /props dev getdeviceprops >> def\n"
           "/pair { /y exch def /x exch def /k exch def\n"
           "  systemdict x known systemdict y known or {\n"
           "    k [ props k get aload pop ]\n"
           "    systemdict x known { dup 0 systemdict x get put } if\n"
           "    systemdict y known { dup 1 systemdict y get put } if\n"
           "  } if } bind def\n"
           "mark\n"
           "/HWResolution /DEVICEXRESOLUTION /DEVICEYRESOLUTION pair\n"
           "/HWSize /DEVICEWIDTH /DEVICEHEIGHT pair\n"
           "/PageSize /DEVICEWIDTHPOINTS /DEVICEHEIGHTPOINTS pair\n"
           "counttomark 0 eq { pop dev } { dev putdeviceprops } ifelse\n"
           "dup getdeviceprops counttomark 2 idiv {\n"
           "  systemdict 2 index known { pop dup systemdict exch get counttomark 2 roll } { pop pop } ifelse\n"
           "} repeat\n"
           "/OutputFile " + PsString(output) + "\n"
           "counttomark 2 add -1 roll putdeviceprops\n"
           "end setdevice\n"
           // The page device dictionary a per-file start leaves, with the entries of its colour model.
           "<< >> setpagedevice\n";
}

struct Figure {
    std::string id, folder, input, output;
};

// Runs the figure as a per-file Ghostscript runs its file: an error is reported by the
// interpreter's own handler ("Error: /undefined in foo" and the stacks) and ends the run with a
// failure (here by a name nothing defines); a plain stop ends the file quietly.
std::string RunFigure(const std::string& device, const Figure& figure)
{
    return OpenDeviceWriting(device, figure.output) + "{ " + PsString(figure.input) +
           " run } stopped { $error /newerror get { handleerror vellora.figure.failed } if } if\n";
}

// The child's exit code as a per-file Ghostscript's: 0 after a clean end or a plain quit.
int ExitCodeFor(int runCode, int exitCode, int endCode)
{
    const bool clean = runCode == 0 || runCode == gs_error_Info || (runCode == gs_error_Quit && exitCode == 0);
    return clean && endCode >= 0 ? 0 : 1;
}

// A device name the child can put into its PostScript as it stands.
bool IsDeviceName(const std::string& name)
{
    for (unsigned char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return !name.empty();
}

// What a figure's Ghostscript prints, in its folder, for the program to find its first error in.
const char* const kOutputName = "vellora.gs-output";

// Opened at the start in place of the figure's device: RGB as the PDF writer, and writing nothing.
const char* const kInitialDevice = "bbox";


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

// In the child: nothing of the parent's reaches the figure but the interpreter itself; it may
// read and write its own folder only, and is ended when its parent goes or it grows past limit.
[[noreturn]] void ConvertInChild(void* gs, const std::string& device, const Figure& figure, rlim_t limit,
                                 pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    signal(SIGCHLD, SIG_DFL);
    const int null = open("/dev/null", O_RDWR);
    const std::string outputPath = figure.folder + "/" + kOutputName;
    const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    dup2(null, 0);
    dup2(output >= 0 ? output : null, 1);
    dup2(null, 2);
    close_range(3, ~0U, 0);
    outputFd = 1;
    if (limit > 0) {
        const rlimit cap{limit, limit};
        setrlimit(RLIMIT_AS, &cap);
    }
    for (const char* name : {"TMPDIR", "TEMP", "TMP"})
        setenv(name, figure.folder.c_str(), 1);
    const std::string own = figure.folder + "/";
    for (int type : {GS_PERMIT_FILE_READING, GS_PERMIT_FILE_WRITING, GS_PERMIT_FILE_CONTROL})
        gsapi_add_control_path(gs, type, own.c_str());
    int exitCode = 0;
    const int runCode = gsapi_run_string(gs, RunFigure(device, figure).c_str(), 0, &exitCode);
    const int endCode = gsapi_exit(gs);   // closes the device: the PDF is written out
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

class Server {
public:
    Server(void* gs, std::string device, rlim_t limit) : gs_(gs), device_(std::move(device)), limit_(limit) {}

    int Serve()
    {
        std::string pending;
        for (;;) {
            pollfd fds[2] = {{0, POLLIN, 0}, {selfPipe[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[1].revents & POLLIN) {
                char drain[64];
                while (read(selfPipe[0], drain, sizeof drain) > 0) {
                }
                if (!ReapAndAnswer())
                    break;
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                const ssize_t n = read(0, buffer, sizeof buffer);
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
            ConvertInChild(gs_, device_, figure, limit_, parent);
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
    const std::string device_;
    rlim_t limit_;
    std::map<pid_t, std::string> running_;
};

}  // namespace

int main(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 3)
        return 2;
    const rlim_t limit = std::strtoull(argv[1], nullptr, 10);
    signal(SIGPIPE, SIG_IGN);
    if (pipe2(selfPipe, O_CLOEXEC | O_NONBLOCK) != 0)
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
    // The device is opened by each child for its own figure: one opened here would share its
    // files with every child. What is opened here instead is a device of the same colours that
    // writes no file, so that colours are set up as for the figure's device.
    std::vector<std::string> words(argv + 2, argv + argc);
    std::string device;
    for (std::string& word : words) {
        for (const char* option : {"-sDEVICE=", "-dDEVICE="}) {
            if (word.rfind(option, 0) == 0) {
                device = word.substr(std::strlen(option));
                word = "-sDEVICE=" + std::string(kInitialDevice);
            }
        }
    }
    if (!IsDeviceName(device))
        return 2;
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
    return Server(gs, device, limit).Serve();
}
