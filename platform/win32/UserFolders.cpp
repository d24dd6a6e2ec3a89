// SPDX-License-Identifier: GPL-3.0-or-later
// The user's folders on Windows: each user's programs keep their settings in the user's roaming
// application data folder (%APPDATA%), installed programs live under Program Files, and whether a
// folder takes new files is found out by making one.
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/UserFolders.h"
#include "platform/win32/WinApi.h"

#include <knownfolders.h>
#include <shlobj.h>

namespace platform {

namespace {

// A folder the system knows by its identifier, without a trailing delimiter; empty when it has
// none (Program Files (x86) on a system without 32-bit programs).
std::string KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        folder = ExcludeTrailingPathDelimiter(win::Utf8(path));
    CoTaskMemFree(path);
    return folder;
}

}  // namespace

std::string UserConfigFolder()
{
    return KnownFolder(FOLDERID_RoamingAppData);
}

bool IsInSystemProgramsFolder(const std::string& dir)
{
    // Compared as the system compares names: long names, letter case folded.
    const std::string path = FileIdentityKey(IncludeTrailingPathDelimiter(LongPathName(FullPathName(dir))));
    for (const KNOWNFOLDERID* id : {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86}) {
        const std::string folder = KnownFolder(*id);
        if (folder.empty())
            continue;
        const std::string key = FileIdentityKey(IncludeTrailingPathDelimiter(LongPathName(folder)));
        if (path.compare(0, key.size(), key) == 0)
            return true;
    }
    return false;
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
