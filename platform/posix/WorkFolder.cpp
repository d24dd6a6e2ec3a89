// SPDX-License-Identifier: GPL-3.0-or-later
// Private working folders on POSIX: mode 0700 under the temporary folder, held by an flock on a
// file inside, so that a later start tells a killed program's folder from a running one's. The
// programs started there get a folder within it, out of reach of the lock.
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/WorkFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace platform {

namespace {

constexpr size_t kRandomLength = 12;
const char* const kLockName = "/lock";
// What a started program may use: a folder inside, so that the lock beside it is out of its reach.
const char* const kInnerName = "/work";

// A name any program can take as it is: printable ASCII without quotes or blanks.
bool IsPlainPath(const std::string& path)
{
    for (unsigned char c : path) {
        if (c <= ' ' || c >= 0x7F || c == '"' || c == '\'' || c == '\\')
            return false;
    }
    return !path.empty() && path[0] == '/';
}

bool TakeLock(int fd)
{
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// A folder of this user's, entered by nobody else, and not a link to one.
bool IsOwnPrivateFolder(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

bool IsWorkFolderName(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + kRandomLength || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

void RemoveTree(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);   // links inside are removed, never followed
}

}  // namespace

std::string TempDirectory()
{
    // Ghostscript is given paths in here: a folder name it could misread is not used.
    const char* env = std::getenv("TMPDIR");
    if (env && IsPlainPath(env) && DirectoryExists(env))
        return ExcludeTrailingPathDelimiter(env);
    return "/tmp";
}

WorkFolder::WorkFolder(const std::string& prefix)
{
    const std::string base = TempDirectory() + "/" + prefix;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const std::string name = base + RandomName(kRandomLength);
        // Made and locked under a name the clean-up passes over, then shown under its own.
        const std::string staging = name + ".new";
        if (mkdir(staging.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        const int fd = open((staging + kLockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        File lock = fd < 0 ? File() : File(fd);
        if (!lock.IsOpen() || !TakeLock(fd) || mkdir((staging + kInnerName).c_str(), 0700) != 0 ||
            renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) != 0) {
            lock.Close();
            RemoveTree(staging);
            continue;
        }
        lock_ = std::move(lock);
        outer_ = name;
        path_ = name + kInnerName;
    }
}

WorkFolder::~WorkFolder()
{
    if (!outer_.empty())
        RemoveTree(outer_);
    lock_.Close();
}

void WorkFolder::RemoveAllBut(const std::vector<std::string>& keep) const
{
    if (path_.empty())
        return;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (std::find(keep.begin(), keep.end(), name) == keep.end())
            RemoveTree(it->path().string());
    }
}

void WorkFolder::RemoveEntry(const std::string& name) const
{
    if (!path_.empty() && !name.empty() && name.find('/') == std::string::npos)
        RemoveTree(path_ + "/" + name);
}

void RemoveAbandonedWorkFolders(const std::string& prefix)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(TempDirectory(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string path = it->path().string();
        if (!IsWorkFolderName(name, prefix) || !IsOwnPrivateFolder(path))
            continue;
        const int fd = open((path + kLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        File lock(fd);
        // A running program holds its lock; only a folder whose holder is gone is free.
        if (TakeLock(fd))
            RemoveTree(path);
    }
}

}  // namespace platform
