#include "app/utils.h"
#include "config/CfgFile.h"

#include "platform/Platform.h"
#include "platform/SystemNames.h"

#include <cstdio>
#include <filesystem>

const char* const kDefaultGsParameters =
    "-q -dNOPAUSE -dBATCH -dDOINTERPOLATE -dUseFlateCompression=true -sDEVICE=pdfwrite -r600";

TSettings::TSettings()
    : GsExecutable(platform::kDefaultGsExecutable)
{
}

TSettings Settings;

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

// The complete configuration file, three lines ended by CR LF.
std::string ConfigFileText()
{
    return "[" + std::string(kConfigSection) + "]\r\n" +
           kParametersKey + "=" + Settings.GsParameters + "\r\n" +
           kGhostscriptKey + "=" + Settings.GsExecutable + "\r\n";
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

// An empty new file beside target under a name nobody holds; empty when none can be made.
std::string CreateFileBeside(const std::string& target)
{
    // Hidden by name exactly when the target is, so that copying its attributes stays plain.
    const std::string base = target + ".saving";
    for (int i = 0; i < 100; ++i) {
        const std::string candidate = i == 0 ? base : base + std::to_string(i);
        if (platform::CreateFileExclusive(candidate))
            return candidate;
    }
    return {};
}

// A target that must not be replaced: read-only (a rename would ignore that) or a directory.
bool IsProtected(const std::string& target)
{
    const uint32_t attributes = platform::GetFileAttributes(target);
    return attributes != platform::faInvalid &&
           (attributes & (platform::faReadOnly | platform::faDirectory)) != 0;
}

// Saving through a symbolic link writes the file it points to and keeps the link.
std::string LinkTarget(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec))
        return path;
    const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    return ec ? path : resolved.string();
}

// The new file replaces the old one with its permissions and attributes.
void TakeOverAccess(const std::string& oldFile, const std::string& newFile)
{
    std::error_code ec;
    const std::filesystem::file_status old = std::filesystem::status(oldFile, ec);
    if (ec || !std::filesystem::exists(old))
        return;
    std::filesystem::permissions(newFile, old.permissions(), ec);
    platform::SetFileAttributes(newFile, platform::GetFileAttributes(oldFile));
}

// Writes the configuration into a new file and only then puts it in place of target, so that
// a failed save never leaves a truncated configuration behind.
bool ReplaceWithConfig(const std::string& path)
{
    if (path.empty())
        return false;
    const std::string target = LinkTarget(path);
    if (IsProtected(target))
        return false;
    const std::string fresh = CreateFileBeside(target);
    if (fresh.empty())
        return false;
    bool ok = WriteWholeFile(fresh, ConfigFileText());
    if (ok)
        TakeOverAccess(target, fresh);
    ok = ok && platform::RenameReplacing(fresh, target);
    if (!ok)
        platform::DeleteFile(fresh);
    return ok;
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
    try {
        TCfgFile config(path);
        Settings.GsParameters = config.ReadValue(kConfigSection, "", kParametersKey, kDefaultGsParameters);
        Settings.GsExecutable =
            config.ReadValue(kConfigSection, "", kGhostscriptKey, platform::kDefaultGsExecutable);
        return true;
    } catch (...) {
        return false;
    }
}

bool SaveConfig(const std::string& path)
{
    try {
        return ReplaceWithConfig(path);
    } catch (...) {
        return false;
    }
}

int64_t FileSizeOf(const std::string& path)
{
    return platform::FileSize(path);
}
