// SPDX-License-Identifier: GPL-3.0-or-later
// Path names as text: the separators, the parts of a path, letter case, the folders' name order, and names nobody can guess.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

extern const char PathDelim;             // the separator of path components
bool IsPathDelimiter(char c);            // also the drive separator where the system has one

// The ASCII letters A to Z made small, every other byte kept: how names, keys and keywords are
// compared wherever letter case does not count.
char LowerAscii(char c);
std::string LowerAscii(std::string text);

std::string ExtractFileName(const std::string& path);   // behind the last delimiter
std::string ExtractFilePath(const std::string& path);   // up to and including the last delimiter
// The directory part without its trailing delimiter, except for a root, which keeps it.
std::string ExtractFileDir(const std::string& path);
// Replaces everything from the last "." behind the last delimiter by ext; appends ext otherwise.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& path);
// A directory text without its trailing delimiter. A root that would be nothing without it keeps
// it (/ or \); a drive's root gives its drive (C:\ becomes C:).
std::string ExcludeTrailingPathDelimiter(const std::string& path);

// The order in which folders list their names on the designed system: ASCII letters folded to
// one case, then byte by byte (so "fig10" before "fig2"); names equal so far by their raw bytes.
bool NameOrderLess(const std::string& a, const std::string& b);

// A random text of count letters and digits, for names nobody can guess.
std::string RandomName(size_t count);

}  // namespace platform
