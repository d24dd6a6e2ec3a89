// SPDX-License-Identifier: GPL-3.0-or-later
// The user's own folders on POSIX: the home folder and the configuration folder of the XDG base
// directory rules, and folders only this user may enter.
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/UserFolders.h"
#include "platform/posix/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

bool IsAbsolute(const char* path)
{
    return path && path[0] == '/';
}

}  // namespace

std::string HomeDirectory()
{
    if (const char* home = std::getenv("HOME"); IsAbsolute(home))
        return ExcludeTrailingPathDelimiter(home);
    const passwd* user = getpwuid(getuid());
    return user && IsAbsolute(user->pw_dir) ? ExcludeTrailingPathDelimiter(user->pw_dir) : std::string();
}

std::string UserConfigFolder()
{
    // The rules say a relative value is to be ignored, as an empty one is.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); IsAbsolute(config))
        return ExcludeTrailingPathDelimiter(config);
    const std::string home = HomeDirectory();
    return home.empty() ? std::string() : IncludeTrailingPathDelimiter(home) + ".config";
}

bool IsInSystemProgramsFolder(const std::string&)
{
    return false;
}

bool CanWriteInFolder(const std::string& dir)
{
    // access() also answers for root, who passes every permission bit but not a read-only mount.
    return DirectoryExists(dir) && access(dir.c_str(), W_OK | X_OK) == 0;
}

bool MakePrivateFolder(const std::string& path)
{
    if (path.empty())
        return false;
    return mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && DirectoryExists(path));
}

}  // namespace platform
