// SPDX-License-Identifier: GPL-3.0-or-later
// Servers of this user's on Windows: none; every run starts its own Ghostscripts.
#include "platform/UserServer.h"

namespace platform {

std::string UserSocketPath(const std::string&)
{
    return {};
}

std::unique_ptr<LineChannel> ConnectToOwnServer(const std::string&)
{
    return nullptr;
}

File TakeLock(const std::string&)
{
    return File();
}

}  // namespace platform
