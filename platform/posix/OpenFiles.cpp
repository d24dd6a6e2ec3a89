// SPDX-License-Identifier: GPL-3.0-or-later
// Files held open on POSIX: every descriptor is close-on-exec, nothing is opened through a link
// that could have been planted, and what is deleted is checked to be the file meant.
#include "platform/OpenFiles.h"
#include "platform/Services.h"
#include "platform/SystemRandom.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <string>

namespace platform {

namespace {

int Fd(intptr_t handle)
{
    return static_cast<int>(handle);
}

// An inode number is unique only within its device, so the two are kept and compared together.
FileIdentity IdentityFrom(const struct stat& st)
{
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
}

}  // namespace

// Returns the bytes read, which may be fewer than count, 0 at the end of the file, or -1 when not
// open or on an error. A read interrupted by a signal before it got anything is tried again.
int64_t File::Read(void* into, size_t count)
{
    if (!IsOpen())
        return -1;
    for (;;) {
        const ssize_t n = read(Fd(handle_), into, count);
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -1;
    }
}

// The system may take only part of a block, so the loop goes on from where it stopped. On false,
// some of the bytes may already be in the file. A count of 0 succeeds on an open file.
bool File::Write(const void* bytes, size_t count)
{
    const char* p = static_cast<const char*>(bytes);
    while (IsOpen() && count > 0) {
        const ssize_t n = write(Fd(handle_), p, count);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as a failure; trying again could loop for ever.
        if (n <= 0)
            return false;
        p += n;
        count -= static_cast<size_t>(n);
    }
    return IsOpen();
}

bool File::Seek(int64_t offset)
{
    return IsOpen() && lseek(Fd(handle_), static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

int64_t File::Size() const
{
    struct stat st;
    if (!IsOpen() || fstat(Fd(handle_), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

FileIdentity File::Identity() const
{
    struct stat st;
    if (!IsOpen() || fstat(Fd(handle_), &st) != 0)
        return {};
    return IdentityFrom(st);
}

bool File::Flush()
{
    // The data and what is needed to read it back; the rest of the inode may follow later.
    return IsOpen() && fdatasync(Fd(handle_)) == 0;
}

bool File::Close()
{
    if (!IsOpen())
        return true;
    const int fd = Fd(handle_);
    // Forgotten before the close, whatever its result: the system may soon give the same number to
    // another file, which a second Close would then close.
    handle_ = kNoHandle;
    return close(fd) == 0;
}

// Looks at the entry itself, so a link is a Link whatever it points to. An entry that cannot be
// examined gives None, like a missing one.
EntryKind KindOf(const std::string& path)
{
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) != 0)
        return EntryKind::None;
    if (S_ISREG(st.st_mode))
        return EntryKind::RegularFile;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Directory;
    return S_ISLNK(st.st_mode) ? EntryKind::Link : EntryKind::Other;
}

// Follows links: for a link this identifies its target, where IdentityOfEntry identifies the link
// itself.
FileIdentity IdentityOf(const std::string& path)
{
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return {};
    return IdentityFrom(st);
}

FileIdentity IdentityOfEntry(const std::string& path)
{
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) != 0)
        return {};
    return IdentityFrom(st);
}

File OpenRegularFile(const std::string& path)
{
    if (path.empty())
        return {};
    // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    File file(fd);
    struct stat st;
    // Asked of the descriptor rather than the path, so the answer holds for the file opened even
    // if the name has since passed to another.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const int flags = fcntl(fd, F_GETFL);
    // Waiting was to be avoided only in the open; the caller gets a descriptor in the ordinary
    // blocking mode.
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return {};
    return file;
}

File CreateNewFile(const std::string& path)
{
    if (path.empty())
        return {};
    // O_EXCL refuses any existing entry, a link included, so nothing is written through one.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    return fd < 0 ? File() : File(fd);
}

// The file vanishes with its last descriptor unless LinkNewFile names it first. Where the file
// system has no unnamed files, the File returned is not open.
File CreateUnnamedFile(const std::string& dir)
{
    if (dir.empty())
        return {};
    const int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    return fd < 0 ? File() : File(fd);
}

bool LinkNewFile(File& file, const std::string& path)
{
    if (!file.IsOpen() || path.empty())
        return false;
    // Linking by descriptor needs a privilege; through /proc it does not.
    const std::string self = "/proc/self/fd/" + std::to_string(file.Handle());
    // The /proc entry is itself a link, so it must be followed to reach the file. An existing path
    // is never replaced: linkat fails, as it does across file systems.
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool CopyFileContents(File& from, File& to)
{
    if (!from.IsOpen() || !to.IsOpen() || !from.Seek(0))
        return false;
    const int in = Fd(from.Handle()), out = Fd(to.Handle());
    bool copied = false;
    for (;;) {
        // Null offsets make the call use and advance both files' own positions, so each round
        // continues the last. A 2.5 GiB file needs at least three rounds, then one returning 0 to
        // end.
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0)
            return true;
        if (n > 0) {
            copied = true;
            continue;
        }
        if (errno == EINTR)
            continue;
        // Falling back is allowed only while nothing has been copied: after that both positions
        // have moved, and a copy started over would not match.
        if (copied || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
            return false;
        break;   // not between these file systems: plain reads and writes
    }
    return CopyByReadingAndWriting(from, to);
}

bool DeleteFileIfSame(const std::string& path, const FileIdentity& identity)
{
    struct stat st;
    // An identity that was never obtained matches nothing, and a link at path is refused even if
    // it leads to the file meant.
    if (!identity.valid || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(IdentityFrom(st) == identity))
        return false;
    return unlink(path.c_str()) == 0;
}

// Succeeds only when the whole count was filled; on false the buffer must not be used as random.
bool FillRandomBytes(unsigned char* bytes, size_t count)
{
    const ssize_t got = getrandom(bytes, count, 0);
    return got == static_cast<ssize_t>(count);
}

// Call it straight after the failure, since any later system call may change errno.
std::string LastErrorText()
{
    return std::strerror(errno);
}

std::string AccessDeniedText()
{
    return std::strerror(EACCES);
}

// Raises the soft limit towards the hard one, never lowering it, and returns the usable count,
// capped at kMostOpenFiles, or 0 if the limit cannot be read. With soft 1024, hard 4096 and a
// larger cap, it returns 4096, or 1024 if raising fails.
size_t RaiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    const rlim_t wanted =
        limit.rlim_max == RLIM_INFINITY ? kMostOpenFiles : std::min<rlim_t>(limit.rlim_max, kMostOpenFiles);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlimit raised{wanted, limit.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit.rlim_cur = wanted;
    }
    return limit.rlim_cur == RLIM_INFINITY ? kMostOpenFiles : std::min<size_t>(limit.rlim_cur, kMostOpenFiles);
}

}  // namespace platform
