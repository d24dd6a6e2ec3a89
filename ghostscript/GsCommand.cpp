// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/GsCommand.h"
#include "platform/CommandLine.h"
#include "platform/Names.h"
#include "platform/Process.h"

#include <cstdio>

namespace gscommand {

namespace {

// Always safe mode (an EPS is a program) and never a page turned by the text's direction; the
// user's own options come later and may still override the rotation.
const char* const kFixedOptions[] = {"-dSAFER", "-dAutoRotatePages=/None"};

// Ghostscript reads "%d" in an output name as a page-number template.
std::string DoublePercents(const std::string& path)
{
    std::string out;
    for (char c : path) {
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

// The program, the fixed options and the user's parameters.
std::vector<std::string> InitialWords(const ConversionSettings& settings)
{
    std::vector<std::string> words = {settings.program};
    words.insert(words.end(), std::begin(kFixedOptions), std::end(kFixedOptions));
    for (std::string& w : platform::SplitCommandLine(settings.parameters))
        words.push_back(std::move(w));
    return words;
}

bool StartsWith(const std::string& word, const char* prefix)
{
    return word.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Options an initialised Ghostscript holds as a fresh one would: definitions, resolution and
// size, quiet. The rest (files, code, paths for files) runs or reads something at the start.
bool IsPlainOption(const std::string& word)
{
    for (const char* prefix : {"-d", "-D", "-s", "-S", "-r", "-g", "-q"}) {
        if (StartsWith(word, prefix))
            return true;
    }
    return false;
}

// Paper fixed by the command line is set up by the first device the interpreter opens, which an
// initialised one never opens for a figure.
bool FixesPaper(const std::string& word)
{
    const std::string lower = platform::LowerAscii(word);
    for (const char* prefix : {"-dfixedmedia", "-sfixedmedia", "-dnodisplay", "-snodisplay"}) {
        if (StartsWith(lower, prefix))
            return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> ConversionArguments(const ConversionSettings& settings, const std::string& outputPath,
                                             const std::string& inputPath)
{
    std::vector<std::string> words = InitialWords(settings);
    words.push_back("-sOutputFile=" + DoublePercents(outputPath));
    words.push_back("-f");
    words.push_back(inputPath);
    return words;
}

std::vector<std::string> InitialArguments(const ConversionSettings& settings)
{
    return InitialWords(settings);
}

bool ForkableParameters(const std::string& parameters)
{
    std::string device;
    for (const std::string& word : platform::SplitCommandLine(parameters)) {
        if (!IsPlainOption(word) || FixesPaper(word))
            return false;
        for (const char* prefix : {"-sDEVICE=", "-dDEVICE="}) {
            if (StartsWith(word, prefix))
                device = word.substr(std::char_traits<char>::length(prefix));
        }
    }
    return device == "pdfwrite";
}

std::string ConversionCommandLine(const ConversionSettings& settings, const std::string& outputPath,
                                  const std::string& inputPath)
{
    std::string line;
    for (const std::string& w : ConversionArguments(settings, outputPath, inputPath))
        line += (line.empty() ? "" : " ") + platform::QuoteArgument(w);
    return line;
}

std::string PsString(const std::string& text)
{
    std::string out = "(";
    for (unsigned char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + ")";
}

platform::LaunchOptions LaunchIn(const std::string& workFolder, std::vector<std::string> arguments)
{
    platform::LaunchOptions options;
    options.arguments = std::move(arguments);
    // Safe mode lets Ghostscript read and write its temporary folder: that is the run's own.
    for (const char* name : {"TMPDIR", "TEMP", "TMP"})
        options.setEnvironment.emplace_back(name, workFolder);
    // Ghostscript takes further options from GS_OPTIONS, past every check of the program's; adds
    // the folders of GS_LIB and GS_FONTPATH to what safe mode lets a figure read; takes its
    // device from GS_DEVICE, and where to look for the font that stands in for a missing CIDFont
    // from the CIDFSUBST ones. A figure's Ghostscript gets none of them.
    for (const char* name : {"GS_OPTIONS", "GS_LIB", "GS_FONTPATH", "GS_DEVICE", "CIDFSUBSTPATH", "CIDFSUBSTFONT",
                             "CIDFSUBSTFONTID"})
        options.unsetEnvironment.emplace_back(name);
    return options;
}

}  // namespace gscommand
