// SPDX-License-Identifier: GPL-3.0-or-later
// The fork helper's serving mode, written once for both sides: an initialised helper that stays
// for the later runs of its user that would start it with the same words, reached on a socket.
//
//   vellora-gs-fork --serve=SOCKET MEMORY-LIMIT GS-WORD...
//       the helper's command line (GsForkProtocol.h) behind the option
// The helper leaves the program that started it at once, in a session of its own, and goes on only
// while no other holds the lock file beside SOCKET. It initialises in a folder of its own beside
// SOCKET, which goes once it is ready, then listens on SOCKET. A run connects and writes its hello
// line; when the hello's interpreter words and surroundings are the server's own, the server
// answers with its ready line, and from then on the connection carries the request and answer
// lines of GsForkProtocol.h for that run's figures alone, each forked from the server's pristine
// interpreter under the limits the hello gives, on the run's processors. A peer of another user,
// a hello of other words or surroundings, or none within kHelloLimitMs, is closed without a word.
// The end of a connection ends its figures' processes, the server's end every one. The server
// ends after kIdleSeconds without a connection, or once SOCKET is no longer its own.
#pragma once

#include "gsfork/GsForkProtocol.h"

#include <cstddef>
#include <string>
#include <vector>

namespace gsfork {

constexpr const char* kServeOption = "--serve=";
constexpr int kServeVersion = 1;
constexpr int kIdleSeconds = 60;
constexpr int kHelloLimitMs = 5000;

inline std::string LockPathOf(const std::string& socket)
{
    return socket + ".lock";
}

inline std::string InitialFolderOf(const std::string& socket)
{
    return socket + ".init";
}

// The environment's variables by which, besides its words, an initialised Ghostscript and the
// libraries it loads do otherwise than another: the dates its PDFs carry, where it reads files and
// fonts, the default paper, the programs and libraries found. A server serves only runs whose
// helper would see each of them as the server does.
constexpr const char* kServedVariables[] = {
    "SOURCE_DATE_EPOCH", "TZ", "PATH", "GS_LIB", "GS_FONTPATH", "GS_OPTIONS", "GS_DEVICE", "CIDFSUBSTPATH",
    "CIDFSUBSTFONT", "CIDFSUBSTFONTID", "PAPERSIZE", "PAPERCONF", "FONTCONFIG_FILE", "FONTCONFIG_PATH",
    "FONTCONFIG_SYSROOT", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CACHE_HOME", "LANG",
    "LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LD_LIBRARY_PATH", "LD_PRELOAD"};

// A variable as the surroundings hold it: "NAME=VALUE", or the name alone when it is not set.
inline std::string VariableEntry(const std::string& name, const char* value)
{
    return value ? name + "=" + value : name;
}

// What a run says when it connects.
struct Hello {
    int atOnce = 1;                          // the most of its figures that run at once
    std::vector<std::string> arguments;      // the helper's command line behind its name
    std::vector<std::string> surroundings;   // each served variable's entry, then the current folder
};

// The words the initialised interpreter depends on: the arguments without the limits before them.
inline std::vector<std::string> InterpreterWords(const std::vector<std::string>& arguments)
{
    const size_t first = kFirstGsWordArgument - 1;
    return arguments.size() > first ? std::vector<std::string>(arguments.begin() + first, arguments.end())
                                    : std::vector<std::string>();
}

namespace detail {

// A list of texts as one word: its count, then each text's bytes in hexadecimal.
inline std::string ListWord(const std::vector<std::string>& texts)
{
    static const char digits[] = "0123456789abcdef";
    std::string word = std::to_string(texts.size()) + ":";
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            word += ',';
        for (unsigned char c : texts[i]) {
            word += digits[c >> 4];
            word += digits[c & 15];
        }
    }
    return word;
}

inline int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

inline bool ParseListWord(const std::string& word, std::vector<std::string>& texts)
{
    const size_t colon = word.find(':');
    const long count = colon == std::string::npos ? -1 : Number(word.substr(0, colon));
    if (count < 0)
        return false;
    texts.assign(1, "");
    for (size_t i = colon + 1; i < word.size(); ++i) {
        if (word[i] == ',') {
            texts.emplace_back();
            continue;
        }
        const int high = HexDigit(word[i]), low = i + 1 < word.size() ? HexDigit(word[i + 1]) : -1;
        if (high < 0 || low < 0)
            return false;
        texts.back() += static_cast<char>(high * 16 + low);
        ++i;
    }
    if (count == 0 && texts.size() == 1 && texts[0].empty())
        texts.clear();
    return static_cast<long>(texts.size()) == count;
}

}  // namespace detail

// "hello VERSION AT-ONCE ARGUMENTS SURROUNDINGS"
inline std::string HelloLine(const Hello& hello)
{
    return "hello " + std::to_string(kServeVersion) + " " + std::to_string(hello.atOnce) + " " +
           detail::ListWord(hello.arguments) + " " + detail::ListWord(hello.surroundings) + "\n";
}

// A hello line of this version, without its line break; false when it is none.
inline bool ParseHello(const std::string& line, Hello& hello)
{
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        const size_t space = line.find(' ', start);
        fields.push_back(line.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    if (fields.size() != 5 || fields[0] != "hello" || detail::Number(fields[1]) != kServeVersion)
        return false;
    const long atOnce = detail::Number(fields[2]);
    if (atOnce < 1 || atOnce > 1 << 16)
        return false;
    hello.atOnce = static_cast<int>(atOnce);
    return detail::ParseListWord(fields[3], hello.arguments) && detail::ParseListWord(fields[4], hello.surroundings) &&
           hello.arguments.size() >= kFirstGsWordArgument;
}

}  // namespace gsfork
