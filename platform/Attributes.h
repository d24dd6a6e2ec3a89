// SPDX-License-Identifier: GPL-3.0-or-later
// A file's attribute bits, with the Windows bit values, read and set by name.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

constexpr uint32_t faReadOnly = 0x0001;
constexpr uint32_t faHidden = 0x0002;
constexpr uint32_t faSysFile = 0x0004;
constexpr uint32_t faVolumeID = 0x0008;
constexpr uint32_t faDirectory = 0x0010;
constexpr uint32_t faArchive = 0x0020;
constexpr uint32_t faNormal = 0x0080;
constexpr uint32_t faTemporary = 0x0100;
constexpr uint32_t faSymLink = 0x0400;  // a reparse point: never entered as a directory
constexpr uint32_t faCompressed = 0x0800;
constexpr uint32_t faOffline = 0x1000;
constexpr uint32_t faNotContentIndexed = 0x2000;
constexpr uint32_t faEncrypted = 0x4000;
constexpr uint32_t faAnyFile = faReadOnly | faHidden | faSysFile | faVolumeID | faDirectory | faArchive;
constexpr uint32_t faInvalid = 0xFFFFFFFFu;

// The attribute bits of a file or directory; faInvalid when it cannot be read.
uint32_t GetFileAttributes(const std::string& path);
// Gives a file these attribute bits (faNormal alone clears them all). False on failure.
bool SetFileAttributes(const std::string& path, uint32_t attributes);
// True when the file must not be overwritten: it is read-only, or marked so by the system's
// other means (a read-only mark a Windows tool stored, where attributes are emulated).
bool IsWriteProtected(const std::string& path);

}  // namespace platform
