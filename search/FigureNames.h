// SPDX-License-Identifier: GPL-3.0-or-later
// Which file names the program takes as figures when it is handed them from outside.
#pragma once

#include <string>

// The names taken, for messages: ".eps, .epsi, .epsf, .ps".
extern const char* const kFigureNamesText;

// Whether the file name of path ends in .eps, .epsi, .epsf or .ps, in any letter case.
bool HasFigureName(const std::string& path);
