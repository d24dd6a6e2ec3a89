// SPDX-License-Identifier: GPL-3.0-or-later
// Files and folders by name: whether they are there, what they are, their long and full names, and the one-step replace.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

std::string ShortPathName(const std::string& path);     // empty when the path does not exist
// The path with each short (8.3) name in it made the long name it stands for, where the system
// has short names and the file exists; otherwise the path as it is.
std::string LongPathName(const std::string& path);
std::string FullPathName(const std::string& path);      // absolute against the current directory
std::string CurrentDirectory();
int64_t FileSize(const std::string& path);              // -1 when nothing matches
bool FileExists(const std::string& path);               // a file, not a directory
bool IsRegularFile(const std::string& path);            // a plain file: no directory, pipe or device
bool DirectoryExists(const std::string& path);
bool PathExists(const std::string& path);               // anything, a dangling link included
bool DeleteFile(const std::string& path);
// Creates an empty file under a name no other file holds; false when the name is taken.
bool CreateFileExclusive(const std::string& path);
// Renames from over to in one step: to is always either the old or the new file.
bool RenameReplacing(const std::string& from, const std::string& to);
std::string ExecutablePath();                           // the running program file
// When the file or folder at path was last written, in nanoseconds since 1970 (links followed);
// -1 when there is none.
int64_t ModificationTime(const std::string& path);
// The form of a path under which two paths name the same file: the path itself where names are
// case-sensitive, folded to one letter case where the system ignores case.
std::string FileIdentityKey(const std::string& path);

}  // namespace platform
