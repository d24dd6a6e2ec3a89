// SPDX-License-Identifier: GPL-3.0-or-later
// Small files read whole on Windows: only a regular file on a disk is ever read.
#include "platform/Files.h"
#include "platform/OpenFiles.h"
#include "platform/WholeFiles.h"
#include "platform/win32/WinApi.h"

namespace platform {

ReadOutcome ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error)
{
    bytes.clear();
    error.clear();
    // A device is refused by its name, before anything opens it.
    if (path.empty())
        return ReadOutcome::CannotOpen;
    if (win::IsDeviceName(path))
        return ReadOutcome::NotRegular;
    if (DirectoryExists(path))
        return ReadOutcome::NotRegular;
    const HANDLE h = CreateFileW(win::WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return ReadOutcome::CannotOpen;
    File file(reinterpret_cast<intptr_t>(h));
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ReadOutcome::NotRegular;
    if (static_cast<uint64_t>(file.Size()) > maxBytes)
        return ReadOutcome::TooLarge;
    // Never more than one byte beyond the limit: a file that grew after the check is refused.
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(file.Handle()), buffer, sizeof buffer, &got, nullptr)) {
            error = win::ErrorText(GetLastError());
            bytes.clear();
            return ReadOutcome::Failed;
        }
        if (got == 0)
            return ReadOutcome::Read;
        if (bytes.size() + got > maxBytes) {
            bytes.clear();
            return ReadOutcome::TooLarge;
        }
        bytes.append(buffer, got);
    }
}

}  // namespace platform
