// SPDX-License-Identifier: GPL-3.0-or-later
// The recursive walk over a directory tree that the EPS search and the Ghostscript locator share:
// each directory's wanted files first, then its sub-directories, both in name order, with the stop
// request tested on entering a directory. What is wanted and what is entered are each walk's own rules.
#pragma once

#include "platform/Find.h"

#include <cstdint>
#include <string>

namespace search {

class DirWalk {
public:
    virtual ~DirWalk() = default;

    // Walks dir and, as the rules allow, the tree below it.
    void SearchDirectory(const std::string& dir);

protected:
    virtual bool Stopped() const = 0;
    // A directory is entered; dir is its text as shown (no trailing delimiter, a root keeps it).
    virtual void DirectoryEntered(const std::string& dir) = 0;
    virtual bool IsWantedFile(const platform::FindEntry& entry) const = 0;
    // A file of the directory being listed that is not wanted.
    virtual void FilePassedOver(const platform::FindEntry& entry) { (void)entry; }
    // A wanted file, by its full path. Returning false passes over the rest of the directory's files.
    virtual bool FileFound(const std::string& path) = 0;
    // Asked after a directory's files: whether its sub-directories are walked at all.
    virtual bool Descends() const { return true; }
    // Whether a sub-directory is entered; links to directories never get here.
    virtual bool EntersSubdirectory(const platform::FindEntry& entry) const = 0;

    // While a directory is being listed: its text, and the file system it lives on.
    const std::string& ListedDirectory() const { return listedDir_; }
    uint64_t ListedVolume() const { return listedVolume_; }

private:
    std::string listedDir_;
    uint64_t listedVolume_ = 0;
};

// The directory text of a path: without its trailing delimiter, except for a root.
std::string DirectoryText(const std::string& dir);

}  // namespace search
