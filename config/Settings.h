// SPDX-License-Identifier: GPL-3.0-or-later
// The program's settings: the options the main window shows, the Ghostscript the conversion
// runs and how, and where the configuration file is.
#pragma once

#include "convert/ConversionSettings.h"

#include <string>

// The built-in Ghostscript parameters (also the configuration file's default).
extern const char* const kDefaultGsParameters;


struct SettingsRecord {
    bool BeepWhenDone = true;
    bool ExitWhenDone = false;
    bool ShowFindingResults = false;
    bool AskConfirmations = false;
    bool PreserveAttributes = true;
    bool GsOnPath = false;
    std::string ConfigPath = "vellora.config";
    std::string GsParameters = kDefaultGsParameters;
    std::string GsExecutable;    // the system's default executable path
    std::string AppDir;          // directory of the running program, with its trailing delimiter
    ConversionEngine Engine = ConversionEngine::Batch;   // a configuration-file key only; no dialog shows it

    SettingsRecord();
};

// The one settings record. Only the user-interface thread writes it.
extern SettingsRecord Settings;

// AppDir := the directory of the running program file, with its trailing delimiter.
void InitAppDir();
