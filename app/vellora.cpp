// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: the command line answered without a window (a conversion, its help, its
// version); for the window, the windows' program started in this one's place with the same
// command line. It loads no window library, so that a build that calls it once per figure does not
// pay for one each time.
#include "app/Answers.h"
#include "app/Arguments.h"
#include "app/WindowProgram.h"
#include "platform/CommandLine.h"
#include "platform/Process.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    const std::vector<std::string> words = platform::CommandLineWords(argc, argv);
    const ProgramArguments arguments = ParseArguments(words);
    if (const int answered = AnswerOptions(arguments, kProgramName); answered >= 0)
        return answered;
    const std::string windows = WindowProgramPath();
    if (!windows.empty())
        platform::RunInPlace(windows, std::vector<std::string>(argv, argv + argc));
    std::fputs(NoWindowProgramText(kProgramName, windows).c_str(), stderr);
    return 2;
}
