// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the start-up path, from the configuration file read at start (and from the same
// bytes typed as the parameters) through the check of the parameters to the words Ghostscript is
// started with. Whatever the check accepts reaches the system whole, and no word of it, cut at
// its first NUL as execve cuts it, is a word the check refuses where it stands (after -c, up to a
// word that begins with "@" or with a dash and no digit, words are PostScript code).
#include "config/Settings.h"
#include "config/SettingsFile.h"
#include "ghostscript/GsCommand.h"
#include "ghostscript/GsOptions.h"
#include "platform/CommandLine.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& word)
{
    std::fprintf(stderr, "start-up invariant broken: %s: ", what);
    for (char c : word)
        std::fprintf(stderr, c == '\0' ? "<NUL>" : "%c", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

std::string FilePath()
{
    static const std::string path = "/dev/shm/vellora-fuzz-startup-" + std::to_string(getpid());
    return path;
}

void WriteFile(std::string_view bytes)
{
    FILE* f = std::fopen(FilePath().c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        std::abort();
}

// The word as the system hands it to the program: execve ends it at its first NUL.
std::string AsPassed(const std::string& word)
{
    return word.substr(0, word.find('\0'));
}

// Whether a word ends the PostScript code that follows -c.
bool EndsCode(const std::string& word)
{
    return (!word.empty() && word[0] == '@') ||
           (!word.empty() && word[0] == '-' && !(word.size() > 1 && word[1] >= '0' && word[1] <= '9'));
}

// The words Ghostscript is started with for one figure.
std::vector<std::string> ConversionWords()
{
    // The configured executable is the program word; asking whether it starts would run it.
    return gscommand::ConversionArguments(config::ConversionSettingsOf(Settings, Settings.GsExecutable), "/work/out.pdf",
                                          "/work/in.eps");
}

// The words the program adds of its own, which the user's parameters are judged without.
std::vector<std::string> OwnWords()
{
    const std::string parameters = Settings.GsParameters;
    Settings.GsParameters.clear();
    std::vector<std::string> own = ConversionWords();
    Settings.GsParameters = parameters;
    return own;
}

// The settings as they stand now: when the check lets them through, Ghostscript receives every
// word whole and none that the check refuses.
void CheckWhatGhostscriptReceives()
{
    const std::string refused = RefusedGsOption(Settings.GsParameters);
    if (!refused.empty()) {
        if (RefusedGsOptionText(refused).empty())
            Fail("a refused word without a message", refused);
        return;
    }
    if (RefusedGsProgram(Settings.GsExecutable))
        return;
    std::vector<std::string> own = OwnWords();
    bool code = false;
    for (const std::string& word : ConversionWords()) {
        const std::string passed = AsPassed(word);
        code = code && !EndsCode(passed);
        const auto mine = std::find(own.begin(), own.end(), word);
        if (mine != own.end())
            own.erase(mine);
        else if (!code && !RefusedGsOption(platform::QuoteArgument(passed)).empty())   // judged alone
            Fail("Ghostscript receives a refused word", passed);
        code = code || passed == "-c";
        if (passed != word || !platform::IsPassableArgument(word))
            Fail("an accepted word is cut on its way", word);
    }
}

void ResetSettings()
{
    Settings = SettingsRecord();
    Settings.GsOnPath = false;   // the configured executable is the program word
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The file read at start.
    ResetSettings();
    WriteFile(bytes);
    std::vector<std::string> refusedKeys;
    if (const std::optional<StoredSettings> loaded = LoadConfig(FilePath(), &refusedKeys)) {
        Settings.Take(*loaded);
        for (const std::string& key : refusedKeys) {
            if (key != "parameters" && key != "ghostscript")
                Fail("an unknown key refused", key);
        }
        CheckWhatGhostscriptReceives();
    }

    // The same bytes typed into the dialog as the parameters, and as the executable.
    ResetSettings();
    Settings.GsParameters = bytes;
    CheckWhatGhostscriptReceives();
    ResetSettings();
    Settings.GsExecutable = bytes;
    CheckWhatGhostscriptReceives();
    return 0;
}
