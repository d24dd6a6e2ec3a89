// File-name helpers, written once on top of the system's delimiters.
#include "platform/Platform.h"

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

bool IsRoot(const std::string& dirWithDelimiter)
{
    // A root is a delimiter standing first or right behind another delimiter or a drive mark.
    const size_t n = dirWithDelimiter.size();
    return n == 1 || (n >= 2 && IsPathDelimiter(dirWithDelimiter[n - 2]));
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
    return ExcludeTrailingPathDelimiter(ExtractFilePath(path));
}

std::string ExcludeTrailingPathDelimiter(const std::string& path)
{
    if (path.empty() || path.back() != PathDelim || IsRoot(path))
        return path;
    return path.substr(0, path.size() - 1);
}

std::string IncludeTrailingPathDelimiter(const std::string& path)
{
    if (!path.empty() && path.back() == PathDelim)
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
