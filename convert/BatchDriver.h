// SPDX-License-Identifier: GPL-3.0-or-later
// The PostScript program that converts figure after figure in one Ghostscript, the command line
// that names each figure to it, and the lines it answers with.
#pragma once

#include <string>
#include <vector>

namespace batchdriver {

// The driver's text. Every answer starts with "VELLORA" and nonce; between figures Ghostscript's
// output goes to parkPath.
std::string Program(const std::string& nonce, const std::string& parkPath);

// The command that converts the figure at input, the index-th of the run. Its PDF is opened as
// output and at once renamed to held, so that anything the figure makes reopen as output shows.
std::string Command(const std::string& input, const std::string& output, const std::string& held, int index);

// A text as a PostScript string, every byte kept.
std::string PsString(const std::string& text);

enum class ReplyKind { Other, Ready, Open, Done, Broken };

// What a line of Ghostscript's output says.
struct DriverReply {
    ReplyKind kind = ReplyKind::Other;
    int index = -1;                       // Open and Done: the figure's index
    std::vector<std::string> flags;       // Done: what went wrong, what was left behind
};

// Reads one line; every line without the nonce is Other.
DriverReply ParseReply(const std::string& line, const std::string& nonce);

// The flags of a Done line: what went wrong with the figure itself.
inline constexpr const char* kFigureFailed = "error";      // an error stopped it
inline constexpr const char* kManyPages = "pages";         // it turned more than one page
inline constexpr const char* kRedirected = "outputfile";   // its output went elsewhere on the way
// ... and what it left behind in the process, which then serves no further figure.
inline constexpr const char* kTaintFlags[] = {"global", "globaldict", "distiller", "fonts", "resources"};

}  // namespace batchdriver
