// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the lines of the fork helper's protocol as each side reads them, the request on
// the helper's side and the answer and ready line on the program's, each against a second,
// independently written reading of its grammar, and each accepted line written back as it came.
#include "gsfork/GsForkProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& line)
{
    std::fprintf(stderr, "protocol invariant broken (%s) for %zu bytes\n", what, line.size());
    std::abort();
}

bool Digits(const std::string& text, size_t most)
{
    if (text.empty() || text.size() > most)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

std::vector<std::string> Split(const std::string& line, char by)
{
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == by)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// A request: four fields between tabs, or five whose last names the ink's measure; an id, an
// absolute folder that is not the root.
void CheckRequest(const std::string& line)
{
    gsfork::Figure figure;
    const bool ok = gsfork::ParseRequest(line, figure);
    const std::vector<std::string> fields = Split(line, '\t');
    const bool shaped = fields.size() == 4 || (fields.size() == 5 && fields[4] == gsfork::kInkRequest);
    const bool expected = shaped && !fields[0].empty() && fields[1].size() > 1 && fields[1][0] == '/';
    if (ok != expected)
        Fail(ok ? "request accepted against the grammar" : "request refused against the grammar", line);
    if (ok && gsfork::RequestLine(figure) != line + "\n")
        Fail("request written back otherwise", line);
}

// An answer: an id and an exit code of 0 to 255, whole decimal numbers, one blank between.
void CheckAnswer(const std::string& line)
{
    long id = -7;
    int code = -7;
    const bool ok = gsfork::ParseAnswer(line, id, code);
    const std::vector<std::string> words = Split(line, ' ');
    const bool expected = words.size() == 2 && Digits(words[0], 18) && Digits(words[1], 18) &&
                          std::strtoll(words[1].c_str(), nullptr, 10) <= 255;
    if (ok != expected)
        Fail(ok ? "answer accepted against the grammar" : "answer refused against the grammar", line);
    if (ok && (id != std::strtol(words[0].c_str(), nullptr, 10) || code != std::atoi(words[1].c_str())))
        Fail("answer read as other numbers", line);
    if (!ok && (id != -7 || code != -7))
        Fail("a refused answer changed what it was given", line);
}

// A ready line: read for its library only when all three numbers are whole, and then written
// back as the same numbers.
void CheckReady(const std::string& line)
{
    const gsfork::Ready ready = gsfork::ParseReady(line);
    if (ready.libraryKnown && ready.revision < 0)
        Fail("a library without a revision", line);
    if (ready.libraryKnown) {
        const gsfork::Ready again = gsfork::ParseReady(gsfork::ReadyLine(ready.revision, ready.device, ready.inode));
        if (!again.libraryKnown || again.revision != ready.revision || again.device != ready.device ||
            again.inode != ready.inode)
            Fail("ready line written back otherwise", line);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    CheckRequest(line);
    CheckAnswer(line);
    CheckReady(line);
    return 0;
}
