// SPDX-License-Identifier: GPL-3.0-or-later
// Files held open, and what makes a file itself whatever names lead to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// What makes a file itself, whatever names lead to it.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool valid = false;
    bool operator==(const FileIdentity& other) const
    {
        return valid && other.valid && volume == other.volume && index == other.index;
    }
};

// How a name stands in its folder, looked at without following a final link.
enum class EntryKind { None, RegularFile, Directory, Link, Other };
EntryKind KindOf(const std::string& path);
// The identity of the file a path leads to (following links); invalid when there is none.
FileIdentity IdentityOf(const std::string& path);
// The identity of the entry itself (a final link is not followed).
FileIdentity IdentityOfEntry(const std::string& path);

// An open file, closed when the object goes. Files are never inherited by started programs.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return handle_ != kNoHandle; }
    // Up to count bytes from the current position; 0 at the end, -1 on an error.
    int64_t Read(void* into, size_t count);
    // count bytes from the current position, fewer only where the file ends; -1 on an error.
    int64_t ReadFull(void* into, size_t count);
    // Every byte or false.
    bool Write(const void* bytes, size_t count);
    bool Seek(int64_t offset);
    int64_t Size() const;                 // -1 when it cannot be read
    FileIdentity Identity() const;
    // Gives the open file these attribute bits, as SetFileAttributes does by name. name: the
    // file's name in its folder, now or once linked in (some systems read an attribute from it).
    bool SetAttributes(uint32_t attributes, const std::string& name);
    // Gives the open file the permission bits and stored attributes of the file at other; what
    // cannot be copied is passed over. True also when there is no such file.
    bool TakeAccessOf(const std::string& other);
    bool Flush();                         // everything written is on the disk
    bool Close();                         // false when the system reported an error

    static constexpr intptr_t kNoHandle = -1;
    explicit File(intptr_t handle) : handle_(handle) {}
    intptr_t Handle() const { return handle_; }

private:
    intptr_t handle_ = kNoHandle;
};

// Opens an existing file for reading only if it is a regular file (links followed). A pipe or a
// device is refused without waiting on it and never becomes the program's terminal.
File OpenRegularFile(const std::string& path);
// Creates a new file for writing under a name nobody holds, never through a link.
File CreateNewFile(const std::string& path);
// A file without a name in folder dir, for writing; it gets one by LinkNewFile. Not open where
// the file system has no such files.
File CreateUnnamedFile(const std::string& dir);
// Gives a file from CreateUnnamedFile the name path, which must be free.
bool LinkNewFile(File& file, const std::string& path);
// Copies the whole of from (from its start) to the end of to.
bool CopyFileContents(File& from, File& to);
// Deletes path only when it is this very file; never follows a link.
bool DeleteFileIfSame(const std::string& path, const FileIdentity& identity);
// How many files this program may hold open at once, the limit raised first as far as the system
// lets it (on POSIX its soft limit up to its hard one), at most kMostOpenFiles.
size_t RaiseOpenFileLimit();
constexpr size_t kMostOpenFiles = 65536;
// The system's text for the last failed call of this thread's ("No space left on device"), read
// right after the call that failed.
std::string LastErrorText();
// The system's text for a file that may not be written ("Permission denied").
std::string AccessDeniedText();

}  // namespace platform
