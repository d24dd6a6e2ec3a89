// SPDX-License-Identifier: GPL-3.0-or-later
// What the user reads of a figure that failed: the error box's text and the console's one line,
// both made from the figure's outcome.
#include "convert/RunMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

FigureOutcome Outcome(int code, std::string gsError = "", std::string writeError = "")
{
    FigureOutcome outcome;
    outcome.code = code;
    outcome.epsPath = "/f/plot 1.eps";
    outcome.pdfPath = "/f/plot 1.pdf";
    outcome.tempEpsPath = "/w/f000000001/vellora.tmp-of-eps";
    outcome.gsError = std::move(gsError);
    outcome.writeError = std::move(writeError);
    return outcome;
}

// A figure whose Ghostscript was ended at the run's time limit.
FigureOutcome EndedAt(int seconds)
{
    FigureOutcome outcome = Outcome(-12);
    outcome.timeLimitSeconds = seconds;
    return outcome;
}

// The texts the user reads, each naming the file it is about, and the same as one line.
TEST(RunMessages, EveryCodeInTheBoxAndOnTheConsole)
{
    const struct {
        FigureOutcome outcome;
        std::string message;
        std::string line;
    } cases[] = {
        {Outcome(0), "", ""},
        {Outcome(-1), "File size must be less than 2Gb!", "File size must be less than 2Gb!"},
        {Outcome(-2), "Cannot create temporary file:\r\r/w/f000000001/vellora.tmp-of-eps",
         "Cannot create temporary file: /w/f000000001/vellora.tmp-of-eps"},
        {Outcome(-3), "Cannot open the file:\r\r/f/plot 1.eps", "Cannot open the file"},
        {Outcome(-4), "Cannot find bounding box in the file:\r\r/f/plot 1.eps", "Cannot find bounding box in the file"},
        {Outcome(-5), "Corrupted bounding box in the file:\r\r/f/plot 1.eps", "Corrupted bounding box in the file"},
        {Outcome(-6), "Cannot write the file:\r\r/w/f000000001/vellora.tmp-of-eps",
         "Cannot write the file: /w/f000000001/vellora.tmp-of-eps"},
        {Outcome(-7), "Ghostscript could not convert the file:\r\r/f/plot 1.eps", "Ghostscript could not convert the file"},
        {Outcome(-8), "Cannot write the file:\r\r/f/plot 1.pdf", "Cannot write the file: /f/plot 1.pdf"},
        {Outcome(-9), "Cannot find the PostScript section in the file:\r\r/f/plot 1.eps",
         "Cannot find the PostScript section in the file"},
        {Outcome(-10), "Unexpected error while converting the file:\r\r/f/plot 1.eps",
         "Unexpected error while converting the file"},
        {Outcome(-11), "Ghostscript did not make one page of the bounding box of the file:\r\r/f/plot 1.eps",
         "Ghostscript did not make one page of the bounding box of the file"},
        {Outcome(-12), "Ghostscript did not finish the file within the time limit of 0 s:\r\r/f/plot 1.eps",
         "Ghostscript did not finish the file within the time limit of 0 s"},
        {Outcome(-13), "The figure draws nothing, so it has no drawing's box to convert to:\r\r/f/plot 1.eps",
         "The figure draws nothing, so it has no drawing's box to convert to"},
        {Outcome(-14, "Error: /undefined in foo"),
         "Cannot measure the drawing's box of the file:\r\r/f/plot 1.eps\r\rError: /undefined in foo",
         "Cannot measure the drawing's box of the file: Error: /undefined in foo"},
        {Outcome(-15), "Undocumented error", "Undocumented error"},
        {Outcome(7), "Undocumented error", "Undocumented error"},
        // Ghostscript's own first error line says why, and the system's reason.
        {Outcome(-7, "Error: /undefined in foo"),
         "Ghostscript could not convert the file:\r\r/f/plot 1.eps\r\rError: /undefined in foo",
         "Ghostscript could not convert the file: Error: /undefined in foo"},
        {Outcome(-8, "", "No space left on device"), "Cannot write the file:\r\r/f/plot 1.pdf\r\rNo space left on device",
         "Cannot write the file: /f/plot 1.pdf: No space left on device"},
        // The run's own time limit.
        {EndedAt(30),
         "Ghostscript did not finish the file within the time limit of 30 s:\r\r/f/plot 1.eps",
         "Ghostscript did not finish the file within the time limit of 30 s"},
        // Only the cause that belongs to the code is told.
        {Outcome(-3, "Error: /undefined in foo", "Permission denied"), "Cannot open the file:\r\r/f/plot 1.eps",
         "Cannot open the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome.code);
        EXPECT_EQ(c.message, FigureMessage(c.outcome));
        EXPECT_EQ(c.line, FigureLine(c.outcome));
    }
}

// The console's line names no file twice and takes nothing of the box's layout: a figure whose
// name holds line breaks or colons is not cut into pieces, and a PDF that is the figure itself is
// named once, by the line's start.
TEST(RunMessages, TheLineIsMadeFromTheOutcomeNotFromTheBoxText)
{
    FigureOutcome odd = Outcome(-4);
    odd.epsPath = "/f/a\r\rb: \nc.eps";
    EXPECT_EQ("Cannot find bounding box in the file", FigureLine(odd));
    EXPECT_EQ("Cannot find bounding box in the file:\r\r/f/a\r\rb: \nc.eps", FigureMessage(odd));

    FigureOutcome ownPdf = Outcome(-8);
    ownPdf.pdfPath = ownPdf.epsPath;
    EXPECT_EQ("Cannot write the file", FigureLine(ownPdf));

    FigureOutcome spaced = Outcome(-7, "Error: /ioerror in --showpage--  ");
    EXPECT_EQ("Ghostscript could not convert the file: Error: /ioerror in --showpage--", FigureLine(spaced));
}

}  // namespace

// After a run: the status bar's count, and each entry's note made from its outcome: the message
// of a figure that failed, with line breaks; of one cut by its box, where and how to see it.
TEST(RunMessages, TheRunsCountAndEachEntrysNote)
{
    EXPECT_EQ("46 converted", RunSummaryText(46, 0, 0, false));
    EXPECT_EQ("44 converted, 2 failed", RunSummaryText(44, 2, 0, false));
    EXPECT_EQ("44 converted (1 draws past its box), 2 failed", RunSummaryText(44, 2, 1, false));
    EXPECT_EQ("45 converted (3 draw past their box)", RunSummaryText(45, 0, 3, false));
    EXPECT_EQ("2 converted; the run was cancelled", RunSummaryText(2, 0, 0, true));

    EXPECT_EQ("Cannot open the file:\n\n/f/plot 1.eps", FigureNote(Outcome(-3)));
    FigureOutcome cut = Outcome(0);
    cut.boxChecked = true;
    preview::Ink ink;
    ink.kind = preview::Ink::Kind::Drawn;
    ink.left = -12;
    ink.top = 53;
    ink.right = 90;
    cut.box = preview::CompareBox(100, 50, ink);
    EXPECT_TRUE(cut.Cut());
    EXPECT_EQ("The drawing extends past its box: left 12 pt, top 3 pt; the PDF cuts it off. F3 shows it in the Preview.",
              FigureNote(cut));
    EXPECT_EQ("the drawing extends past its box: left 12 pt, top 3 pt", FigureBoxLine(cut));
    cut.boxChecked = false;   // the run did not check it
    EXPECT_FALSE(cut.Cut());
    EXPECT_EQ("", FigureNote(cut));
    EXPECT_EQ("", FigureBoxLine(cut));
    EXPECT_EQ("", FigureNote(Outcome(0)));
}
