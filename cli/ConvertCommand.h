// SPDX-License-Identifier: GPL-3.0-or-later
// A conversion without the window (vellora --convert ...), from its options to its exit status:
// the window's configuration, the figures named and found, the conversion worker under a
// console view, and the summary.
#pragma once

#include "cli/ConsoleReport.h"
#include "cli/ConvertOptions.h"

#include <string>

namespace convertcommand {

constexpr int kAllConverted = 0;   // every figure converted or up to date
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;     // the command line or the configuration is wrong

}  // namespace convertcommand

// Runs the conversion and returns its exit status; every line goes to stream. Needs no
// application object: one is made for the run when there is none. With options.watch it is one
// conversion of a watch (RunWatchCommand): each figure converted gets a line, and no summary ends it.
int RunConvertCommand(const ConvertOptions& options, const ConsoleStream& stream);

// Why a figure is not converted when its PDF is another one's of the same run (fig.eps, fig.ps).
std::string PdfTakenText(const std::string& pdf, const std::string& owner);
// Whether the PDF is there and newer than the figure (--newer counts it up to date).
bool PdfIsNewer(const std::string& figure, const std::string& pdf);
