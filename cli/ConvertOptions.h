// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of a conversion without the window (vellora --convert ...): what to convert,
// where the one PDF goes, and how the run goes.
#pragma once

#include "ghostscript/ConversionSettings.h"

#include <optional>
#include <string>
#include <vector>

struct ConvertOptions {
    std::vector<std::string> inputs;           // figures and folders, in the order given
    std::string outfile;                       // empty: each PDF beside its figure
    std::string configPath;                    // empty: the configuration the window loads
    bool recursive = false;                    // folders' sub-folders too
    bool newer = false;                        // skip a figure whose PDF is newer than it
    bool quiet = false;                        // errors only, even on a terminal
    bool checkBox = false;                     // each figure's drawing checked against its box
    bool watch = false;                        // convert each figure again as it changes, until interrupted
    bool preserveAttributes = false;           // each PDF takes its EPS's attributes, as cp -p copies them
    bool noServer = false;                     // no server of the user's forks the figures
    int jobs = 0;                              // the most figures at once; 0: the engine's choice
    int timeout = 0;                           // the most seconds for a figure's Ghostscript; 0: the configuration's
    std::optional<ConversionEngine> engine;    // none: the configuration's
    std::optional<BoxChoice> box;              // which box each page is; none: the configuration's
};

// How reading the words went: Fail with a one-line error, or a request for help or the version.
struct ConvertOptionsParse {
    enum class Outcome { Run, Help, Version, Fail };
    Outcome outcome = Outcome::Run;
    ConvertOptions options;
    std::string error;
};

// Reads the words that follow the program's name, --convert taken out.
ConvertOptionsParse ParseConvertOptions(const std::vector<std::string>& words);
// The options' part of --help.
std::string ConvertHelpText(const std::string& program);
// What a bad command line prints on standard error.
std::string UsageErrorText(const std::string& program, const std::string& error);
