// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: command-line quoting and splitting. Every word survives QuoteArgument and
// SplitCommandLine unchanged, alone and in a line of several; splitting any bytes is safe and
// quoting its words again gives the same words.
#include "platform/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "command-line invariant broken: %s\n", what);
    std::abort();
}

std::string JoinQuoted(const std::vector<std::string>& words)
{
    std::string line;
    for (const auto& w : words) {
        if (!line.empty())
            line += ' ';
        line += platform::QuoteArgument(w);
    }
    return line;
}

// The input cut at every byte 0xFF: the words of a command line to be built.
std::vector<std::string> WordsOf(const std::string& bytes)
{
    std::vector<std::string> words(1);
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) == 0xFF)
            words.emplace_back();
        else
            words.back() += c;
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    if (platform::SplitCommandLine(platform::QuoteArgument(bytes)) != std::vector<std::string>{bytes})
        Fail("split(quote(x)) != {x}");

    const std::vector<std::string> words = WordsOf(bytes);
    if (platform::SplitCommandLine(JoinQuoted(words)) != words)
        Fail("split(quote(w1) ' ' quote(w2) ...) != {w1, w2, ...}");

    // A command line as typed (the user's Ghostscript parameters): any bytes split without
    // harm, and its words quoted again split to the same words.
    const std::vector<std::string> typed = platform::SplitCommandLine(bytes);
    if (platform::SplitCommandLine(JoinQuoted(typed)) != typed)
        Fail("split(join(quote(split(x)))) != split(x)");
    return 0;
}
