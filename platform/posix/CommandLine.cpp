// SPDX-License-Identifier: GPL-3.0-or-later
// Command lines on POSIX: a command line typed by the user is split into words as a shell would
// split it (blanks part words, quotes and backslashes group and escape them), and a word is
// quoted the same way for people to read.
#include "platform/CommandLine.h"

namespace platform {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool IsPlainWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 ||
           c == '@' || c == '%' || c == '+' || c == '=' || c == ':' || c == ',' || c == '.' ||
           c == '/' || c == '_' || c == '-';
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        const char c = line[i];
        if (IsBlank(c)) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            ++i;
        } else if (c == '\\') {
            if (i + 1 < n && line[i + 1] == '\n') {
                i += 2;  // a line continuation joins the lines
                continue;
            }
            inWord = true;
            word += i + 1 < n ? line[i + 1] : '\\';
            i += 2;
        } else if (c == '\'') {
            inWord = true;
            const size_t close = line.find('\'', i + 1);
            const size_t stop = close == std::string::npos ? n : close;
            word.append(line, i + 1, stop - i - 1);
            i = stop + 1;
        } else if (c == '"') {
            inWord = true;
            ++i;
            while (i < n && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < n) {
                    const char next = line[i + 1];
                    if (next == '\n') {
                        i += 2;
                        continue;
                    }
                    if (next == '$' || next == '`' || next == '"' || next == '\\') {
                        word += next;
                        i += 2;
                        continue;
                    }
                }
                word += line[i++];
            }
            ++i;  // the closing quote
        } else {
            inWord = true;
            word += c;
            ++i;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::string QuoteArgument(const std::string& word)
{
    bool plain = !word.empty();
    for (unsigned char c : word)
        plain = plain && IsPlainWordByte(c);
    if (plain)
        return word;
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

bool IsPassableArgument(const std::string& text)
{
    return text.find('\0') == std::string::npos;
}

std::vector<std::string> CommandLineWords(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

std::vector<std::string> ExpandFileArgument(const std::string& word)
{
    // The shell has expanded what was meant to be expanded; a * left is part of a name.
    return {word};
}

}  // namespace platform
