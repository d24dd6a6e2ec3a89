// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, read before the application object exists (so that --help needs
// no display): its own options, Qt's options to pass on, and the figures and folders to open.
#pragma once

#include "cli/ConvertOptions.h"

#include <string>
#include <vector>

struct ProgramArguments {
    enum class Action { Run, Convert, Help, Version, Fail };
    Action action = Action::Run;
    std::vector<std::string> qtArguments;   // the program's name, then Qt's options with their values
    std::vector<std::string> paths;         // files and folders, in the order given
    std::string error;                      // for Fail: what is wrong, in one line
    ConvertOptions convert;                 // for Convert: the run without the window
};

// args[0] is the program's name as started.
ProgramArguments ParseArguments(const std::vector<std::string>& args);

std::string HelpText(const std::string& program);
std::string VersionText();
// What the window's program says when there is no display to show it on.
std::string NoDisplayText(const std::string& program);
// Whether Qt's arguments choose a platform or a display of their own.
bool ChoosesQtPlatform(const std::vector<std::string>& qtArguments);
