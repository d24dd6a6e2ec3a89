// SPDX-License-Identifier: GPL-3.0-or-later
// File attributes on Windows: the system's own bits, which the platform's constants copy.
#include "platform/Attributes.h"
#include "platform/OpenFiles.h"
#include "platform/win32/WinApi.h"

namespace platform {

namespace {

// What SetFileAttributes may change; the others (directory, reparse point, compressed,
// encrypted) are the file system's to say.
constexpr uint32_t kSettableBits = faReadOnly | faHidden | faSysFile | faArchive | faNormal | faTemporary | faOffline |
                                   faNotContentIndexed;

DWORD SettableBits(uint32_t attributes)
{
    const uint32_t bits = attributes & kSettableBits & ~faNormal;
    return bits == 0 ? FILE_ATTRIBUTE_NORMAL : bits;
}

}  // namespace

uint32_t GetFileAttributes(const std::string& path)
{
    if (path.empty())
        return faInvalid;
    const DWORD attributes = GetFileAttributesW(win::WidePath(path).c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? faInvalid : attributes;
}

bool SetFileAttributes(const std::string& path, uint32_t attributes)
{
    if (path.empty() || attributes == faInvalid)
        return false;
    return SetFileAttributesW(win::WidePath(path).c_str(), SettableBits(attributes)) != 0;
}

bool IsWriteProtected(const std::string& path)
{
    const uint32_t attributes = GetFileAttributes(path);
    return attributes != faInvalid && (attributes & faReadOnly) != 0;
}

bool File::SetAttributes(uint32_t attributes, const std::string& /*name: Windows keeps hidden as a bit*/)
{
    if (!IsOpen() || attributes == faInvalid)
        return false;
    FILE_BASIC_INFO info{};   // times of zero stay as they are
    info.FileAttributes = SettableBits(attributes);
    return SetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), FileBasicInfo, &info, sizeof info) != 0;
}

}  // namespace platform
