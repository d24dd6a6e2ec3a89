// SPDX-License-Identifier: GPL-3.0-or-later
// Servers that this user's programs leave running for later ones: where their sockets live, a
// connection to one of this user's own, and the lock that makes one the only one.
#pragma once

#include "platform/OpenFiles.h"
#include "platform/Process.h"

#include <memory>
#include <string>

namespace platform {

// The path of a socket named name in this user's own folder for them ($XDG_RUNTIME_DIR/vellora on
// Linux, else a folder of the user's under the temporary folder), the folder made when missing;
// empty where there is no folder that only this user may enter, where the path is too long for a
// socket, and on systems without such sockets.
std::string UserSocketPath(const std::string& name);
// A connection to the server listening at socketPath when that server runs as this user; null
// when there is none, it is another user's, or it takes no connection now.
std::unique_ptr<LineChannel> ConnectToOwnServer(const std::string& socketPath);
// The lock file at path (made when missing) taken by this program: an open file that holds the
// lock as long as it, or a program it is handed to, keeps it open; not open when another holds it.
File TakeLock(const std::string& path);

}  // namespace platform
