// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/utils.h"
#include "app/ConfigPlace.h"
#include "config/CfgFile.h"

#include "platform/Platform.h"
#include "platform/SystemNames.h"

const char* const kDefaultGsParameters =
    "-q -dNOPAUSE -dBATCH -dDOINTERPOLATE -dUseFlateCompression=true -sDEVICE=pdfwrite -r600";

SettingsRecord::SettingsRecord()
    : GsExecutable(platform::kDefaultGsExecutable)
{
}

SettingsRecord Settings;

namespace {

// No display device: on a desktop the default one would flash a window at every probe.
const char* const kProbeOptions[] = {"-q", "-dNODISPLAY", "-dNOPAUSE", "-dBATCH"};
// Ghostscript ends at once with these options. Something still running after this long has
// started all the same, and is ended rather than left to freeze the window that asked.
constexpr int kProbeTimeLimitMs = 5000;

bool ProbeStarts(const std::string& program)
{
    std::vector<std::string> words = {program};
    words.insert(words.end(), std::begin(kProbeOptions), std::end(kProbeOptions));
    return platform::RunProcess(words, kProbeTimeLimitMs) != -1;
}

const char* const kConfigSection = "vellora";
const char* const kParametersKey = "parameters";
const char* const kGhostscriptKey = "ghostscript";
const char* const kEngineKey = "engine";
const char* const kSingleEngine = "single";

// Only "single" (in any letter case) chooses the per-file way; anything else is the default.
ConversionEngine EngineNamed(const std::string& value)
{
    return platform::LowerAscii(value) == kSingleEngine ? ConversionEngine::Single : ConversionEngine::Batch;
}

// The complete configuration file, lines ended by CR LF. The engine is written only when it is
// not the default, so that files of earlier versions and files saved now read alike.
std::string ConfigFileText()
{
    std::string text = "[" + std::string(kConfigSection) + "]\r\n" +
                       kParametersKey + "=" + Settings.GsParameters + "\r\n" +
                       kGhostscriptKey + "=" + Settings.GsExecutable + "\r\n";
    if (Settings.Engine == ConversionEngine::Single)
        text += std::string(kEngineKey) + "=" + kSingleEngine + "\r\n";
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
bool WriteWhole(platform::File& fresh, const std::string& target)
{
    const std::string text = ConfigFileText();
    const bool written = fresh.Write(text.data(), text.size()) && fresh.TakeAccessOf(target) && fresh.Flush();
    return fresh.Close() && written;
}

// Writes the configuration into a new file and only then puts it in place of target, so that
// a failed save never leaves a truncated configuration behind. A link is saved through only
// when no other user could have planted it.
SaveResult ReplaceWithConfig(const std::string& path)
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
    if (WriteWhole(fresh, target) && platform::RenameReplacing(name, target))
        return SaveResult::Saved;
    platform::DeleteFileIfSame(name, identity);
    return SaveResult::Failed;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexDigit(char c)
{
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseDecimal(const std::string& t, size_t i, int32_t& value)
{
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    if (i == t.size())
        return false;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (!IsDigit(t[i]))
            return false;
        v = v * 10 + (t[i] - '0');
        if (v > 2147483648LL)
            return false;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool ParseHex(const std::string& t, size_t i, int32_t& value)
{
    if (i == t.size())
        return false;
    uint64_t v = 0;
    for (; i < t.size(); ++i) {
        const int d = HexDigit(t[i]);
        if (d < 0)
            return false;
        v = (v << 4) | static_cast<uint64_t>(d);
        if (v > 0xFFFFFFFFu)
            return false;
    }
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

}  // namespace

void InitAppDir()
{
    Settings.AppDir = platform::ExtractFilePath(platform::ExecutablePath());
}

int RunAndWait(const platform::LaunchOptions& launch, unsigned /*showWindow: no console is ever shown here*/,
               const std::function<bool()>& stop)
{
    platform::Process process;
    if (!process.Start(launch))
        return -1;
    return process.Wait(stop);
}

bool ProbeGsOnPath()
{
    return ProbeStarts(platform::kGsExecutableName);
}

bool ProbeGsExecutable(const std::string& path)
{
    return ProbeStarts(path);   // the path is one word, whatever it holds
}

bool ChooseGsProgram()
{
    Settings.GsProgramFor = Settings.GsExecutable;
    if (ProbeGsExecutable(Settings.GsExecutable))
        Settings.GsProgram = Settings.GsExecutable;
    else
        Settings.GsProgram = Settings.GsOnPath ? platform::kGsExecutableName : "";
    return !Settings.GsProgram.empty();
}

std::string GsProgramInUse()
{
    const bool chosen = Settings.GsProgramFor == Settings.GsExecutable && !Settings.GsProgram.empty();
    return chosen ? Settings.GsProgram : Settings.GsExecutable;
}

bool TryParseInt(const std::string& text, int32_t& value)
{
    value = 0;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    int32_t parsed = 0;
    bool ok;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X'))
        ok = ParseHex(text, i + 1, parsed);
    else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        ok = ParseHex(text, i + 2, parsed);
    else
        ok = ParseDecimal(text, i, parsed);
    if (ok)
        value = parsed;
    return ok;
}

bool LoadConfig(const std::string& path)
{
    return LoadConfigFrom(path) == LoadResult::Loaded;
}

LoadResult LoadConfigFrom(const std::string& path)
{
    // Another user's file would choose the program that runs.
    if (!platform::UnderOwnControl(path))
        return LoadResult::Untrusted;
    try {
        TCfgFile config(path);
        Settings.GsParameters = config.ReadValue(kConfigSection, "", kParametersKey, kDefaultGsParameters);
        Settings.GsExecutable =
            config.ReadValue(kConfigSection, "", kGhostscriptKey, platform::kDefaultGsExecutable);
        Settings.Engine = EngineNamed(config.ReadValue(kConfigSection, "", kEngineKey, ""));
        return LoadResult::Loaded;
    } catch (...) {
        return LoadResult::Failed;
    }
}

SaveResult SaveConfigTo(const std::string& path)
{
    try {
        return ReplaceWithConfig(path);
    } catch (...) {
        return SaveResult::Failed;
    }
}

bool SaveConfig(const std::string& path)
{
    return SaveConfigTo(path) == SaveResult::Saved;
}

int64_t FileSizeOf(const std::string& path)
{
    return platform::FileSize(path);
}
