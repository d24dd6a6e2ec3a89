// Files saved in place on POSIX: new files made exclusively and written through what was made,
// and the links a save may follow.
#include "platform/Platform.h"
#include "platform/posix/PosixAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

namespace {

constexpr int kMaxLinkHops = 40;   // as the system's own path lookup allows

int Fd(intptr_t handle)
{
    return static_cast<int>(handle);
}

// No user but the folder's owner can add, remove or swap entries in it.
bool OnlyOwnerWritesFolderOf(const std::string& path)
{
    const std::string folder = ExtractFileDir(path);
    struct stat st;
    return stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// What the link at path points to, as a path usable from here.
bool ReadLinkTarget(const std::string& path, std::string& target)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            const std::string text(buffer.data(), static_cast<size_t>(n));
            target = !text.empty() && text[0] == '/' ? text : ExtractFilePath(path) + text;
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

NewFile::~NewFile()
{
    if (handle_ >= 0)
        close(Fd(handle_));
}

bool NewFile::Create(const std::string& path)
{
    if (handle_ >= 0 || path.empty())
        return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        unlink(path.c_str());
        return false;
    }
    handle_ = fd;
    path_ = path;
    volume_ = static_cast<uint64_t>(st.st_dev);
    index_ = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool NewFile::Write(const std::string& bytes)
{
    size_t done = 0;
    while (handle_ >= 0 && done < bytes.size()) {
        const ssize_t n = write(Fd(handle_), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return done == bytes.size();
}

bool NewFile::TakeAccessOf(const std::string& other)
{
    struct stat st;
    if (handle_ < 0)
        return false;
    if (stat(other.c_str(), &st) != 0)
        return true;   // nothing to take
    CopyStoredAttributes(other, Fd(handle_));
    return fchmod(Fd(handle_), st.st_mode & 07777) == 0;
}

bool NewFile::Finish()
{
    if (handle_ < 0)
        return false;
    const bool flushed = fsync(Fd(handle_)) == 0;
    const bool closed = close(Fd(handle_)) == 0;
    handle_ = -1;
    return flushed && closed;
}

void NewFile::Discard()
{
    if (handle_ >= 0) {
        close(Fd(handle_));
        handle_ = -1;
    }
    struct stat st;
    if (!path_.empty() && lstat(path_.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == volume_ &&
        static_cast<uint64_t>(st.st_ino) == index_)
        unlink(path_.c_str());
}

SaveTarget ResolveSaveTarget(const std::string& path, std::string& target)
{
    target = path;
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return SaveTarget::Plain;
    std::vector<uid_t> linkOwners;
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops && S_ISLNK(st.st_mode); ++hop) {
        if (!OnlyOwnerWritesFolderOf(current))
            return SaveTarget::Refused;
        linkOwners.push_back(st.st_uid);
        std::string next;
        if (!ReadLinkTarget(current, next) || lstat(next.c_str(), &st) != 0)
            return SaveTarget::Refused;   // leads nowhere
        current = next;
    }
    if (S_ISLNK(st.st_mode))
        return SaveTarget::Refused;   // a loop, or a chain too long to be meant
    for (const uid_t owner : linkOwners) {
        if (owner != st.st_uid)
            return SaveTarget::Refused;
    }
    target = current;
    return SaveTarget::ThroughLink;
}

}  // namespace platform
