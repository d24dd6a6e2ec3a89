// SPDX-License-Identifier: GPL-3.0-or-later
// Files saved in place on Windows: the access a new file takes over from the old one, and the
// links a save may follow.
#include "platform/Attributes.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/SavedFiles.h"
#include "platform/win32/WinApi.h"

#include <aclapi.h>

namespace platform {

namespace {

// The path a handle's file is known by, without the \\?\ form the system gives it in.
std::string FinalPathOf(HANDLE file)
{
    wchar_t buffer[32768];
    const DWORD n = GetFinalPathNameByHandleW(file, buffer, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= 32768)
        return {};
    std::wstring path(buffer, n);
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        path = L"\\\\" + path.substr(8);
    else if (path.rfind(L"\\\\?\\", 0) == 0)
        path = path.substr(4);
    return win::Utf8(path);
}

// Gives file the access list of the file at other: its own entries, and whether it takes over
// the folder's. Failures are passed over.
void TakeAccessList(HANDLE file, const std::string& other)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(win::WidePath(other).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED)
                                                                       ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                       : UNPROTECTED_DACL_SECURITY_INFORMATION);
    SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
}

}  // namespace

bool File::TakeAccessOf(const std::string& other)
{
    if (!IsOpen())
        return false;
    const uint32_t attributes = GetFileAttributes(other);
    if (attributes == faInvalid || (attributes & faDirectory))
        return true;   // nothing to take
    TakeAccessList(reinterpret_cast<HANDLE>(handle_), other);
    return SetAttributes(attributes, ExtractFileName(other));
}

bool UnderOwnControl(const std::string& path)
{
    // A user's folders are guarded by their access lists, which no other user's file or link
    // can get around; what the access lists allow is the system's to decide.
    return !path.empty();
}

SaveTarget ResolveSaveTarget(const std::string& path, std::string& target)
{
    target = path;
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(win::WidePath(path).c_str());
    if (!win::IsLinkEntry(attributes, win::ReparseTagOf(path)))
        return SaveTarget::Plain;
    // A link or junction is followed only when this user made it and owns the file it ends at:
    // any user may make a junction in a folder he can write to, so a link of another's could
    // have been planted. A link that leads nowhere, or round in a loop, does not open.
    const win::Handle end = win::OpenForInfo(path, true);
    const std::string final = end.Valid() ? FinalPathOf(end.Get()) : std::string();
    const std::wstring me = win::CurrentUserSid();
    if (final.empty() || me.empty() || win::OwnerSidOf(path) != me || win::OwnerSidOf(final) != me)
        return SaveTarget::Refused;
    target = final;
    return SaveTarget::ThroughLink;
}

}  // namespace platform
