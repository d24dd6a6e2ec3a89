// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps its configuration file: beside itself, as a portable copy wants and
// wherever it may write there, else in the user's configuration folder; and where the
// configuration dialog's file dialogs start.
#pragma once

#include <string>

// The name of the program's own configuration file, wherever it lives.
extern const char* const kConfigFileName;

// What the place depends on, found out once at start.
struct ConfigPlaceFacts {
    std::string appDir;             // the program's folder, with its trailing delimiter
    bool hasConfig = false;         // a configuration file is there already
    bool writable = false;          // this user may save there
    bool installBinFolder = false;  // an install put the program there: root may write, but no file belongs there
    std::string userConfigFolder;   // the system's folder for users' configurations; empty when none
};

// The configuration file for these facts.
std::string ChooseConfigPath(const ConfigPlaceFacts& facts);
// The facts about the program's folder appDir (with its trailing delimiter), read from the system.
ConfigPlaceFacts ConfigPlaceFactsOf(const std::string& appDir);
// The configuration file start-up loads for the program in appDir.
std::string StartConfigPath(const std::string& appDir);
// True when dir is a bin folder this program is installed to, by CMake's install or its package,
// or a folder in the system's folder for installed programs (an installer's, on Windows).
bool IsInstallBinFolder(const std::string& dir);

// Makes the folders of the user's configuration file when path lies in the program's folder
// there and they are missing: that folder and, when needed, the user's configuration folder,
// both private. False when path lies elsewhere, another user controls the way there, or the
// folders could not be made.
bool MakeUserConfigFolderFor(const std::string& path);

// The folder the dialog's Open starts in for configPath: its folder, or the nearest existing
// folder above while that one does not exist.
std::string OpenDialogFolder(const std::string& configPath);
// The same for Save and Save as, after making the user's configuration folder when configPath
// lies in it, so that the dialog starts where the program looks for its file.
std::string MakeSaveDialogFolder(const std::string& configPath);
