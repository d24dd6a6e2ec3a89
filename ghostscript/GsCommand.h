// SPDX-License-Identifier: GPL-3.0-or-later
// How Ghostscript is started for a conversion: the program, the fixed safe options, the user's
// parameters as words, the files, and an environment that keeps it inside the run's folder.
#pragma once

#include "ghostscript/ConversionSettings.h"
#include "platform/Process.h"

#include <string>
#include <vector>

namespace gscommand {

// Every word Ghostscript is started with, for the run's settings, to turn inputPath into outputPath.
std::vector<std::string> ConversionArguments(const ConversionSettings& settings, const std::string& outputPath,
                                             const std::string& inputPath);
// The same words without the output and the input: what an initialised Ghostscript that converts
// figure after figure in forked copies of itself starts with.
std::vector<std::string> InitialArguments(const ConversionSettings& settings);
// Whether the user's parameters are ones an initialised Ghostscript takes as the per-file one
// would: options only (no file, no code to run, nothing that fixes the paper), and the PDF
// writer as the device.
bool ForkableParameters(const std::string& parameters);
// The per-file words as one command line, for people to read.
std::string ConversionCommandLine(const ConversionSettings& settings, const std::string& outputPath,
                                  const std::string& inputPath);
// A text as a PostScript string, every byte kept.
std::string PsString(const std::string& text);
// Starts Ghostscript with these words; its temporary files go to workFolder, and no option, folder
// or file is taken from the environment.
platform::LaunchOptions LaunchIn(const std::string& workFolder, std::vector<std::string> arguments);

}  // namespace gscommand
