// SPDX-License-Identifier: GPL-3.0-or-later
// Watched folders through inotify: one watch for each folder, the folders below a subtree's
// root added as they are found and as they are made. inotify tells when a program that wrote a
// file closes it, so a file written and not closed yet is told apart.
#include "platform/FolderWatch.h"

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace platform {

namespace {

constexpr uint32_t kFolderEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string PathIn(const std::string& folder, const char* name)
{
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool IsFolderBelow(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

struct FolderWatch::Impl {
    struct Folder {
        std::string path;
        bool subtree = false;
        bool given = false;   // named to Add, not found below one
    };

    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::unordered_map<int, Folder> folders;   // by watch descriptor
    std::unordered_set<std::string> writing;   // written, not closed since
    bool outOfWatches = false;                 // the user's limit of watches was reached

    ~Impl()
    {
        if (fd >= 0)
            close(fd);
    }

    bool AddOne(const std::string& path, bool subtree, bool given)
    {
        const int wd = inotify_add_watch(fd, path.c_str(), kFolderEvents | (given ? 0 : IN_DONT_FOLLOW));
        if (wd < 0) {
            // A folder below that may not be read holds no figure a search would find either.
            outOfWatches = outOfWatches || errno == ENOSPC;
            return false;
        }
        Folder& folder = folders[wd];
        if (folder.path.empty())
            folder.path = path;
        folder.subtree = folder.subtree || subtree;
        folder.given = folder.given || given;
        return true;
    }

    // Every folder below path, never through a link.
    void AddBelow(const std::string& path)
    {
        DIR* dir = opendir(path.c_str());
        if (!dir)
            return;
        while (const dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            const std::string child = PathIn(path, entry->d_name);
            struct stat info {};
            const bool folder = entry->d_type == DT_DIR ||
                                (entry->d_type == DT_UNKNOWN && lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
            if (folder && AddOne(child, true, false))
                AddBelow(child);
        }
        closedir(dir);
    }

    // A folder renamed away takes its watches and those below it along: they would go on
    // telling of it under its old name.
    void DropFolderAndBelow(const std::string& path)
    {
        for (auto it = folders.begin(); it != folders.end();) {
            if (!it->second.given && (it->second.path == path || IsFolderBelow(it->second.path, path))) {
                inotify_rm_watch(fd, it->first);
                it = folders.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Take(const inotify_event& event, std::vector<FolderChange>& changes)
    {
        using Kind = FolderChange::Kind;
        if (event.mask & IN_Q_OVERFLOW) {
            writing.clear();   // a close may be among what was dropped
            changes.push_back({Kind::Lost, {}});
            return;
        }
        const auto found = folders.find(event.wd);
        if (found == folders.end())
            return;   // a watch dropped already, telling of its end
        const Folder folder = found->second;
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
            inotify_rm_watch(fd, event.wd);
            folders.erase(found);
            if (folder.given)
                changes.push_back({Kind::Gone, folder.path});
            return;
        }
        if (event.len == 0)
            return;
        const std::string path = PathIn(folder.path, event.name);
        if (event.mask & IN_ISDIR) {
            if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
                if (folder.subtree && AddOne(path, true, false))
                    AddBelow(path);
                changes.push_back({Kind::Appeared, path});
            } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
                DropFolderAndBelow(path);
                changes.push_back({Kind::Gone, path});
            }
            return;
        }
        if (event.mask & IN_MODIFY) {
            writing.insert(path);
            changes.push_back({Kind::Written, path});
        }
        if (event.mask & (IN_CLOSE_WRITE | IN_ATTRIB)) {
            if (event.mask & IN_CLOSE_WRITE)
                writing.erase(path);
            changes.push_back({Kind::Changed, path});
        }
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            if (event.mask & IN_MOVED_TO)
                writing.erase(path);   // another file under the name, written elsewhere
            changes.push_back({Kind::Appeared, path});
        }
        if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
            writing.erase(path);
            changes.push_back({Kind::Gone, path});
        }
    }

    void ReadAll(std::vector<FolderChange>& changes)
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0)
                return;   // EAGAIN: all read
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                Take(*event, changes);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
};

FolderWatch::FolderWatch()
    : impl_(std::make_unique<Impl>())
{
}

FolderWatch::~FolderWatch() = default;

bool FolderWatch::Add(const std::string& folder, bool subtree)
{
    impl_->outOfWatches = false;
    if (impl_->fd < 0 || !impl_->AddOne(folder, subtree, true))
        return false;
    if (subtree)
        impl_->AddBelow(folder);
    return !impl_->outOfWatches;
}

size_t FolderWatch::Watched() const
{
    size_t given = 0;
    for (const auto& [wd, folder] : impl_->folders)
        given += folder.given ? 1 : 0;
    return given;
}

std::vector<FolderChange> FolderWatch::Wait(int timeoutMs)
{
    std::vector<FolderChange> changes;
    if (impl_->fd < 0)
        return changes;
    pollfd ready{impl_->fd, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) > 0)
        impl_->ReadAll(changes);
    return changes;
}

bool FolderWatch::BeingWritten(const std::string& path) const
{
    return impl_->writing.count(path) > 0;
}

}  // namespace platform
