// SPDX-License-Identifier: GPL-3.0-or-later
// What the Windows sources ask about an entry before they act on it: a handle for its metadata,
// whether it is a device or a link.
#include "platform/Names.h"
#include "platform/win32/WinApi.h"

#include <aclapi.h>
#include <sddl.h>

namespace platform::win {

namespace {

// The name part of a path, without what follows its first dot and without trailing blanks and
// colons, which the system drops when it looks for a device.
std::string DeviceStem(const std::string& path)
{
    std::string stem = ExtractFileName(path);
    const size_t dot = stem.find('.');
    if (dot != std::string::npos)
        stem.resize(dot);
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == ':'))
        stem.pop_back();
    return LowerAscii(stem);
}

std::wstring SidText(PSID sid)
{
    wchar_t* text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text))
        return {};
    std::wstring result = text;
    LocalFree(text);
    return result;
}

}  // namespace

Handle OpenForInfo(const std::string& path, bool followLinks, DWORD access)
{
    if (path.empty() || IsDeviceName(path))
        return Handle();
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return Handle(CreateFileW(WidePath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, flags, nullptr));
}

bool IsDeviceName(const std::string& path)
{
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0)
        return true;
    if (path.rfind("\\\\?\\", 0) == 0) {
        const std::string rest = path.substr(4);
        const bool drive = rest.size() >= 2 && rest[1] == ':';
        return !drive && LowerAscii(rest.substr(0, 4)) != "unc\\";
    }
    const std::string stem = DeviceStem(path);
    for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"}) {
        if (stem == device)
            return true;
    }
    return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) && stem[3] >= '0' &&
           stem[3] <= '9';
}

bool IsLinkEntry(DWORD attributes, DWORD reparseTag)
{
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // A tag that cannot be read is taken for a link: the safe side.
    return reparseTag == 0 || reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT ||
           IsReparseTagNameSurrogate(reparseTag);
}

DWORD ReparseTagOf(const std::string& path)
{
    // A listing of the one name is the plainest way to its tag; roots and wildcards give none.
    if (path.empty() || path.find_first_of("*?") != std::string::npos || IsPathDelimiter(path.back()))
        return 0;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileExW(WidePath(path).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(find);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
}

std::wstring CurrentUserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const Handle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    return SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

std::wstring OwnerSidOf(const std::string& path)
{
    const Handle entry = OpenForInfo(path, false, READ_CONTROL);
    if (!entry.Valid())
        return {};
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(entry.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return {};
    std::wstring text = SidText(owner);
    LocalFree(descriptor);
    return text;
}

}  // namespace platform::win
