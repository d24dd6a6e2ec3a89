// SPDX-License-Identifier: GPL-3.0-or-later
// Paths and files on Windows.
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/win32/WinApi.h"

#include <vector>

namespace platform {

namespace {

// The longest pause between two attempts at a rename that a passing open stopped; about a
// second in all.
constexpr DWORD kRetryPauseLimitMs = 512;

// Calls a W function that fills a buffer of a given size and returns the length it needs or
// wrote, until the buffer was large enough. Empty on failure.
template <class Call>
std::wstring FillBuffer(Call call)
{
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (int round = 0; round < 8; ++round) {
        const DWORD n = call(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return std::wstring(buffer.data(), n);
        buffer.resize(n + 1);
    }
    return {};
}

bool IsDriveOnly(const std::string& path)
{
    return path.size() == 2 && path[1] == ':' && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

// The information of the file a path leads to (links followed); false when there is none.
bool TargetInfo(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    const win::Handle file = win::OpenForInfo(path, true);
    return file.Valid() && GetFileInformationByHandle(file.Get(), &info) != 0;
}

// The attributes of what path leads to: a link's own attributes say nothing of its target's.
DWORD TargetAttributes(const std::string& path)
{
    if (path.empty() || win::IsDeviceName(path))
        return INVALID_FILE_ATTRIBUTES;
    const DWORD own = GetFileAttributesW(win::WidePath(path).c_str());
    if (own == INVALID_FILE_ATTRIBUTES || !(own & FILE_ATTRIBUTE_REPARSE_POINT))
        return own;
    BY_HANDLE_FILE_INFORMATION info;
    return TargetInfo(path, info) ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

}  // namespace

const char PathDelim = '\\';

bool IsPathDelimiter(char c)
{
    // The drive mark ends a path's directory part too ("C:fig.eps"); the system takes a slash.
    return c == '\\' || c == '/' || c == ':';
}

std::string CurrentDirectory()
{
    const std::wstring dir = FillBuffer([](wchar_t* b, DWORD n) { return GetCurrentDirectoryW(n, b); });
    return dir.empty() ? std::string("C:\\") : win::Utf8(dir);
}

std::string FullPathName(const std::string& path)
{
    if (path.empty())
        return {};
    // A bare drive is its root here: the program writes a drive's root as "C:" once its
    // delimiter is removed, and never means the drive's own current directory by it.
    const std::wstring wide = win::Wide(IsDriveOnly(path) ? path + "\\" : path);
    const std::wstring full =
        FillBuffer([&](wchar_t* b, DWORD n) { return GetFullPathNameW(wide.c_str(), n, b, nullptr); });
    return full.empty() ? path : win::Utf8(full);
}

namespace {

// The system's answer for path, asked as wide: a long path asked in its \\?\ form comes back
// in it, and the program's texts never have it.
std::string AsGiven(const std::string& path, const std::wstring& wide, const std::wstring& answer)
{
    if (wide.rfind(L"\\\\?\\", 0) == 0 && path.rfind("\\\\?\\", 0) != 0 && answer.rfind(L"\\\\?\\", 0) == 0)
        return win::Utf8(answer.substr(answer.rfind(L"\\\\?\\UNC\\", 0) == 0 ? 8 : 4));
    return win::Utf8(answer);
}

}  // namespace

std::string ShortPathName(const std::string& path)
{
    if (path.empty())
        return {};
    const std::wstring wide = win::WidePath(path);
    const std::wstring shortForm =
        FillBuffer([&](wchar_t* b, DWORD n) { return GetShortPathNameW(wide.c_str(), b, n); });
    if (shortForm.empty())
        return {};
    return AsGiven(path, wide, shortForm);
}

std::string LongPathName(const std::string& path)
{
    // A short name the system made has a tilde in it; a path without one is asked nothing.
    if (path.find('~') == std::string::npos)
        return path;
    const std::wstring wide = win::WidePath(path);
    const std::wstring longForm =
        FillBuffer([&](wchar_t* b, DWORD n) { return GetLongPathNameW(wide.c_str(), b, n); });
    return longForm.empty() ? path : AsGiven(path, wide, longForm);
}

int64_t FileSize(const std::string& path)
{
    if (path.empty() || win::IsDeviceName(path))
        return -1;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(win::WidePath(path).c_str(), GetFileExInfoStandard, &data))
        return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!TargetInfo(path, info))
            return -1;
        data.dwFileAttributes = info.dwFileAttributes;
        data.nFileSizeHigh = info.nFileSizeHigh;
        data.nFileSizeLow = info.nFileSizeLow;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return 0;
    return static_cast<int64_t>((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

int64_t ModificationTime(const std::string& path)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (path.empty() || win::IsDeviceName(path) || !TargetInfo(path, info))
        return -1;
    // FILETIME counts 100 ns steps from 1601; 1970 is this many of them later.
    constexpr int64_t kUnixEpoch = 116444736000000000LL;
    const int64_t ticks = static_cast<int64_t>((uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                               info.ftLastWriteTime.dwLowDateTime);
    return (ticks - kUnixEpoch) * 100;
}

bool FileExists(const std::string& path)
{
    const DWORD attributes = TargetAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsRegularFile(const std::string& path)
{
    // Devices are never regular files, and TargetAttributes does not report them.
    return FileExists(path);
}

bool DirectoryExists(const std::string& path)
{
    const DWORD attributes = TargetAttributes(IsDriveOnly(path) ? path + "\\" : path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::string& path)
{
    return !path.empty() && GetFileAttributesW(win::WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DeleteFile(const std::string& path)
{
    if (path.empty() || win::IsDeviceName(path))
        return false;
    const std::wstring wide = win::WidePath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    return DeleteFileW(wide.c_str()) != 0;
}

bool CreateFileExclusive(const std::string& path)
{
    if (path.empty() || win::IsDeviceName(path))
        return false;
    const win::Handle file(CreateFileW(win::WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file.Valid();
}

bool RenameReplacing(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty())
        return false;
    const std::wstring source = win::WidePath(from), target = win::WidePath(to);
    // A file that another program has open for a moment (another run looking at it, a virus
    // scanner, the indexer) cannot be replaced that moment: the attempt is made again, briefly.
    for (DWORD pause = 1; pause <= kRetryPauseLimitMs; pause *= 2) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        const DWORD existing = GetFileAttributesW(target.c_str());
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                          (error == ERROR_ACCESS_DENIED && existing != INVALID_FILE_ATTRIBUTES &&
                           !(existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)));
        if (!held)
            return false;
        Sleep(pause);
    }
    return false;
}

std::string ExecutablePath()
{
    const std::wstring path = FillBuffer([](wchar_t* b, DWORD n) {
        const DWORD got = GetModuleFileNameW(nullptr, b, n);
        return got == n ? n + 1 : got;   // a cut path fills the buffer exactly
    });
    return win::Utf8(path);
}

std::string FileIdentityKey(const std::string& path)
{
    // Names differ by letter case only on the screen here; the separators are one too.
    std::wstring key = win::Wide(path);
    if (!key.empty())
        CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    for (wchar_t& c : key) {
        if (c == L'/')
            c = L'\\';
    }
    return win::Utf8(key);
}

}  // namespace platform
