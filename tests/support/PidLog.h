// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in Ghostscript that notes its process number as it starts and again as it is done, and
// what such notes tell: how many Ghostscripts ran, and the most of them at once.
#pragma once

#include "tests/support/TempDir.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

namespace testutil {

// The steps of a Ghostscript that takes a second before it converts, noting itself in log.
inline std::string SlowNotedGsSteps(const std::string& log)
{
    return "note-pid " + log + "\nsleep 1\nnote-pid " + log + "\nrun-gs\n";
}

struct PidLog {
    size_t processes = 0;
    int mostAtOnce = 0;
};

// What the notes in the file at log tell.
inline PidLog ReadPidLog(const std::string& log)
{
    std::istringstream in(ReadFile(log));
    std::map<int, int> seen;
    PidLog result;
    int running = 0;
    for (int pid; in >> pid;) {
        running += ++seen[pid] == 1 ? 1 : -1;
        result.mostAtOnce = std::max(result.mostAtOnce, running);
    }
    result.processes = seen.size();
    return result;
}

}  // namespace testutil
