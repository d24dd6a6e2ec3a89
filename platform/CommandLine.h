// SPDX-License-Identifier: GPL-3.0-or-later
// Command lines split into words and words quoted by the system's rules, and this program's own.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Splits a command line into words by the system's rules for command lines (on POSIX: as a shell
// splits words: blanks, single and double quotes, backslash; on Windows: as the C runtime splits
// them: blanks, double quotes, backslashes before a quote), without any expansion.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// Quotes one word so that SplitCommandLine gives it back unchanged; plain words stay as they are.
std::string QuoteArgument(const std::string& word);
// True when the system hands text to a started program exactly as it stands, as an argument or
// in the environment: no NUL byte, at which the system ends the argument (on Windows the whole
// command line), and on Windows nothing that is no UTF-8, which would arrive replaced.
bool IsPassableArgument(const std::string& text);
// This program's own command line as UTF-8 words, its name first: main's arguments where the
// system hands them over so, the system's own command line where main's would be in a narrower
// code page.
std::vector<std::string> CommandLineWords(int argc, char** argv);
// The paths a file or folder given on this program's command line stands for. Where the shell
// expands wildcards before the program starts (POSIX), the word itself. On Windows, where each
// program expands its own, a * or ? in the word's last part makes it the entries that match it
// there (files and folders, not hidden or system ones), in name order, each with the word's folder
// part as typed; a word that matches nothing stays as it is.
std::vector<std::string> ExpandFileArgument(const std::string& word);

}  // namespace platform
