// SPDX-License-Identifier: GPL-3.0-or-later
// A conversion without the window (vellora --convert ...), from its options to its exit status:
// the window's configuration, the figures named and found, the conversion worker under a
// console view, and the summary.
#pragma once

#include "cli/ConsoleReport.h"
#include "cli/ConvertOptions.h"

namespace convertcommand {

constexpr int kAllConverted = 0;   // every figure converted or up to date
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;     // the command line or the configuration is wrong

}  // namespace convertcommand

// Runs the conversion and returns its exit status; every line goes to stream. Needs no
// application object: one is made for the run when there is none.
int RunConvertCommand(const ConvertOptions& options, const ConsoleStream& stream);
