// SPDX-License-Identifier: GPL-3.0-or-later
// What the system's own sources share beyond the services they declare.
#pragma once

#include "platform/OpenFiles.h"
#include "platform/Process.h"

namespace platform {

// Copies the rest of from into to by plain reads and writes, a mebibyte at a time.
bool CopyByReadingAndWriting(File& from, File& to);
// Whether the system can start a program with these options as they stand: every argument, the
// names of the variables set and taken out (a name holds no "=" either) and the values set.
bool PassesAsGiven(const LaunchOptions& options);

}  // namespace platform
