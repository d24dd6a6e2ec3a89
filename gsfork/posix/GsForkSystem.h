// SPDX-License-Identifier: GPL-3.0-or-later
// What the helper's system files share: a forked child as its servers start it, and the writes
// they all make.
#pragma once

#include "gsfork/GsFork.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace gsfork {

// In a child forked by parent: converts the figure, or measures its ink when that is what it asks
// for, then ends the process with its exit code.
[[noreturn]] void ConvertInChild(Interpreter& gs, const Figure& figure, const Limits& limits, pid_t parent);

// In a child made ready for its figure: measures the figure's ink (InkProgram.h); the child's
// exit code.
int MeasureInk(Interpreter& gs, const Figure& figure);

// Writes all of text, however the system splits it; false when it could not.
bool WriteAll(int fd, const std::string& text);

}  // namespace gsfork
