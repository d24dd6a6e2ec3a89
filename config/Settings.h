// SPDX-License-Identifier: GPL-3.0-or-later
// The program's settings: the options the main window shows, the Ghostscript the conversion
// runs and how, and where the configuration file is.
#pragma once

#include "ghostscript/ConversionSettings.h"
#include "ghostscript/GsChoice.h"

#include <string>

// The built-in Ghostscript parameters (also the configuration file's default).
extern const char* const kDefaultGsParameters;

// What a configuration file holds: the settings the configuration dialog edits.
struct StoredSettings {
    std::string GsParameters = kDefaultGsParameters;
    std::string GsExecutable;    // the system's default executable path
    ConversionEngine Engine = ConversionEngine::Parallel;
    int Jobs = 0;                // the most figures at once, 0: one per core
    BoxChoice Box = BoxChoice::Declared;
    bool CheckBox = true;        // the window checks each converted figure's drawing against its box
    int Timeout = 0;             // the most seconds a figure's Ghostscript may run, 0: no limit
    bool Server = true;          // vellora --convert may reach a server of the user's (GsServer.h)

    StoredSettings();
};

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
    ConversionEngine Engine = ConversionEngine::Parallel;   // a configuration-file key only; no dialog shows it
    int Jobs = 0;   // the most figures at once, 0: one per core; a configuration-file key only
    BoxChoice Box = BoxChoice::Declared;   // which box each page is; a configuration-file key only
    bool CheckBox = true;   // the window checks each converted figure's drawing; a configuration-file key only
    int Timeout = 0;   // the most seconds a figure's Ghostscript may run, 0: no limit; a key only
    bool Server = true;   // vellora --convert may reach a server of the user's; a key only

    SettingsRecord();

    StoredSettings Stored() const;
    void Take(const StoredSettings& stored);
};

// The one settings record. Only the user-interface thread writes it.
extern SettingsRecord Settings;

// AppDir := the directory of the running program file, with its trailing delimiter.
void InitAppDir();

namespace config {

// What a run chooses its Ghostscript from: the configured executable, and whether Ghostscript
// started by its bare name at start-up (GsOnPath).
GsCandidates GsCandidatesOf(const SettingsRecord& settings);
// What a conversion run takes of the settings, with the program chosen for it.
ConversionSettings ConversionSettingsOf(const SettingsRecord& settings, std::string program);

}  // namespace config
