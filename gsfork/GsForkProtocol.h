// SPDX-License-Identifier: GPL-3.0-or-later
// What the fork helper (vellora-gs-fork) and the program that starts it say to each other, written
// once for both sides: the helper's command line, its lines on standard input and output, and the
// file in which a figure's own output is left.
//
//   vellora-gs-fork MEMORY-LIMIT TIME-LIMIT GS-WORD...
//       the most bytes and seconds a figure's process may take (0: no limit), then the words a
//       per-file Ghostscript would get, without its output file and its input
// The helper initialises in its temporary folder (TMPDIR, which the Ghostscript launch sets to a
// folder of the run's), then writes the ready line once. Each request line asks for one figure;
// when that figure's process has ended, the helper answers with its exit code (kTimedOut for one
// it ended at the time limit). Only the helper's
// processes write the answers: what a figure prints goes to kOutputName in its own folder, its
// first kOutputLimit bytes. The end of its input, or of the program that started it, ends every
// figure's process at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace gsfork {

// The helper's command line: the most memory a figure's process may take (in bytes, as a decimal
// number; no file it writes may be larger either), the most seconds it may run (a decimal number, 0 for no limit), then the words of a
// per-file Ghostscript.
constexpr int kMemoryLimitArgument = 1;
constexpr int kTimeLimitArgument = 2;
constexpr int kFirstGsWordArgument = 3;
// The answer for a figure's process that the helper ended at the time limit, as the timeout
// command's: no figure's own end gives it.
constexpr int kTimedOut = 124;

// The file a figure's Ghostscript prints to, in its folder, and the most of it that is written.
constexpr const char* kOutputName = "vellora.gs-output";
constexpr size_t kOutputLimit = 65536;
// A request without its line break after this many bytes ends the helper.
constexpr size_t kRequestLimit = 65536;
// The name the Ghostscript library's file begins with: the file the ready line names, which the
// program compares with the library the configured Ghostscript loads.
constexpr const char* kLibraryName = "libgs.so";

namespace detail {

// A whole decimal number of digits alone, or -1.
inline long Number(const std::string& text)
{
    constexpr size_t kMostDigits = 18;   // within a long
    if (text.empty() || text.size() > kMostDigits)
        return -1;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace detail

// One figure to convert: "ID<TAB>FOLDER<TAB>INPUT<TAB>OUTPUT"; or one figure whose ink is to be
// measured (InkProgram.h), to a helper started with the ink's words: "ID<TAB>FOLDER<TAB>INPUT<TAB>
// MARK<TAB>ink", its answer in its output file marked with MARK. The figure's Ghostscript may
// read and write FOLDER only, an absolute path, and read INPUT.
struct Figure {
    enum class Kind { Convert, Ink };
    std::string id, folder, input, output;   // Ink: output is the mark
    Kind kind = Kind::Convert;
};

// The last field of a request for a figure's ink.
constexpr const char* kInkRequest = "ink";

inline std::string RequestLine(const Figure& figure)
{
    const std::string kind = figure.kind == Figure::Kind::Ink ? std::string("\t") + kInkRequest : std::string();
    return figure.id + "\t" + figure.folder + "\t" + figure.input + "\t" + figure.output + kind + "\n";
}

// A request line, without its line break; false when it is none.
inline bool ParseRequest(const std::string& line, Figure& figure)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    const bool ink = fields.size() == 5 && fields[4] == kInkRequest;
    if (fields.size() != 4 && !ink)
        return false;
    figure = {fields[0], fields[1], fields[2], fields[3], ink ? Figure::Kind::Ink : Figure::Kind::Convert};
    return !figure.id.empty() && figure.folder.size() > 1 && figure.folder[0] == '/';
}

// The answer once a figure's process has ended: "ID EXIT-CODE".
inline std::string AnswerLine(const std::string& id, int exitCode)
{
    return id + " " + std::to_string(exitCode) + "\n";
}

// The answer as the program reads it: the id and an exit code a process can end with, one blank
// between them and nothing else; false for anything else.
inline bool ParseAnswer(const std::string& line, long& id, int& exitCode)
{
    constexpr long kMostExitCode = 255;
    const size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return false;
    const long parsedId = detail::Number(line.substr(0, blank));
    const long code = detail::Number(line.substr(blank + 1));
    if (parsedId < 0 || code < 0 || code > kMostExitCode)
        return false;
    id = parsedId;
    exitCode = static_cast<int>(code);
    return true;
}

// The first line, once Ghostscript is initialised: "ready REVISION DEVICE INODE", Ghostscript's
// revision and the library file the helper runs (its file system and its number there).
struct Ready {
    long revision = -1;
    bool libraryKnown = false;
    uint64_t device = 0;
    uint64_t inode = 0;
};

inline std::string ReadyLine(long revision, uint64_t device, uint64_t inode)
{
    return "ready " + std::to_string(revision) + " " + std::to_string(device) + " " + std::to_string(inode) + "\n";
}


// The ready line as the program reads it: revision -1 when it is none.
inline Ready ParseReady(const std::string& line)
{
    std::istringstream words(line);
    std::string ready, revision, device, inode;
    Ready parsed;
    if (!(words >> ready >> revision >> device >> inode) || ready != "ready")
        return parsed;
    parsed.revision = detail::Number(revision);
    const long dev = detail::Number(device), ino = detail::Number(inode);
    if (parsed.revision >= 0 && dev >= 0 && ino >= 0) {
        parsed.libraryKnown = true;
        parsed.device = static_cast<uint64_t>(dev);
        parsed.inode = static_cast<uint64_t>(ino);
    }
    return parsed;
}

}  // namespace gsfork
