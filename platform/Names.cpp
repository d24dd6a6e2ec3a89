// SPDX-License-Identifier: GPL-3.0-or-later
// File-name helpers, written once on top of the system's delimiters.
#include "platform/Names.h"

#include <algorithm>

namespace platform {

namespace {

size_t LastDelimiter(const std::string& path)
{
    for (size_t i = path.size(); i > 0; --i) {
        if (IsPathDelimiter(path[i - 1]))
            return i - 1;
    }
    return std::string::npos;
}

// A separator of path components: the system's own, or the slash every system takes.
bool IsSeparator(char c)
{
    return c == PathDelim || c == '/';
}

// Whether dir, which ends in a separator, loses it as a directory text: not when the separator
// is all there is or follows another one (a root), nor, where keepAfterDriveMark, when it
// follows a drive mark (C:\ names the root, C: the drive).
bool DropsTrailingSeparator(const std::string& dir, bool keepAfterDriveMark)
{
    const size_t n = dir.size();
    if (n == 1 || IsSeparator(dir[n - 2]))
        return false;
    return !(keepAfterDriveMark && IsPathDelimiter(dir[n - 2]));
}

}  // namespace

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        c = LowerAscii(c);
    return text;
}

bool NameOrderLess(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(LowerAscii(a[i]));
        const auto y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

std::string ExtractFileName(const std::string& path)
{
    const size_t d = LastDelimiter(path);
    return d == std::string::npos ? path : path.substr(d + 1);
}

std::string ExtractFilePath(const std::string& path)
{
    const size_t d = LastDelimiter(path);
    return d == std::string::npos ? std::string() : path.substr(0, d + 1);
}

std::string ExtractFileDir(const std::string& path)
{
    const std::string dir = ExtractFilePath(path);
    if (dir.empty() || !IsSeparator(dir.back()) || !DropsTrailingSeparator(dir, true))
        return dir;
    return dir.substr(0, dir.size() - 1);
}

std::string ExcludeTrailingPathDelimiter(const std::string& path)
{
    if (path.empty() || !IsSeparator(path.back()) || !DropsTrailingSeparator(path, false))
        return path;
    return path.substr(0, path.size() - 1);
}

std::string IncludeTrailingPathDelimiter(const std::string& path)
{
    if (!path.empty() && IsSeparator(path.back()))
        return path;
    return path + PathDelim;
}

std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    const size_t d = LastDelimiter(path);
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (d != std::string::npos && dot < d))
        return path + ext;
    return path.substr(0, dot) + ext;
}

}  // namespace platform
