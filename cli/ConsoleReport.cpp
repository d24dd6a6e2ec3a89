// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConsoleReport.h"

#include <ostream>

namespace {

// Writes whole lines and a progress line redrawn in place to one stream. A whole line first wipes
// the progress line, then has Draw put it back below, with drawn_ remembering what is on the
// screen. Off a terminal or when quiet, Draw only flushes, so drawn_ stays empty and there is
// nothing to wipe.
const char* const kProgram = "vellora: ";
const char* const kElision = "...";

// The line fits within the terminal, so that a carriage return goes back to its start: a long
// path loses its beginning, where folders differ least from the last file's.
std::string Fitted(const std::string& head, const std::string& path, int columns)
{
    // One column stays free, as filling the last one can move the cursor to the next line; an
    // unknown width gives 0 and leaves the line uncut.
    const size_t room = columns > 0 ? static_cast<size_t>(columns - 1) : 0;
    if (room == 0 || head.size() + path.size() <= room)
        return head + path;
    if (head.size() + 3 >= room)
        return head.substr(0, room);
    // With 40 columns, room is 39: a head of 20 bytes and the dots leave 16, so a path of 50 bytes
    // is shown from byte 34.
    size_t from = path.size() - (room - head.size() - 3);
    while (from < path.size() && (static_cast<unsigned char>(path[from]) & 0xC0) == 0x80)
        ++from;   // never half a character
    return head + kElision + path.substr(from);
}

}  // namespace

ConsoleReport::ConsoleReport(const ConsoleStream& stream, bool quiet, bool eachFigure)
    : stream_(stream)
    , people_(stream.terminal && !quiet)
    , eachFigure_(eachFigure && !quiet)
{
}

void ConsoleReport::Error(const std::string& what, const std::string& cause)
{
    // A copy is needed because ClearLine empties drawn_; if it was empty already, Draw just
    // flushes the new line out.
    const std::string progress = drawn_;
    ClearLine();
    stream_.out << kProgram << what << ": " << cause << '\n';
    Draw(progress);
}

void ConsoleReport::Warning(const std::string& line)
{
    const std::string progress = drawn_;
    ClearLine();
    stream_.out << kProgram << line << '\n';
    Draw(progress);
}

void ConsoleReport::Converted(const std::string& shown)
{
    if (eachFigure_)
        Warning(shown + ": converted");
}

void ConsoleReport::Note(const std::string& line)
{
    if (people_)
        Warning(line);
}

void ConsoleReport::Progress(int done, int total, const std::string& shown)
{
    const int percent = total > 0 ? done * 100 / total : 100;
    Draw(Fitted(std::string(kProgram) + std::to_string(done) + "/" + std::to_string(total) + " (" +
                    std::to_string(percent) + "%) ",
                shown, stream_.columns));
}

void ConsoleReport::Summary(int converted, int upToDate, int failed)
{
    if (!people_)
        return;
    ClearLine();
    if (eachFigure_) {
        stream_.out.flush();
        return;   // each figure had its line
    }
    stream_.out << kProgram << converted << " converted, " << upToDate << " up to date, " << failed << " failed\n";
    stream_.out.flush();
}

void ConsoleReport::Draw(const std::string& line)
{
    if (!people_ || line.empty()) {
        stream_.out.flush();
        return;
    }
    // What is left of a longer line before is blanked out.
    const size_t blank = drawn_.size() > line.size() ? drawn_.size() - line.size() : 0;
    stream_.out << '\r' << line << std::string(blank, ' ');
    // The second pass leaves the cursor right after the text instead of after the blanks.
    if (blank > 0)
        stream_.out << '\r' << line;
    stream_.out.flush();
    drawn_ = line;
}

void ConsoleReport::ClearLine()
{
    if (drawn_.empty())
        return;
    stream_.out << '\r' << std::string(drawn_.size(), ' ') << '\r';
    drawn_.clear();
}
