// SPDX-License-Identifier: GPL-3.0-or-later
// Folders watched through the system's own notification (inotify, ReadDirectoryChangesW): what
// became of the names in them, and whether a program may still be writing a file.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct FolderChange {
    enum class Kind {
        Written,    // bytes were written to it; more may follow
        Changed,    // it was left changed: closed after writing, its times or permissions set
        Appeared,   // a file or folder came under the name: made, or renamed to it
        Gone,       // what the name held is no longer there: deleted, or renamed away
        Lost,       // the system dropped changes: every watched folder is to be looked at again
    };
    Kind kind = Kind::Lost;
    std::string path;   // the name's full path; a watched folder's own, when it is gone itself
};

class FolderWatch {
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches the names in folder (an absolute path) and, with subtree, in every folder below
    // it, those made later included (links to folders are not followed); false when the system
    // will not watch it, or not every folder below it that may be read. A folder watched already
    // is watched as the wider of the two asks.
    bool Add(const std::string& folder, bool subtree);
    // The folders given to Add that are still watched: one that is deleted or renamed away is not.
    size_t Watched() const;
    // The changes that came since the last call, in their order, waiting at most timeoutMs for
    // the first (0: not at all). Empty when none came in time or the wait was interrupted.
    std::vector<FolderChange> Wait(int timeoutMs);
    // Whether a program may still be writing the file at path: where the system tells of closes
    // (Linux), one wrote it after this watch began and has not closed it since (as far as the
    // system told: after dropped changes, none is); elsewhere (Windows), a program holds it open
    // for writing now.
    bool BeingWritten(const std::string& path) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
