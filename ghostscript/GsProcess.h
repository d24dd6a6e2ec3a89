// SPDX-License-Identifier: GPL-3.0-or-later
// Starting Ghostscript and waiting for it: the probes that tell whether it starts at all, and the
// run of one program to its end.
#pragma once

#include "platform/Process.h"

#include <functional>
#include <string>

// Runs a program hidden and waits for it; its exit code, or -1 when it cannot start. Once stop
// says yes (it is asked while the program runs), the program is ended.
int RunAndWait(const platform::LaunchOptions& launch, const std::function<bool()>& stop = {});
// True when Ghostscript starts by its bare name.
bool ProbeGsOnPath();
// True when the executable at path starts.
bool ProbeGsExecutable(const std::string& path);
