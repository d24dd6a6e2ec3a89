// SPDX-License-Identifier: GPL-3.0-or-later
// Where a file saved in place belongs, and whether another user controls the way to it.
#pragma once

#include <string>

namespace platform {

enum class SaveTarget { Plain, ThroughLink, Refused };
// Where a file saved under path belongs. A path that is no symbolic link is the place itself.
// A link is followed only when no other user could have planted it: every link on the way
// belongs to the owner of the file it ends at and lies in a folder that only its owner can
// write to. A link that leads nowhere (or round in a loop) is refused too.
SaveTarget ResolveSaveTarget(const std::string& path, std::string& target);
// True when no other user controls the way to path or what it leads to, so that a file there
// may be read and written as this user's own: every folder, link and file on the way, from the
// root on, belongs to this user or to the system (root); each link passes the save's rule for
// links; and a folder that others may write to holds it only under the sticky bit, which keeps
// them from swapping an entry that is not theirs. A missing part (made by this user later)
// counts as this user's.
bool UnderOwnControl(const std::string& path);

}  // namespace platform
