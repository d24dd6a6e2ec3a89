// SPDX-License-Identifier: GPL-3.0-or-later
// vellora --convert --watch: a run over what is out of date, then a run over each figure again
// once it has changed and been left alone, until the program is interrupted.
#pragma once

#include "cli/ConsoleReport.h"
#include "cli/ConvertOptions.h"
#include "platform/Terminal.h"

#include <functional>

// Watches the figures and folders of options and converts them as vellora --convert does, each
// conversion a run of its own (RunConvertCommand) with a line for every figure; stopped is asked
// between conversions and, through the runs, an interrupt cancels a conversion under way. Returns
// 0 when every figure watched ends converted, 1 when one does not, 2 for a wrong command line or
// configuration.
int RunWatchCommand(const ConvertOptions& options, const ConsoleStream& stream,
                    const std::function<bool()>& stopped = platform::Interrupted);
