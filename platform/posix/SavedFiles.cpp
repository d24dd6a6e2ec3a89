// SPDX-License-Identifier: GPL-3.0-or-later
// Files saved in place on POSIX: the access a new file takes over from the old one, and the
// links a save may follow.
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/SavedFiles.h"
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

bool TrustedOwner(uid_t owner)
{
    return owner == 0 || owner == geteuid();
}

bool OthersMayWrite(const struct stat& folder)
{
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The parts of an absolute path, without empty parts and ".".
std::vector<std::string> PartsOf(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// Walks path from the root, each entry checked against the folder it stands in, each link
// followed and its target walked the same way. real ends as the path without links and at its
// stat (a missing rest leaves missing set); false as soon as another user could have planted or
// could swap a part.
bool WalkOwnWay(const std::string& path, int& hops, std::string& real, struct stat& at, bool& missing)
{
    real = "/";
    if (lstat("/", &at) != 0 || !TrustedOwner(at.st_uid) || OthersMayWrite(at))
        return false;
    for (const std::string& part : PartsOf(path)) {
        if (missing)
            return true;
        if (part == "..") {   // real holds no link, so the text's parent is the folder's
            real = ExtractFileDir(real);
            if (lstat(real.c_str(), &at) != 0)
                return false;
            continue;
        }
        const struct stat folder = at;
        const std::string entry = IncludeTrailingPathDelimiter(real) + part;
        if (lstat(entry.c_str(), &at) != 0) {
            missing = errno == ENOENT;
            real = entry;
            return missing;
        }
        const bool sticky = (folder.st_mode & S_ISVTX) != 0;
        if (!TrustedOwner(at.st_uid) || (OthersMayWrite(folder) && !sticky))
            return false;
        if (!S_ISLNK(at.st_mode)) {
            real = entry;
            continue;
        }
        // The save's rule for a link: in a folder only its owner writes to, owned by the owner of
        // what it leads to.
        struct stat end;
        std::string target;
        if (OthersMayWrite(folder) || ++hops > kMaxLinkHops || stat(entry.c_str(), &end) != 0 ||
            end.st_uid != at.st_uid || !ReadLinkTarget(entry, target))
            return false;
        if (!WalkOwnWay(target, hops, real, at, missing) || missing)
            return false;   // a link into nothing leads nowhere
    }
    return true;
}

}  // namespace

bool UnderOwnControl(const std::string& path)
{
    if (path.empty())
        return false;
    int hops = 0;
    std::string real;
    struct stat at;
    bool missing = false;
    return WalkOwnWay(FullPathName(path), hops, real, at, missing);
}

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
