// SPDX-License-Identifier: GPL-3.0-or-later
// vellora-gs-fork's side in a forked child: one figure converted by the initialised interpreter,
// its device pointed at the figure's own PDF, and the process's end.
#include "platform/posix/GsFork.h"

#include <ghostscript/gserrors.h>
#include <ghostscript/iapi.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace gsfork {

// What Ghostscript prints: nothing while it initialises; in a child, its standard output, a file
// of the figure's own, up to a limit, so that a figure printing without end fills no disk. The
// interpreter keeps the functions it was given at the start, so they are the same throughout.
// The file is made at the first byte, so that a figure printing nothing leaves none.
namespace {

constexpr size_t kOutputLimit = 65536;
std::string outputPath;
int outputFd = -1;
size_t outputWritten = 0;

}  // namespace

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

namespace {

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
// only while the device still writes the figure's PDF (not the null device, nor a file of the
// figure's choosing) and stands as its page device says (a figure that switched devices may have
// left them apart); otherwise nothing happens here and the end is the interpreter's own. What the
// interpreter frees at its end (a full collection of its memory, then the memory itself) is left
// to the end of the process.
std::string CloseDevice(const std::string& output, const std::string& spareOutput)
{
    return "flush //systemdict begin 4 dict begin\n"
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

// Runs the figure as a per-file Ghostscript runs its file, on the device the start opened, now
// writing the figure's own file: an error is reported by the interpreter's own handler ("Error:
// /undefined in foo" and the stacks) and ends the run with a failure (here by an operator given
// what it cannot take); a plain stop ends the file quietly; then the device is closed as above.
// It is all one procedure, bound and made execute-only before the figure runs, so that nothing
// the figure leaves defined, or finds on the execution stack, changes what runs after it.
std::string RunFigure(const Figure& figure)
{
    return "{ << /OutputFile " + PsString(figure.output) + " >> setpagedevice\n{ " + PsString(figure.input) +
           " run } stopped { //$error /newerror get } { false } ifelse\n"
           "{ //handleerror exec null length } {\n" +
           CloseDevice(figure.output, kNowhere) + "} ifelse } bind executeonly exec\n";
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

}  // namespace

// Nothing of the parent's reaches the figure but the interpreter itself; it may read and write its
// own folder only, and is ended when its parent goes, it grows past its memory limit or it runs
// past its time limit.
[[noreturn]] void ConvertInChild(void* gs, const Figure& figure, const Limits& limits, pid_t parent)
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
    if (limits.memory > 0) {
        const rlim_t cap = limits.memory + SanitizerReserve();
        const rlimit rl{cap, cap};
        setrlimit(RLIMIT_AS, &rl);
    }
    for (const char* name : {"TMPDIR", "TEMP", "TMP"})
        setenv(name, figure.folder.c_str(), 1);
    const std::string own = figure.folder + "/";
    for (int type : {GS_PERMIT_FILE_READING, GS_PERMIT_FILE_WRITING, GS_PERMIT_FILE_CONTROL})
        gsapi_add_control_path(gs, type, own.c_str());
    gsapi_add_control_path(gs, GS_PERMIT_FILE_WRITING, kNowhere);
    // The alarm's signal ends the process as it stands: the server answers that as the time limit.
    signal(SIGALRM, SIG_DFL);
    alarm(limits.seconds);
    int exitCode = 0;
    const int runCode = gsapi_run_string(gs, RunFigure(figure).c_str(), 0, &exitCode);
    // A figure that ran to its end has had its device closed, its PDF whole. Anything else ends as
    // a per-file Ghostscript ends, which closes whatever device is left: after an error, and after
    // a quit (closed the other way, a page a figure left unshown before its quit took the start's
    // size).
    if (runCode == 0 && EndsAsPdf(figure.output))
        _exit(0);
    const int endCode = gsapi_exit(gs);
    _exit(ExitCodeFor(runCode, exitCode, endCode));
}

}  // namespace gsfork
