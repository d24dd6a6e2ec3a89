// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the POSIX drive and user-folder code: the user's home folder.
#pragma once

#include <string>

namespace platform {

// The user's home folder without a trailing delimiter: $HOME when it is an absolute path, else
// the user's entry in the password database; empty when neither names one.
std::string HomeDirectory();

}  // namespace platform
