// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/GsCommand.h"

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

// The program, the fixed options and the user's parameters, then Ghostscript's output and what it
// runs.
std::vector<std::string> WordsFor(const ConversionSettings& settings, const std::string& outputPath,
                                  const std::string& inputPath, std::initializer_list<const char*> ownOptions)
{
    std::vector<std::string> words = {settings.program};
    words.insert(words.end(), std::begin(kFixedOptions), std::end(kFixedOptions));
    for (std::string& w : platform::SplitCommandLine(settings.parameters))
        words.push_back(std::move(w));
    words.insert(words.end(), ownOptions.begin(), ownOptions.end());
    words.push_back("-sOutputFile=" + DoublePercents(outputPath));
    words.push_back("-f");
    words.push_back(inputPath);
    return words;
}

}  // namespace

std::vector<std::string> ConversionArguments(const ConversionSettings& settings, const std::string& outputPath,
                                             const std::string& inputPath)
{
    return WordsFor(settings, outputPath, inputPath, {});
}

std::vector<std::string> BatchArguments(const ConversionSettings& settings, const std::string& parkPath,
                                        const std::string& driverPath)
{
    // A pause at a page would read its key press from the commands.
    return WordsFor(settings, parkPath, driverPath, {"-dNOPAUSE"});
}

std::string ConversionCommandLine(const ConversionSettings& settings, const std::string& outputPath,
                                  const std::string& inputPath)
{
    std::string line;
    for (const std::string& w : ConversionArguments(settings, outputPath, inputPath))
        line += (line.empty() ? "" : " ") + platform::QuoteArgument(w);
    return line;
}

platform::LaunchOptions LaunchIn(const std::string& workFolder, std::vector<std::string> arguments)
{
    platform::LaunchOptions options;
    options.arguments = std::move(arguments);
    // Safe mode lets Ghostscript read and write its temporary folder: that is the run's own.
    for (const char* name : {"TMPDIR", "TEMP", "TMP"})
        options.setEnvironment.emplace_back(name, workFolder);
    // Ghostscript reads further options from this variable, past every check of the program's.
    options.unsetEnvironment.push_back("GS_OPTIONS");
    return options;
}

}  // namespace gscommand
