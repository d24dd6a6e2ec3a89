// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's drives and the file systems paths live on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class DriveType { Unknown, NoRootDir, Removable, Fixed, Remote, CdRom, RamDisk };
// Roots of the machine's drives in order (on Linux: mount points of real file systems).
std::vector<std::string> Drives();
// Of those, the ones on local fixed disks.
std::vector<std::string> FixedDrives();
DriveType GetDriveType(const std::string& root);
// How a list of drives names the drive at root: where drives have letters, its letter alone in
// lower case (c for C:\); elsewhere its root.
std::string DriveCaption(const std::string& root);
// The drive a path lies on (its root), or empty.
std::string DriveOf(const std::string& path);
// The file system a path lives on, as FindEntry::Volume names it; 0 when it cannot be read.
uint64_t VolumeOf(const std::string& path);
// Whether a folder is where one of the system's own pseudo file systems is mounted (process and
// device tables and the like, which the drive list leaves out too).
bool IsPseudoFileSystem(const std::string& dir);

}  // namespace platform
