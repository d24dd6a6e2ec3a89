// SPDX-License-Identifier: GPL-3.0-or-later
// Files saved in place on POSIX: the access a new file takes over from the old one, and the
// links a save may follow.
#include "platform/Platform.h"
#include "platform/posix/PosixAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool File::TakeAccessOf(const std::string& other)
{
    struct stat st;
    if (!IsOpen())
        return false;
    if (stat(other.c_str(), &st) != 0)
        return true;   // nothing to take
    CopyStoredAttributes(other, Fd(handle_));
    return fchmod(Fd(handle_), st.st_mode & 07777) == 0;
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
