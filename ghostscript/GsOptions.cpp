// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/GsOptions.h"

#include "platform/CommandLine.h"

#include <string_view>

namespace {

enum class Risk { None, SwitchesOff, Widens, ReadsOptionsFile, RunsFile, ReachesOutside, CannotPass };

// Definitions (-d, -D, -s, -S) by which Ghostscript leaves safe mode, whatever their value and
// wherever they stand, and those it may read so in another version: the old safe mode, any name
// that begins like NOSAFER, and SAFER or SAFETY with any value but true. Ghostscript's names are
// case-sensitive: "nosafer" is another name.
constexpr std::string_view kSafeModeOff[] = {"DELAYSAFER", "OLDSAFER"};
constexpr std::string_view kSafeModeOffPrefix = "NOSAFE";
constexpr std::string_view kSafeModeSwitches[] = {"SAFER", "SAFETY"};
// Definitions whose folders or files Ghostscript adds to what a figure may read or write, and
// the old name that sends the output somewhere else than the program asked for.
constexpr std::string_view kWidening[] = {"FONTPATH",   "FONTMAP",    "GenericResourceDir",
                                          "ICCProfilesDir", "OutputFile", "OUTPUTFILE"};
// The permission lists themselves.
constexpr std::string_view kPermitPrefix = "Permit";
// Definitions by which Ghostscript itself, past safe mode, writes or runs what they name: its
// standard output sent to a file, and the command the ijs device starts. Refused whatever their
// prefix or value, although only -s and -S with a value redirect the output.
constexpr std::string_view kReachingOutside[] = {"stdout", "IjsServer"};
// The device that starts that command, named as a string or as a name token.
constexpr std::string_view kDeviceName = "DEVICE";
constexpr std::string_view kCommandDevice = "ijs";

bool StartsWith(std::string_view word, std::string_view prefix)
{
    return word.substr(0, prefix.size()) == prefix;
}

bool IsDefinition(std::string_view word)
{
    return word.size() > 2 && word[0] == '-' && (word[1] == 'd' || word[1] == 'D' || word[1] == 's' || word[1] == 'S');
}

// The name a definition defines: up to "=" or "#", which Ghostscript takes alike.
std::string_view DefinedName(std::string_view word)
{
    const std::string_view name = word.substr(2);
    return name.substr(0, name.find_first_of("=#"));
}

// The value it gives the name: "true" when it gives none.
std::string_view DefinedValue(std::string_view word)
{
    const size_t mark = word.find_first_of("=#", 2);
    return mark == std::string_view::npos ? std::string_view("true") : word.substr(mark + 1);
}

template <size_t N>
bool IsOneOf(std::string_view name, const std::string_view (&names)[N])
{
    for (std::string_view candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

Risk RiskOfDefinition(std::string_view word)
{
    const std::string_view name = DefinedName(word);
    if (IsOneOf(name, kSafeModeOff) || StartsWith(name, kSafeModeOffPrefix) ||
        (IsOneOf(name, kSafeModeSwitches) && DefinedValue(word) != "true"))
        return Risk::SwitchesOff;
    if (IsOneOf(name, kWidening) || StartsWith(name, kPermitPrefix))
        return Risk::Widens;
    if (IsOneOf(name, kReachingOutside) ||
        (name == kDeviceName && DefinedValue(word).find(kCommandDevice) != std::string_view::npos))
        return Risk::ReachesOutside;
    return Risk::None;
}

// Words by which Ghostscript runs a file, past what safe mode lets a figure read: a word that is
// no option names one (an empty word names none), as -fFILE does, and "--", "-+..." and "-@..."
// take the next word for one.
bool RunsFile(std::string_view word)
{
    return (!word.empty() && word[0] != '-') || (StartsWith(word, "-f") && word.size() > 2) || word == "--" ||
           StartsWith(word, "-+") || StartsWith(word, "-@");
}

// After -c the words are PostScript code to run, up to one that begins with a dash and no digit
// (a negative number is code), or with "@".
bool EndsCode(std::string_view word)
{
    return StartsWith(word, "@") || (StartsWith(word, "-") && !(word.size() > 1 && word[1] >= '0' && word[1] <= '9'));
}

Risk RiskOf(const std::string& word)
{
    // Judged as Ghostscript would receive it: the system would cut or change the word.
    if (!platform::IsPassableArgument(word))
        return Risk::CannotPass;
    if (StartsWith(word, "@"))
        return Risk::ReadsOptionsFile;
    if (RunsFile(word))
        return Risk::RunsFile;
    if (IsDefinition(word))
        return RiskOfDefinition(word);
    // --permit-file-*: folders opened to the figure; -I: library folders, which it may read;
    // -P: the current folder as one of them; -o: an output file, which it may write.
    if (StartsWith(word, "--permit-") || StartsWith(word, "-I") || word == "-P" || StartsWith(word, "-o"))
        return Risk::Widens;
    return Risk::None;
}

// The word as a message shows it: a control byte (a NUL above all) would not be seen.
std::string Shown(const std::string& word)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0)
            shown += "<NUL>";
        else if (byte < 0x20 || byte == 0x7F)
            shown += std::string("<0x") + kHex[byte >> 4] + kHex[byte & 15] + ">";
        else
            shown += c;
    }
    return shown;
}

}  // namespace

std::string RefusedGsOption(const std::string& parameters)
{
    bool code = false;
    for (const std::string& word : platform::SplitCommandLine(parameters)) {
        code = code && !EndsCode(word);
        if (code && platform::IsPassableArgument(word))
            continue;
        if (RiskOf(word) != Risk::None)
            return word;
        code = word == "-c";
    }
    return {};
}

std::string RefusedGsOptionText(const std::string& word)
{
    const std::string named = "The parameter \"" + Shown(word) + "\" ";
    switch (RiskOf(word)) {
    case Risk::SwitchesOff: return named + "switches off Ghostscript's safe mode and cannot be used!";
    case Risk::Widens: return named + "widens what Ghostscript's safe mode lets a figure read or write and cannot be used!";
    case Risk::ReadsOptionsFile: return named + "makes Ghostscript read further parameters from a file and cannot be used!";
    case Risk::RunsFile: return named + "makes Ghostscript run a file and cannot be used!";
    case Risk::ReachesOutside:
        return named + "makes Ghostscript write or run something outside the program's own folder and cannot be used!";
    case Risk::CannotPass: return named + "holds a byte that cannot be passed to Ghostscript as it stands and cannot be used!";
    case Risk::None: break;
    }
    return {};
}

bool RefusedGsProgram(const std::string& program)
{
    return !platform::IsPassableArgument(program);
}

std::string RefusedGsProgramText(const std::string& program)
{
    return "The Ghostscript executable \"" + Shown(program) +
           "\" holds a byte that cannot be passed to the system as it stands and cannot be used!";
}
