// SPDX-License-Identifier: GPL-3.0-or-later
// The user's own folders: where programs keep their configuration, and a folder made private.
#pragma once

#include <string>

namespace platform {

// The folder in which this user's programs keep their configuration, each in a folder of its own,
// without a trailing delimiter (a root keeps it); empty where the system has none and a program
// keeps its configuration beside itself.
std::string UserConfigFolder();
// True when dir lies in a folder the system keeps for installed programs, shared by every user,
// where no user's configuration belongs (Program Files on Windows). POSIX systems have no such
// folder of their own: there an install's folders are those it was built for.
bool IsInSystemProgramsFolder(const std::string& dir);
// True when this user may add and replace files in the folder dir. A read-only file system says
// no to every user.
bool CanWriteInFolder(const std::string& dir);
// Makes the folder path, whose parent must exist, so that only this user may enter it. True when
// path is a folder afterwards, made now or before (its access is then left as it is).
bool MakePrivateFolder(const std::string& path);

}  // namespace platform
