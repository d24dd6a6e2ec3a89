// SPDX-License-Identifier: GPL-3.0-or-later
// The run's messages, for every view of a run: the error box's text about a figure that failed
// or a run that may not start, and the console's one line for each. Each is made from the
// outcome or the check, never from the other's text.
#pragma once

#include "convert/FigureOutcome.h"
#include "ghostscript/GsChoice.h"

#include <string>

// The error box's text about the figure ("Cannot open the file:\r\r/f/a.eps"); empty for a figure
// that was converted.
std::string FigureMessage(const FigureOutcome& outcome);
// What went wrong with the figure, as one line of the console's, which names the figure already:
// "Cannot open the file", "Ghostscript could not convert the file: Error: /undefined in foo",
// "Cannot write the file: /f/a.pdf: No space left on device". Empty for a figure converted.
std::string FigureLine(const FigureOutcome& outcome);

// What the check beside the conversion found of a converted figure's drawing, as a line's cause
// ("the drawing extends past its box: left 12 pt"); empty when it found nothing to tell, or did
// not check.
std::string FigureBoxLine(const FigureOutcome& outcome);
// What the window's entry of the figure says after the run (its tooltip): the error box's text
// of a figure that failed, with line breaks; of a converted figure whose drawing extends past its
// box, that, and how to see it; else nothing.
std::string FigureNote(const FigureOutcome& outcome);
// The status bar's line after a run: "46 converted", "44 converted (3 draw past their box), 2
// failed".
std::string RunSummaryText(int converted, int failed, int cut, bool cancelled);

// The error box's text about a run that may not start; empty for one that may.
std::string RunRefusalMessage(const RunCheck& check);

// A line of the console's: what it is about, and what is wrong with it.
struct ConsoleLine {
    std::string about;
    std::string cause;
};
// The console's line about a run that may not start ("configuration", "The parameter ...").
ConsoleLine RunRefusalLine(const RunCheck& check);
