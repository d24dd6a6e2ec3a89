// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/SettingsFile.h"

#include "config/CfgFile.h"
#include "config/ConfigPlace.h"
#include "formats/StrictInteger.h"
#include "platform/Attributes.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/SavedFiles.h"
#include "platform/SystemNames.h"

namespace {

const char* const kConfigSection = "vellora";
const char* const kParametersKey = "parameters";
const char* const kGhostscriptKey = "ghostscript";
const char* const kEngineKey = "engine";
const char* const kSingleEngine = "single";
const char* const kFreshEngine = "fresh";
const char* const kJobsKey = "jobs";
const char* const kBoxKey = "box";
const char* const kCheckBoxKey = "checkbox";
const char* const kOff = "off";
const char* const kTimeoutKey = "timeout";
const char* const kServerKey = "server";

// "single" and "fresh" (in any letter case) choose their ways; anything else is the default.
ConversionEngine EngineNamed(const std::string& value)
{
    const std::string name = platform::LowerAscii(value);
    if (name == kSingleEngine)
        return ConversionEngine::Single;
    return name == kFreshEngine ? ConversionEngine::Fresh : ConversionEngine::Parallel;
}

// A positive whole number; anything else is 0 (the count left to the machine, no time limit).
int PositiveNumber(const std::string& value)
{
    int32_t number = 0;
    return TryParseInt(value, number) && number > 0 ? number : 0;
}

// "off" (in any letter case) turns the window's box check, or vellora --convert's use of the
// user's server, off; anything else leaves it on.
bool OnUnlessOff(const std::string& value)
{
    return platform::LowerAscii(value) != kOff;
}

// The complete configuration file, lines ended by CR LF. The engine, the jobs, the timeout, the
// box, the box check and the server are written only when they are not the default, so that
// files of earlier versions and files saved now read alike.
std::string ConfigFileText(const StoredSettings& stored)
{
    std::string text = "[" + std::string(kConfigSection) + "]\r\n" +
                       kParametersKey + "=" + stored.GsParameters + "\r\n" +
                       kGhostscriptKey + "=" + stored.GsExecutable + "\r\n";
    if (stored.Engine != ConversionEngine::Parallel)
        text += std::string(kEngineKey) + "=" +
                (stored.Engine == ConversionEngine::Single ? kSingleEngine : kFreshEngine) + "\r\n";
    if (stored.Jobs > 0)
        text += std::string(kJobsKey) + "=" + std::to_string(stored.Jobs) + "\r\n";
    if (stored.Timeout > 0)
        text += std::string(kTimeoutKey) + "=" + std::to_string(stored.Timeout) + "\r\n";
    if (stored.Box != BoxChoice::Declared)
        text += std::string(kBoxKey) + "=" + BoxChoiceName(stored.Box) + "\r\n";
    if (!stored.CheckBox)
        text += std::string(kCheckBoxKey) + "=" + kOff + "\r\n";
    if (!stored.Server)
        text += std::string(kServerKey) + "=" + kOff + "\r\n";
    return text;
}

// A new, empty file beside target under a name nobody holds; not open when none can be made.
platform::File CreateFileBeside(const std::string& target, std::string& name)
{
    // Hidden by name exactly when the target is, so that copying its attributes stays plain.
    const std::string base = target + ".saving";
    for (int i = 0; i < 100; ++i) {
        name = i == 0 ? base : base + std::to_string(i);
        platform::File file = platform::CreateNewFile(name);
        if (file.IsOpen())
            return file;
    }
    return {};
}

// The complete new file, with the old one's access, on the disk before it takes the old one's
// place: a crash never leaves a configuration that is empty or cut short.
bool WriteWhole(platform::File& fresh, const std::string& target, const StoredSettings& stored)
{
    const std::string text = ConfigFileText(stored);
    const bool written = fresh.Write(text.data(), text.size()) && fresh.TakeAccessOf(target) && fresh.Flush();
    return fresh.Close() && written;
}

// Writes the configuration into a new file and only then puts it in place of target, so that
// a failed save never leaves a truncated configuration behind. A link is saved through only
// when no other user could have planted it.
SaveResult ReplaceWithConfig(const std::string& path, const StoredSettings& stored)
{
    std::string target;
    if (path.empty())
        return SaveResult::Failed;
    // The user's configuration folder is made by the first save into it, not at start-up.
    MakeUserConfigFolderFor(path);
    if (platform::ResolveSaveTarget(path, target) == platform::SaveTarget::Refused)
        return SaveResult::LinkRefused;
    // Checked once the folders are made: what stands on the way then cannot be swapped by others.
    if (!platform::UnderOwnControl(path))
        return SaveResult::Untrusted;
    // A read-only file (a rename would ignore that) or a directory is not replaced.
    if (platform::IsWriteProtected(target) || platform::DirectoryExists(target))
        return SaveResult::Failed;
    std::string name;
    platform::File fresh = CreateFileBeside(target, name);
    if (!fresh.IsOpen())
        return SaveResult::Failed;
    const platform::FileIdentity identity = fresh.Identity();
    if (WriteWhole(fresh, target, stored) && platform::RenameReplacing(name, target))
        return SaveResult::Saved;
    platform::DeleteFileIfSame(name, identity);
    return SaveResult::Failed;
}

}  // namespace

ConfigLoad LoadConfigFrom(const std::string& path)
{
    ConfigLoad load;
    // Another user's file would choose the program that runs.
    if (!platform::UnderOwnControl(path)) {
        load.result = LoadResult::Untrusted;
        return load;
    }
    try {
        TCfgFile config(path);
        auto argument = [&](const char* key, const std::string& def) {
            bool cut = false;
            std::string value = config.ReadArgumentValue(kConfigSection, "", key, def, cut);
            if (cut)
                load.refusedKeys.emplace_back(key);
            return value;
        };
        load.stored.GsParameters = argument(kParametersKey, kDefaultGsParameters);
        load.stored.GsExecutable = argument(kGhostscriptKey, platform::kDefaultGsExecutable);
        load.stored.Engine = EngineNamed(config.ReadValue(kConfigSection, "", kEngineKey, ""));
        load.stored.Jobs = PositiveNumber(config.ReadValue(kConfigSection, "", kJobsKey, ""));
        load.stored.Timeout = PositiveNumber(config.ReadValue(kConfigSection, "", kTimeoutKey, ""));
        // A box no one knows is the declared one, as an engine no one knows is the default.
        load.stored.Box = BoxChoiceNamed(config.ReadValue(kConfigSection, "", kBoxKey, "")).value_or(BoxChoice::Declared);
        load.stored.CheckBox = OnUnlessOff(config.ReadValue(kConfigSection, "", kCheckBoxKey, ""));
        load.stored.Server = OnUnlessOff(config.ReadValue(kConfigSection, "", kServerKey, ""));
        load.result = LoadResult::Loaded;
    } catch (...) {
        load = ConfigLoad();
    }
    return load;
}

std::optional<StoredSettings> LoadConfig(const std::string& path, std::vector<std::string>* refusedKeys)
{
    ConfigLoad load = LoadConfigFrom(path);
    if (load.result != LoadResult::Loaded)
        return std::nullopt;
    if (refusedKeys)
        *refusedKeys = std::move(load.refusedKeys);
    return std::move(load.stored);
}

std::string RefusedConfigValuesText(const std::string& path, const std::vector<std::string>& keys)
{
    std::string text;
    for (const std::string& key : keys) {
        text += (text.empty() ? "" : "\r") + std::string("The value of \"") + key + "\" in the configuration file \"" +
                path + "\" holds a byte that cannot be passed to Ghostscript; the built-in value is used instead.";
    }
    return text;
}

SaveResult SaveConfigTo(const std::string& path, const StoredSettings& stored)
{
    try {
        return ReplaceWithConfig(path, stored);
    } catch (...) {
        return SaveResult::Failed;
    }
}

bool SaveConfig(const std::string& path, const StoredSettings& stored)
{
    return SaveConfigTo(path, stored) == SaveResult::Saved;
}
