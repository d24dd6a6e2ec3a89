// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Answers.h"

#include "cli/ConvertCommand.h"
#include "cli/WatchCommand.h"
#include "platform/Terminal.h"

#include <cstdio>
#include <iostream>

// Acts on the parsed command line before a window exists: each action but Run ends here in an exit
// status, and Run ends here too when Qt has no display to use.
const char* const kProgramName = "vellora";

int AnswerOptions(const ProgramArguments& arguments, const std::string& program)
{
    // Run is left out since it prints nothing unless the display is missing, and that branch makes
    // the same call just before it writes.
    if (arguments.action != ProgramArguments::Action::Run)
        platform::UseParentConsole();
    switch (arguments.action) {
    case ProgramArguments::Action::Convert: {
        platform::CatchInterrupts();
        // The stream, the terminal test and the column count all refer to standard error, so they
        // must change together.
        const ConsoleStream stream{std::cerr, platform::IsTerminal(platform::StandardStream::Error),
                                   platform::TerminalColumns(platform::StandardStream::Error)};
        return arguments.convert.watch ? RunWatchCommand(arguments.convert, stream)
                                       : RunConvertCommand(arguments.convert, stream);
    }
    case ProgramArguments::Action::Help:
        std::fputs(HelpText(program).c_str(), stdout);
        return 0;
    case ProgramArguments::Action::Version:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case ProgramArguments::Action::Fail:
        std::fputs(UsageErrorText(program, arguments.error).c_str(), stderr);
        return 2;
    // Run alone gets past the switch; the other cases return.
    case ProgramArguments::Action::Run:
        break;
    }
    // Qt would abort without a display to connect to.
    if (!ChoosesQtPlatform(arguments.qtArguments) && !platform::DisplayNamed()) {
        platform::UseParentConsole();
        std::fputs(NoDisplayText(program).c_str(), stderr);
        return 2;
    }
    return -1;
}
