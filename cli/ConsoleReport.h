// SPDX-License-Identifier: GPL-3.0-or-later
// What a conversion without the window writes for people and for tools: one line on standard
// error per error, always; on a terminal also a progress line redrawn in place and a summary.
#pragma once

#include <iosfwd>
#include <string>

// Where the report goes: the stream, whether it is a terminal and how wide.
struct ConsoleStream {
    std::ostream& out;
    bool terminal = false;
    int columns = 0;   // 0: not known
};

class ConsoleReport {
public:
    // quiet: errors only, even on a terminal. eachFigure: a line for each figure converted, too,
    // and no summary (a conversion of a watch).
    ConsoleReport(const ConsoleStream& stream, bool quiet, bool eachFigure = false);

    // A line of its own naming what failed and why; the progress line is drawn again below it.
    void Error(const std::string& what, const std::string& cause);
    // A warning that is a whole line already, shown as an error is.
    void Warning(const std::string& line);
    // The figure shown was converted: a line of its own where each figure gets one.
    void Converted(const std::string& shown);
    // A whole line for people only, as the summary is.
    void Note(const std::string& line);
    // done of total figures are through; the one named shown is the one being converted.
    void Progress(int done, int total, const std::string& shown);
    void Summary(int converted, int upToDate, int failed);

private:
    void Draw(const std::string& line);
    void ClearLine();

    const ConsoleStream stream_;
    const bool people_;        // the progress line and the summary are shown
    const bool eachFigure_;    // a line for each figure converted, and no summary
    std::string drawn_;        // the progress line now on the screen
};
