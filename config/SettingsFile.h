// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration file's keys, and its reading and writing: the Ghostscript parameters, the
// executable and the engine.
#pragma once

#include "config/Settings.h"

#include <optional>
#include <string>
#include <vector>

// The settings in the configuration file at path; a missing key, section or file gives the
// built-in value. A value Ghostscript could not be given as it stands (a NUL byte) gives the
// built-in value too, and its key is added to refusedKeys. Nothing when reading the file failed.
std::optional<StoredSettings> LoadConfig(const std::string& path, std::vector<std::string>* refusedKeys = nullptr);
// The message that names the configuration file and the keys whose values LoadConfig refused.
std::string RefusedConfigValuesText(const std::string& path, const std::vector<std::string>& keys);
// How a save ended. A link that may not be followed is told apart: only the user can mend it.
enum class SaveResult { Saved, Failed, LinkRefused };
// Writes the parameters and the executable to the configuration file at path, and the engine when
// it is not the default. The old file is replaced only by a completely written new one;
// otherwise the old file stays as it was.
SaveResult SaveConfigTo(const std::string& path, const StoredSettings& stored);
// SaveConfigTo, true when saved.
bool SaveConfig(const std::string& path, const StoredSettings& stored);
