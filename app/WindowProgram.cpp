// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowProgram.h"

#include "app/Answers.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"

namespace {

// VELLORA_WINDOW_PROGRAM, the file's name, comes from the build; an install puts the file into
// libexec/vellora/ beside the program's bin/, as it does the fork helper.
const char* const kWindowProgram = VELLORA_WINDOW_PROGRAM;

// Ends with a delimiter, so a file name can be appended directly and ProgramFolderOf can compare
// it with the end of a folder.
std::string InstallFolder()
{
    return std::string("libexec") + platform::PathDelim + "vellora" + platform::PathDelim;
}

std::string BinFolder()
{
    return std::string("bin") + platform::PathDelim;
}

}  // namespace

std::string WindowProgramPath()
{
    const std::string dir = platform::ExtractFilePath(platform::ExecutablePath());
    // The trailing delimiter has to go first, or ExtractFilePath would return the same folder
    // instead of the one above: /usr/bin/ leads to /usr/.
    const std::string parent = platform::ExtractFilePath(platform::ExcludeTrailingPathDelimiter(dir));
    // The order decides: a copy beside the program wins over an installed one.
    for (const std::string& path : {dir + kWindowProgram, parent + InstallFolder() + kWindowProgram}) {
        if (platform::FileExists(path))
            return path;
    }
    return {};
}

std::string ProgramFolderOf(const std::string& programFile)
{
    const std::string dir = platform::ExtractFilePath(programFile);
    const std::string installed = InstallFolder();
    // The size test keeps the subtraction from wrapping round and leaves something in front of the
    // suffix. /usr/libexec/vellora/ becomes /usr/ and then /usr/bin/.
    if (dir.size() > installed.size() && dir.compare(dir.size() - installed.size(), installed.size(), installed) == 0) {
        const std::string bin = dir.substr(0, dir.size() - installed.size()) + BinFolder();
        if (platform::FileExists(bin + kProgramName))
            return bin;
    }
    return dir;
}

// An empty path is WindowProgramPath's answer when it found nothing, and selects the message that
// names both places.
std::string NoWindowProgramText(const std::string& program, const std::string& path)
{
    if (path.empty())
        return program + ": the window's program " + kWindowProgram + " is missing beside " + program + " and in ../" +
               InstallFolder() + "\n";
    return program + ": cannot start the window's program " + path + ": " + platform::LastErrorText() + "\n";
}
