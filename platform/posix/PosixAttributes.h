// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the POSIX listing and attribute code: attributes from a mode and a name.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

uint32_t DefaultStoredBits(const std::string& name, bool isRegularFile);
uint32_t ComposeAttributes(uint32_t mode, const std::string& name, bool hasStored, uint32_t stored);
// Reads the stored bits of path (if any) and composes them with mode and name.
uint32_t ReadAttributes(const std::string& path, const std::string& name, uint32_t mode);
// Gives the open file fd the stored bits of path, if it has any; failures are silent.
void CopyStoredAttributes(const std::string& path, int fd);

}  // namespace platform
