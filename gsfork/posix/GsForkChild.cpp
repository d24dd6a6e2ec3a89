// SPDX-License-Identifier: GPL-3.0-or-later
// vellora-gs-fork's side in a forked child, the system's part: the child cut off from everything
// of its parent's but the interpreter, kept to its folder and its memory cap, what its figure
// prints written to the figure's file, and the process's end. POSIX only, as the whole helper.
#include "gsfork/posix/GsForkSystem.h"

#include "gsfork/Interpreter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace gsfork {

// What Ghostscript prints: nothing while it initialises; in a child, its standard output, a file
// of the figure's own, up to a limit, so that a figure printing without end fills no disk. The
// file is made at the first byte, so that a figure printing nothing leaves none.
int WriteCapped(CapturedOutput& output, const char* text, int len)
{
    const size_t room = kOutputLimit - std::min(output.written, kOutputLimit);
    const size_t take = std::min(room, static_cast<size_t>(len > 0 ? len : 0));
    if (take > 0 && output.fd < 0 && !output.path.empty())
        output.fd = open(output.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (output.fd >= 0 && take > 0 && write(output.fd, text, take) > 0)
        output.written += take;
    return len;
}

namespace {

// Where the device writes once the figure's PDF is out.
const char* const kNowhere = "/dev/null";
// A folder in memory, where the system has one, for the copies of the inherited files.
const char* const kMemoryFolder = "/dev/shm";
// The initialised interpreter holds a handful of files; descriptors past this are none of its.
constexpr int kMostInheritedFiles = 256;
// A child that could not be made ready for its figure ends with this.
constexpr int kCannotStart = 127;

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
// a copy has no name, and goes with the child. The device's output is left as it is: the child
// puts its figure's file in its place. Every other inherited descriptor is closed: the files were
// listed once in the parent (Interpreter::HeldFiles), and what lies between them is closed a
// range at a time.
bool CopyInheritedFiles(const std::vector<int>& held, int output, const std::string& folder)
{
    unsigned next = 3;
    for (const int fd : held) {
        if (fd < static_cast<int>(next))
            continue;
        if (static_cast<unsigned>(fd) > next)
            close_range(next, static_cast<unsigned>(fd) - 1, 0);
        next = static_cast<unsigned>(fd) + 1;
        if (fd == output)
            continue;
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
    close_range(next, ~0U, 0);
    return true;
}

// The figure's PDF, a new file, takes the place of the device's output under its descriptor, as a
// per-file Ghostscript opens its output file before it runs its input: the device writes the
// figure's PDF there without being pointed at it, which would close and open it again. Nothing
// had been written to the file it replaces.
bool PutFigureFile(const std::string& path, int output)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool put = dup2(fd, output) == output;
    close(fd);
    return put;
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

std::vector<int> OpenRegularFiles()
{
    std::vector<int> files;
    for (int fd = 3; fd < kMostInheritedFiles; ++fd) {
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            files.push_back(fd);
    }
    return files;
}

int EmptyFileAmong(const std::vector<int>& fds, const std::string& path)
{
    struct stat file {};
    if (stat(path.c_str(), &file) != 0 || file.st_size != 0)
        return -1;
    for (const int fd : fds) {
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino)
            return lseek(fd, 0, SEEK_CUR) == 0 ? fd : -1;
    }
    return -1;
}

// Nothing of the parent's reaches the figure but the interpreter itself; it may read and write its
// own folder only, and is ended when its parent goes, it grows past its memory limit or it runs
// past its time limit.
[[noreturn]] void ConvertInChild(Interpreter& gs, const Figure& figure, const Limits& limits, pid_t parent)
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
    // A figure converted where the device has a file to take the place of; any other keeps the
    // device as it is.
    const int output = figure.kind == Figure::Kind::Convert ? gs.Device().fd : -1;
    if (!CopyInheritedFiles(gs.HeldFiles(), output, figure.folder) ||
        (output >= 0 && !PutFigureFile(figure.output, output)))
        _exit(kCannotStart);
    gs.Output().path = figure.folder + "/" + kOutputName;
    if (limits.memory > 0) {
        const rlim_t cap = static_cast<rlim_t>(limits.memory) + SanitizerReserve();
        const rlimit rl{cap, cap};
        setrlimit(RLIMIT_AS, &rl);
        // No file it writes grows past its memory cap either: such a write fails, and the figure
        // with it.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit files{static_cast<rlim_t>(limits.memory), static_cast<rlim_t>(limits.memory)};
        setrlimit(RLIMIT_FSIZE, &files);
    }
    for (const char* name : {"TMPDIR", "TEMP", "TMP"})
        setenv(name, figure.folder.c_str(), 1);
    gs.PermitOnly(figure.folder, kNowhere);
    // The alarm's signal ends the process as it stands: the server answers that as the time limit.
    signal(SIGALRM, SIG_DFL);
    alarm(limits.seconds);
    _exit(figure.kind == Figure::Kind::Ink ? MeasureInk(gs, figure)
                                           : gs.Convert(figure, output >= 0, kNowhere, EndsAsPdf));
}

}  // namespace gsfork
