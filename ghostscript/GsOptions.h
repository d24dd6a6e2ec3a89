// SPDX-License-Identifier: GPL-3.0-or-later
// Which Ghostscript options the program refuses to pass on: those that switch Ghostscript's safe
// mode off, widen what it lets a figure read or write, bring in options from a file, name a file
// for it to run, make it write or run something outside the program's folder, or that the system
// would not pass on as they stand (a NUL byte).
#pragma once

#include <string>

// The first word of the parameters that must not reach Ghostscript, as Ghostscript would receive
// it (the text is split into words as the command line is); empty when every word may.
std::string RefusedGsOption(const std::string& parameters);

// The message that names a refused word and says what it would do.
std::string RefusedGsOptionText(const std::string& word);

// Whether the Ghostscript program word cannot reach the system as it stands (a NUL byte).
bool RefusedGsProgram(const std::string& program);
// The message that names such a program word.
std::string RefusedGsProgramText(const std::string& program);
