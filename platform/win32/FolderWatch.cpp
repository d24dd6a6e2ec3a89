// SPDX-License-Identifier: GPL-3.0-or-later
// Watched folders through ReadDirectoryChangesW: one open folder and one pending read for each
// folder given, the system's own subtree watch for the folders below it. Windows tells of no
// closes; a file open for writing refuses to be opened by one that lets nobody write.
#include "platform/FolderWatch.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/win32/WinApi.h"

#include <algorithm>

namespace platform {

namespace {

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                           FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;
constexpr size_t kBufferWords = 16 * 1024;   // 64 KiB, the most a folder on the network takes
constexpr int kPollMs = 10;                  // between looks, where more folders than one wait can take

}  // namespace

struct FolderWatch::Impl {
    struct Folder {
        std::string path;
        std::string key;
        FileIdentity identity;   // the folder the path led to when it was opened
        bool subtree = false;
        win::Handle handle;
        win::Handle event;
        OVERLAPPED overlapped{};
        std::vector<DWORD> buffer = std::vector<DWORD>(kBufferWords);
    };

    std::vector<std::unique_ptr<Folder>> folders;

    static bool Read(Folder& folder)
    {
        ResetEvent(folder.event.Get());
        folder.overlapped = OVERLAPPED{};
        folder.overlapped.hEvent = folder.event.Get();
        return ReadDirectoryChangesW(folder.handle.Get(), folder.buffer.data(),
                                     static_cast<DWORD>(folder.buffer.size() * sizeof(DWORD)), folder.subtree, kChanges,
                                     nullptr, &folder.overlapped, nullptr) != 0;
    }

    static void Stop(Folder& folder)
    {
        DWORD bytes = 0;
        if (CancelIoEx(folder.handle.Get(), &folder.overlapped) || GetLastError() != ERROR_NOT_FOUND)
            GetOverlappedResult(folder.handle.Get(), &folder.overlapped, &bytes, TRUE);
    }

    static std::unique_ptr<Folder> Open(const std::string& path, bool subtree)
    {
        auto folder = std::make_unique<Folder>();
        folder->path = path;
        folder->key = FileIdentityKey(path);
        folder->subtree = subtree;
        folder->identity = IdentityOf(path);
        folder->handle.Reset(CreateFileW(win::WidePath(path).c_str(), FILE_LIST_DIRECTORY,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
        folder->event.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!folder->handle.Valid() || !folder->event.Valid() || !Read(*folder))
            return nullptr;
        return folder;
    }

    static FolderChange::Kind KindOf(DWORD action)
    {
        switch (action) {
        case FILE_ACTION_ADDED:
        case FILE_ACTION_RENAMED_NEW_NAME: return FolderChange::Kind::Appeared;
        case FILE_ACTION_REMOVED:
        case FILE_ACTION_RENAMED_OLD_NAME: return FolderChange::Kind::Gone;
        default: return FolderChange::Kind::Written;
        }
    }

    // What the finished read of folder told; false when the folder can be watched no longer.
    static bool Collect(Folder& folder, std::vector<FolderChange>& changes)
    {
        DWORD bytes = 0;
        if (!GetOverlappedResult(folder.handle.Get(), &folder.overlapped, &bytes, FALSE)) {
            if (GetLastError() == ERROR_IO_INCOMPLETE)
                return true;
            changes.push_back({FolderChange::Kind::Gone, folder.path});
            return false;
        }
        if (bytes == 0)   // more than the buffer held
            changes.push_back({FolderChange::Kind::Lost, {}});
        const auto* at = reinterpret_cast<const char*>(folder.buffer.data());
        for (DWORD offset = 0; bytes > 0;) {
            const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at + offset);
            const std::string name = win::Utf8(record->FileName, record->FileNameLength / sizeof(wchar_t));
            changes.push_back({KindOf(record->Action), IncludeTrailingPathDelimiter(folder.path) + name});
            if (record->NextEntryOffset == 0)
                break;
            offset += record->NextEntryOffset;
        }
        if (Read(folder))
            return true;
        changes.push_back({FolderChange::Kind::Gone, folder.path});
        return false;
    }

    // Waits for the first folder whose read finished; false when none did in time.
    bool WaitForAny(int timeoutMs)
    {
        std::vector<HANDLE> events;
        for (const auto& folder : folders)
            events.push_back(folder->event.Get());
        if (events.empty()) {
            Sleep(static_cast<DWORD>(timeoutMs));
            return false;
        }
        if (events.size() <= MAXIMUM_WAIT_OBJECTS)
            return WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE,
                                          static_cast<DWORD>(timeoutMs)) < WAIT_OBJECT_0 + events.size();
        for (int waited = 0;; waited += kPollMs) {
            for (HANDLE event : events) {
                if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0)
                    return true;
            }
            if (waited >= timeoutMs)
                return false;
            Sleep(kPollMs);
        }
    }
};

FolderWatch::FolderWatch()
    : impl_(std::make_unique<Impl>())
{
}

FolderWatch::~FolderWatch()
{
    for (const auto& folder : impl_->folders)
        Impl::Stop(*folder);
}

bool FolderWatch::Add(const std::string& folder, bool subtree)
{
    auto& folders = impl_->folders;
    const std::string key = FileIdentityKey(folder);
    const auto same = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f->key == key; });
    if (same != folders.end() && ((*same)->subtree || !subtree))
        return true;
    auto opened = Impl::Open(folder, subtree);
    if (!opened)
        return false;
    if (same != folders.end()) {
        Impl::Stop(**same);
        *same = std::move(opened);
    } else {
        folders.push_back(std::move(opened));
    }
    return true;
}

size_t FolderWatch::Watched() const
{
    return impl_->folders.size();
}

std::vector<FolderChange> FolderWatch::Wait(int timeoutMs)
{
    std::vector<FolderChange> changes;
    const bool told = impl_->WaitForAny(timeoutMs);
    auto& folders = impl_->folders;
    for (auto it = folders.begin(); it != folders.end();) {
        // A folder renamed or deleted keeps its open handle's watch, which tells nothing of that:
        // its path is asked where it leads now (where the file system tells folders apart).
        const bool moved = (*it)->identity.valid && !((*it)->identity == IdentityOf((*it)->path));
        if (moved)
            changes.push_back({FolderChange::Kind::Gone, (*it)->path});
        const bool finished = !moved && told && WaitForSingleObject((*it)->event.Get(), 0) == WAIT_OBJECT_0;
        if (moved || (finished && !Impl::Collect(**it, changes))) {
            Impl::Stop(**it);
            it = folders.erase(it);
        } else {
            ++it;
        }
    }
    return changes;
}

bool FolderWatch::BeingWritten(const std::string& path) const
{
    const win::Handle file(CreateFileW(win::WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return !file.Valid() && GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace platform
