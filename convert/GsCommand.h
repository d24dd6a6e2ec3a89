// SPDX-License-Identifier: GPL-3.0-or-later
// How Ghostscript is started for a conversion: the program, the fixed safe options, the user's
// parameters as words, the files, and an environment that keeps it inside the run's folder.
#pragma once

#include "convert/ConversionSettings.h"
#include "platform/Platform.h"

#include <string>
#include <vector>

namespace gscommand {

// Every word Ghostscript is started with, for the run's settings, to turn inputPath into outputPath.
std::vector<std::string> ConversionArguments(const ConversionSettings& settings, const std::string& outputPath,
                                             const std::string& inputPath);
// The words that start one Ghostscript for a whole run of figures: it runs the driver at
// driverPath, which reads the figures from standard input, and writes parkPath between figures.
std::vector<std::string> BatchArguments(const ConversionSettings& settings, const std::string& parkPath,
                                        const std::string& driverPath);
// The same words as one command line, for people to read.
std::string ConversionCommandLine(const ConversionSettings& settings, const std::string& outputPath,
                                  const std::string& inputPath);
// Starts Ghostscript with these words; its temporary files go to workFolder, and no option is
// taken from the environment.
platform::LaunchOptions LaunchIn(const std::string& workFolder, std::vector<std::string> arguments);

}  // namespace gscommand
