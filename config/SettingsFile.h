// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration file's keys, and its reading and writing: the Ghostscript parameters, the
// executable, the engine, the jobs, the timeout, the box, the window's box check and the server.
#pragma once

#include "config/Settings.h"

#include <optional>
#include <string>
#include <vector>

// How a load ended. A file another user controls, or the way to it, is told apart: it is not read.
enum class LoadResult { Loaded, Failed, Untrusted };
struct ConfigLoad {
    LoadResult result = LoadResult::Failed;
    StoredSettings stored;                  // what the file holds, when loaded
    std::vector<std::string> refusedKeys;   // the keys whose values were refused, when loaded
};
// The settings in the configuration file at path; a missing key, section or file gives the
// built-in value. A value Ghostscript could not be given as it stands (a NUL byte) gives the
// built-in value too, and its key is named in refusedKeys. Untrusted, with nothing read, unless
// the file and the way to it are under the user's own control (platform::UnderOwnControl).
ConfigLoad LoadConfigFrom(const std::string& path);
// LoadConfigFrom: the settings when loaded, and the refused keys in refusedKeys; nothing when
// the file was not read.
std::optional<StoredSettings> LoadConfig(const std::string& path, std::vector<std::string>* refusedKeys = nullptr);
// The message that names the configuration file and the keys whose values LoadConfig refused.
std::string RefusedConfigValuesText(const std::string& path, const std::vector<std::string>& keys);
// How a save ended. A link that may not be followed, and a place another user controls, are told
// apart: only the user can mend them.
enum class SaveResult { Saved, Failed, LinkRefused, Untrusted };
// Writes the parameters and the executable to the configuration file at path, and the engine, the
// jobs, the timeout, the box, the box check and the server when they are not the default. The old
// file is replaced only by a completely written new one; otherwise the old file stays as it was.
SaveResult SaveConfigTo(const std::string& path, const StoredSettings& stored);
// SaveConfigTo, true when saved.
bool SaveConfig(const std::string& path, const StoredSettings& stored);
