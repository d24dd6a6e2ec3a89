// SPDX-License-Identifier: GPL-3.0-or-later
// Private working folders under the system's temporary folder.
#pragma once

#include "platform/OpenFiles.h"

#include <string>
#include <vector>

namespace platform {

// A folder under the system's temporary folder that only this user may enter, with a unique name
// starting with prefix. It is held locked while the object lives and removed with everything in
// it when the object goes.
class WorkFolder {
public:
    explicit WorkFolder(const std::string& prefix);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool IsOpen() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }   // without a trailing delimiter
    // Removes everything in the folder but the entries named in keep (names in the folder,
    // without a path): what a started program left there goes before the next one works.
    void RemoveAllBut(const std::vector<std::string>& keep) const;
    // Removes the entry name (a file, or a folder with everything in it) from the folder.
    void RemoveEntry(const std::string& name) const;

private:
    std::string outer_;   // holds the lock and Path(); nothing started in Path() reaches the lock
    std::string path_;
    File lock_;
};
// Removes the folders with prefix that a killed program left: only this user's, and only those
// no running program holds locked.
void RemoveAbandonedWorkFolders(const std::string& prefix);
// The system's folder for temporary files, without a trailing delimiter, named so that
// Ghostscript can take it (printable ASCII without blanks or quotes; a short form where needed).
std::string TempDirectory();

}  // namespace platform
