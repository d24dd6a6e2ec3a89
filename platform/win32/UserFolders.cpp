// SPDX-License-Identifier: GPL-3.0-or-later
// The user's folders on Windows: a program keeps its configuration beside itself there, and
// whether a folder takes new files is found out by making one.
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/UserFolders.h"
#include "platform/win32/WinApi.h"

namespace platform {

std::string UserConfigFolder()
{
    return {};
}

bool CanWriteInFolder(const std::string& dir)
{
    if (!DirectoryExists(dir))
        return false;
    // Access lists and read-only media are told apart best by trying: a file that is gone again
    // as soon as it is closed.
    const std::string probe = IncludeTrailingPathDelimiter(dir) + ".vellora-" + RandomName(12);
    const HANDLE h = CreateFileW(win::WidePath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

}  // namespace platform
