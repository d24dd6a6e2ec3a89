// SPDX-License-Identifier: GPL-3.0-or-later
// Listing a directory by pattern: the filter rule, the name masks, and the listing itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The filter rule of a listing: an entry marked hidden, system, volume or directory is admitted
// only when the caller asked for that bit; every other entry is admitted.
bool AdmittedByFilter(uint32_t entryAttributes, uint32_t wanted);
// The bits that keep an entry out of a listing that asked for wanted.
uint32_t ExcludedByFilter(uint32_t wanted);
// Wildcard match of a file name against a mask (* and ?), ignoring ASCII case; "*.*" and "*"
// match every name.
bool MatchesMask(const std::string& name, const std::string& mask);

class FindEntry;

// One listing of the entries of a directory whose names match a mask, in the order the file
// system keeps them. "." and ".." are never yielded. A symbolic link to a directory carries
// faDirectory | faSymLink and must not be entered; a link to a file is a file.
class FileFind {
public:
    // pattern: directory + delimiter + mask. wanted: the attribute bits asked for (filter rule).
    // directoriesOnly: a hint that the caller wants nothing but directories.
    FileFind(const std::string& pattern, uint32_t wanted, bool directoriesOnly = false);
    ~FileFind();
    FileFind(const FileFind&) = delete;
    FileFind& operator=(const FileFind&) = delete;

    bool IsOpen() const;
    // The next admitted entry, or nullptr at the end. The entry stays valid until the next call.
    const FindEntry* Next();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// An entry of a listing. Attributes and size are read from the file system on first use.
class FindEntry {
public:
    const std::string& Name() const { return name_; }
    bool IsDirectory() const;       // a real directory or a link to one
    bool IsSymLink() const;
    uint32_t Attributes() const;
    int64_t Size() const;
    uint64_t Volume() const;        // the file system the entry lives on
    bool IsExecutableFile() const;  // a regular file (or a link to one) the system would run

private:
    friend class FileFind;
    friend struct FileFind::Impl;
    const FileFind::Impl* owner_ = nullptr;
    std::string name_;
    mutable int typeHint_ = 0;
    mutable bool statted_ = false;
    mutable bool attributesRead_ = false;
    mutable uint32_t attributes_ = 0;
    mutable int64_t size_ = 0;
    mutable uint64_t volume_ = 0;
    mutable uint32_t mode_ = 0;
    mutable bool statFailed_ = false;
    void EnsureStat() const;
};

}  // namespace platform
