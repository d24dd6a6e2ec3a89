// SPDX-License-Identifier: GPL-3.0-or-later
// Process-wide settings and the helpers the units share: running programs, the Ghostscript
// probes, the configuration file, strict integer parsing and file sizes.
#pragma once

#include "convert/ConversionSettings.h"
#include "platform/Platform.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
    // What conversions run (ChooseGsProgram), and the configured executable it was chosen for.
    std::string GsProgram;
    std::string GsProgramFor;
    std::string AppDir;          // directory of the running program, with its trailing delimiter
    ConversionEngine Engine = ConversionEngine::Batch;   // a configuration-file key only; no dialog shows it

    SettingsRecord();
};

// The one settings record. Only the user-interface thread writes it.
extern SettingsRecord Settings;

// AppDir := the directory of the running program file, with its trailing delimiter.
void InitAppDir();

// Runs a program hidden and waits for it; its exit code, or -1 when it cannot start. Once stop
// says yes (it is asked while the program runs), the program is ended.
int RunAndWait(const platform::LaunchOptions& launch, unsigned showWindow, const std::function<bool()>& stop = {});
// True when Ghostscript starts by its bare name.
bool ProbeGsOnPath();
// True when the executable at path starts.
bool ProbeGsExecutable(const std::string& path);
// Chooses the Ghostscript conversions run: the configured executable when it starts, else the
// bare name when Ghostscript started by it at start-up (GsOnPath). False when neither starts.
bool ChooseGsProgram();
// The program word conversions start Ghostscript with: the choice made for the configured
// executable, or that executable itself while no choice was made for it.
std::string GsProgramInUse();

// How a load ended. A file another user controls, or the way to it, is told apart: it is not read.
enum class LoadResult { Loaded, Failed, Untrusted };
// Reads GsParameters, GsExecutable and Engine from the configuration file at path; a missing key,
// section or file gives the built-in value. Untrusted, with nothing read, unless the file and the
// way to it are under the user's own control (platform::UnderOwnControl).
LoadResult LoadConfigFrom(const std::string& path);
// LoadConfigFrom, true when loaded.
bool LoadConfig(const std::string& path);
// How a save ended. A link that may not be followed, and a place another user controls, are told
// apart: only the user can mend them.
enum class SaveResult { Saved, Failed, LinkRefused, Untrusted };
// Writes GsParameters and GsExecutable to the configuration file at path, and Engine when it is
// not the default. The old file is replaced only by a completely written new one; otherwise the
// old file stays as it was.
SaveResult SaveConfigTo(const std::string& path);
// SaveConfigTo, true when saved.
bool SaveConfig(const std::string& path);

// Strict conversion of a whole text to a signed 32-bit integer (decimal, or hexadecimal
// introduced by "$", "x", "X", "0x" or "0X"). On failure value is 0 and the result false.
bool TryParseInt(const std::string& text, int32_t& value);

// The size of the file at path in bytes, -1 when there is none.
int64_t FileSizeOf(const std::string& path);
