// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Arguments.h"

#include "platform/CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace {

// Qt's own options (QGuiApplication, QApplication and the X11 platform), each with one or two
// leading dashes as Qt accepts them.
constexpr std::array<std::string_view, 16> kQtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "style", "stylesheet", "display", "geometry", "title", "icon", "name", "visual",
};
constexpr std::array<std::string_view, 6> kQtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
// Options Qt takes only as NAME=VALUE in one argument.
constexpr std::array<std::string_view, 5> kQtJoinedOptions = {"style=", "stylesheet=", "qmljsdebugger=", "dialogs=",
                                                               "fontengine="};

template <size_t N>
bool IsOneOf(std::string_view name, const std::array<std::string_view, N>& names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

template <size_t N>
bool StartsWithOneOf(std::string_view name, const std::array<std::string_view, N>& prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; });
}

// The option's name without its one or two leading dashes.
std::string_view OptionName(std::string_view arg)
{
    arg.remove_prefix(arg.size() > 2 && arg[1] == '-' ? 2 : 1);
    return arg;
}

bool IsOption(const std::string& arg)
{
    return arg.size() > 1 && arg[0] == '-';
}

const char* const kConvertOption = "--convert";

// Whether the words ask for a conversion without the window: --convert before any "--".
bool AsksToConvert(const std::vector<std::string>& args)
{
    for (size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
        if (args[i] == kConvertOption)
            return true;
    }
    return false;
}

ProgramArguments ParseConvertArguments(const std::vector<std::string>& args)
{
    std::vector<std::string> words;
    bool taken = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (!taken && args[i] == kConvertOption)
            taken = true;
        else
            words.push_back(args[i]);
    }
    ConvertOptionsParse parse = ParseConvertOptions(words);
    ProgramArguments result;
    result.qtArguments.push_back(args[0]);
    result.error = parse.error;
    result.convert = std::move(parse.options);
    switch (parse.outcome) {
    case ConvertOptionsParse::Outcome::Run: result.action = ProgramArguments::Action::Convert; break;
    case ConvertOptionsParse::Outcome::Help: result.action = ProgramArguments::Action::Help; break;
    case ConvertOptionsParse::Outcome::Version: result.action = ProgramArguments::Action::Version; break;
    case ConvertOptionsParse::Outcome::Fail: result.action = ProgramArguments::Action::Fail; break;
    }
    return result;
}

}  // namespace

ProgramArguments ParseArguments(const std::vector<std::string>& args)
{
    if (AsksToConvert(args))
        return ParseConvertArguments(args);
    ProgramArguments result;
    result.qtArguments.push_back(args.empty() ? std::string("vellora") : args[0]);
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || !IsOption(arg)) {
            for (std::string& path : platform::ExpandFileArgument(arg))
                result.paths.push_back(std::move(path));
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            result.action = ProgramArguments::Action::Help;
            return result;
        }
        if (arg == "--version") {
            result.action = ProgramArguments::Action::Version;
            return result;
        }
        const std::string_view name = OptionName(arg);
        if (IsOneOf(name, kQtFlags) || StartsWithOneOf(name, kQtJoinedOptions)) {
            result.qtArguments.push_back(arg);
        } else if (IsOneOf(name, kQtOptionsWithValue)) {
            if (i + 1 >= args.size()) {
                result.action = ProgramArguments::Action::Fail;
                result.error = "option '" + arg + "' needs a value";
                return result;
            }
            result.qtArguments.push_back(arg);
            result.qtArguments.push_back(args[++i]);
        } else {
            result.action = ProgramArguments::Action::Fail;
            result.error = "unknown option '" + arg + "'";
            return result;
        }
    }
    return result;
}

std::string HelpText(const std::string& program)
{
    // Every line fits a terminal of 80 columns.
    return "Usage: " + program + " [OPTION]... [FILE.eps | FOLDER]...\n"
           "  or:  " + program + " --convert [OPTION]... FILE.eps|FOLDER...\n"
           "Turns EPS figures into PDF files cropped to their bounding boxes, one PDF\n"
           "beside each figure, by running Ghostscript on each of them.\n"
           "\n"
           "The figures given (.eps, .epsi, .epsf, .ps) are added to the window's list as\n"
           "Select > Files adds them; each folder is searched as Select > Directory\n"
           "searches it, its sub-folders too while Include sub-dirs is ticked. Paths that\n"
           "do not exist or are no figures are skipped and listed on standard error. The\n"
           "window needs a display.\n"
           "\n" +
           ConvertHelpText(program) +
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "  --             end of the options: every later argument is a file or a folder\n"
           "\n"
           "Qt's own options, such as -platform NAME, -style NAME and -display DISPLAY,\n"
           "are passed on to Qt when the window opens.\n";
}

std::string VersionText()
{
    return "vellora " VELLORA_VERSION "\n"
           "Copyright (C) The VELLORA developers\n"
           "License GPL-3.0-or-later: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl-3.0.html>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string NoDisplayText(const std::string& program)
{
    return program + ": no display to show the window on; to convert without one: " + program +
           " --convert FILE.eps|FOLDER...\n";
}

bool ChoosesQtPlatform(const std::vector<std::string>& qtArguments)
{
    return std::any_of(qtArguments.begin(), qtArguments.end(), [](const std::string& arg) {
        if (!IsOption(arg))
            return false;
        const std::string_view name = OptionName(arg);
        return name == "platform" || name == "display";
    });
}
