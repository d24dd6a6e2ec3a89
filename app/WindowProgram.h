// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program that shows the windows is, apart from the program that answers the command
// line (which loads no window library): beside it, or where an install puts it; and, seen from
// the windows' program, the folder of the program it belongs to.
#pragma once

#include <string>

// The windows' program for this program; empty when neither place holds it.
std::string WindowProgramPath();
// The folder, with its delimiter, of the program whose windows programFile shows: programFile's
// own, or the bin/ folder beside the libexec/vellora/ that holds it when that bin/ holds the
// program.
std::string ProgramFolderOf(const std::string& programFile);
// What the program says when it cannot start the windows' program (path, empty when it found
// none).
std::string NoWindowProgramText(const std::string& program, const std::string& path);
