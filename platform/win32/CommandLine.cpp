// SPDX-License-Identifier: GPL-3.0-or-later
// Command lines on Windows follow the C runtime's rules, by which every program started here
// splits its own: blanks and tabs part words, double quotes group them, and backslashes are
// plain except right before a double quote, where each pair gives one and an odd one escapes it.
#include "platform/Attributes.h"
#include "platform/CommandLine.h"
#include "platform/Find.h"
#include "platform/Names.h"
#include "platform/win32/WinApi.h"

#include <shellapi.h>

#include <algorithm>

namespace platform {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool NeedsQuotes(const std::string& word)
{
    return word.empty() || word.find_first_of(" \t\n\v\"") != std::string::npos;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    const size_t n = line.size();
    for (;;) {
        while (i < n && IsBlank(line[i]))
            ++i;
        if (i == n)
            return words;
        std::string word;
        bool quoted = false;
        while (i < n && (quoted || !IsBlank(line[i]))) {
            size_t slashes = 0;
            while (i < n && line[i] == '\\') {
                ++slashes;
                ++i;
            }
            if (i < n && line[i] == '"') {
                word.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    word += '"';   // an escaped quote
                } else if (quoted && i + 1 < n && line[i + 1] == '"') {
                    word += '"';   // two quotes inside quotes: one, and the quoted part ends
                    ++i;
                    quoted = false;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                word.append(slashes, '\\');
                if (i < n && (quoted || !IsBlank(line[i])))
                    word += line[i++];
            }
        }
        words.push_back(word);
    }
}

std::string QuoteArgument(const std::string& word)
{
    if (!NeedsQuotes(word))
        return word;
    std::string quoted = "\"";
    for (size_t i = 0;; ++i) {
        size_t slashes = 0;
        while (i < word.size() && word[i] == '\\') {
            ++slashes;
            ++i;
        }
        if (i == word.size()) {
            quoted.append(slashes * 2, '\\');   // doubled, so that the closing quote stays one
            break;
        }
        if (word[i] == '"')
            quoted.append(slashes * 2 + 1, '\\');
        else
            quoted.append(slashes, '\\');
        quoted += word[i];
    }
    return quoted + "\"";
}

std::vector<std::string> CommandLineWords(int argc, char** argv)
{
    // main's arguments are in the ANSI code page, which cannot hold every name.
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(win::Utf8(words[i]));
    LocalFree(words);
    return result;
}

std::vector<std::string> ExpandFileArgument(const std::string& word)
{
    // cmd.exe and the other shells here hand wildcards over as they are; no name can hold one.
    size_t nameStart = word.size();
    while (nameStart > 0 && !IsPathDelimiter(word[nameStart - 1]))
        --nameStart;
    if (word.find_first_of("*?", nameStart) == std::string::npos)
        return {word};
    std::vector<std::string> names;
    FileFind find(word, faDirectory);
    while (const FindEntry* entry = find.Next())
        names.push_back(entry->Name());
    if (names.empty())
        return {word};
    std::sort(names.begin(), names.end(), NameOrderLess);
    const std::string folder = word.substr(0, nameStart);
    for (std::string& name : names)
        name.insert(0, folder);
    return names;
}

}  // namespace platform
