// SPDX-License-Identifier: GPL-3.0-or-later
// What the program answers without a window: a conversion, the help, the version, a wrong command
// line, no display to open the window on. Both of its entries answer the same.
#pragma once

#include "app/Arguments.h"

#include <string>

// The program's name in what it prints: the same on every system, as in its messages about files.
extern const char* const kProgramName;

// Prints what an option asked for, or what is wrong, or converts without the window, and returns
// the exit status; -1 when the window is to open.
int AnswerOptions(const ProgramArguments& arguments, const std::string& program);
