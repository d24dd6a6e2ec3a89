// SPDX-License-Identifier: GPL-3.0-or-later
// What a conversion without the window writes: one line per error for tools, a progress line
// redrawn in place and a summary for people on a terminal.
#include "cli/ConsoleReport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

TEST(ConsoleReport, OffATerminalOnlyErrorsAreWritten)
{
    for (const bool quietOnTerminal : {false, true}) {
        std::ostringstream out;
        ConsoleReport report({out, quietOnTerminal, 80}, quietOnTerminal);
        report.Progress(0, 2, "a.eps");
        report.Error("a.eps", "Cannot find bounding box in the file");
        report.Progress(1, 2, "b.eps");
        report.Summary(1, 0, 1);
        EXPECT_EQ("vellora: a.eps: Cannot find bounding box in the file\n", out.str());
    }
}

TEST(ConsoleReport, OnATerminalTheProgressLineIsRedrawnInPlaceAndGivesWayToErrorsAndTheSummary)
{
    std::ostringstream out;
    ConsoleReport report({out, true, 80}, false);
    report.Progress(0, 3, "figs/long-name.eps");
    report.Progress(1, 3, "figs/b.eps");
    report.Error("figs/b.eps", "Ghostscript could not convert the file");
    report.Progress(2, 3, "c.eps");
    report.Summary(2, 0, 1);
    const std::string first = "vellora: 0/3 (0%) figs/long-name.eps";
    const std::string second = "vellora: 1/3 (33%) figs/b.eps";
    const std::string third = "vellora: 2/3 (66%) c.eps";
    EXPECT_EQ("\r" + first +
                  // a shorter line blanks out what is left of the longer one
                  "\r" + second + std::string(first.size() - second.size(), ' ') + "\r" + second +
                  "\r" + std::string(second.size(), ' ') + "\r" +
                  "vellora: figs/b.eps: Ghostscript could not convert the file\n" +
                  "\r" + second + "\r" + third + std::string(second.size() - third.size(), ' ') + "\r" + third +
                  "\r" + std::string(third.size(), ' ') + "\r" +
                  "vellora: 2 converted, 0 up to date, 1 failed\n",
              out.str());
}

TEST(ConsoleReport, ALongPathLosesItsBeginningToFitTheTerminal)
{
    std::ostringstream out;
    ConsoleReport report({out, true, 40}, false);
    // The cut falls into the second byte of a character.
    report.Progress(5, 10, "/home/user/papers/figures/\xC3\xA9t\xC3\xA9t\xC3\xA9-plot.eps");
    const std::string line = out.str().substr(1);
    EXPECT_EQ(0u, line.rfind("vellora: 5/10 (50%) ...", 0)) << line;
    EXPECT_LE(line.size(), 39u) << "one column stays free, so the line never wraps";
    EXPECT_EQ("-plot.eps", line.substr(line.size() - 9));
    const unsigned char afterDots = static_cast<unsigned char>(line[std::string("vellora: 5/10 (50%) ...").size()]);
    EXPECT_NE(0x80, afterDots & 0xC0) << "never half a character";
}

// A conversion of a watch: a line for each figure converted, on a terminal or not, none with
// --quiet; no summary, the progress line cleared instead; a note for people only.
TEST(ConsoleReport, EachFigureOfAWatchGetsALineAndNoSummaryEndsIt)
{
    const std::string progress = "\rvellora: 0/2 (0%) a.eps";
    const std::string cleared = "\r" + std::string(progress.size() - 1, ' ') + "\r";
    struct Case {
        bool terminal, quiet;
        std::string written;
    } cases[] = {
        {false, false, "vellora: a.eps: converted\nvellora: b.eps: Cannot find bounding box in the file\n"},
        {false, true, "vellora: b.eps: Cannot find bounding box in the file\n"},
        {true, false,
         progress + cleared + "vellora: a.eps: converted\n" + progress + cleared +
             "vellora: b.eps: Cannot find bounding box in the file\n" + progress + cleared + "vellora: watching\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.terminal) + std::to_string(c.quiet));
        std::ostringstream out;
        ConsoleReport report({out, c.terminal, 80}, c.quiet, true);
        report.Progress(0, 2, "a.eps");
        report.Converted("a.eps");
        report.Error("b.eps", "Cannot find bounding box in the file");
        report.Summary(1, 0, 1);
        report.Note("watching");
        EXPECT_EQ(c.written, out.str());
    }
}
