// SPDX-License-Identifier: GPL-3.0-or-later
// Drives on Windows: the drive letters the system reports, and their types.
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/win32/WinApi.h"

#include <vector>

namespace platform {

std::vector<std::string> Drives()
{
    std::vector<std::string> roots;
    std::vector<wchar_t> buffer(512);
    DWORD n = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n > buffer.size()) {
        buffer.resize(n + 1);
        n = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    // "A:\", NUL, "C:\", NUL, ..., NUL: in letter order already.
    for (const wchar_t* p = buffer.data(); n > 0 && p < buffer.data() + n && *p; p += wcslen(p) + 1)
        roots.push_back(win::Utf8(p));
    return roots;
}

std::vector<std::string> FixedDrives()
{
    std::vector<std::string> fixed;
    for (const std::string& root : Drives()) {
        if (GetDriveType(root) == DriveType::Fixed)
            fixed.push_back(root);
    }
    return fixed;
}

std::string DriveCaption(const std::string& root)
{
    const bool letterRoot = (root.size() == 2 || (root.size() == 3 && IsPathDelimiter(root[2]))) && root[1] == ':';
    return letterRoot ? LowerAscii(root.substr(0, 1)) : root;
}

DriveType GetDriveType(const std::string& root)
{
    // The system's values are the enumeration's, in its order.
    const UINT type = GetDriveTypeW(win::Wide(IncludeTrailingPathDelimiter(root)).c_str());
    return type <= DRIVE_RAMDISK ? static_cast<DriveType>(type) : DriveType::Unknown;
}

std::string DriveOf(const std::string& path)
{
    const std::string full = FullPathName(path);
    if (full.size() >= 2 && full[1] == ':') {
        const std::string letter = LowerAscii(full.substr(0, 1));
        for (const std::string& root : Drives()) {
            if (LowerAscii(root.substr(0, 1)) == letter)
                return root;
        }
        return {};
    }
    // \\server\share\ is the root of a path on the network.
    if (full.rfind("\\\\", 0) == 0) {
        const size_t server = full.find('\\', 2);
        const size_t share = server == std::string::npos ? server : full.find('\\', server + 1);
        if (server != std::string::npos && server > 2)
            return share == std::string::npos ? full + "\\" : full.substr(0, share + 1);
    }
    return {};
}

uint64_t VolumeOf(const std::string& path)
{
    const win::Handle entry = win::OpenForInfo(path, true);
    BY_HANDLE_FILE_INFORMATION info;
    if (!entry.Valid() || !GetFileInformationByHandle(entry.Get(), &info))
        return 0;
    return info.dwVolumeSerialNumber;
}

bool IsPseudoFileSystem(const std::string& /*dir*/)
{
    return false;   // the system's tables are no folders here
}

}  // namespace platform
