// SPDX-License-Identifier: GPL-3.0-or-later
// What came of one figure of a run: its PDF written, or why not. The worker hands it to its view
// as a value, with the figure's index; the view says it in its own words (RunMessages).
#pragma once

#include "check/BoxCheck.h"

#include <string>

// The codes of a figure that failed, as the run reports them.
namespace cnv {
constexpr int kOk = 0;
constexpr int kTooLarge = -1;            // the file is 2 GiB or larger
constexpr int kCannotCreateStreamedTemp = -2;
constexpr int kCannotOpen = -3;
constexpr int kNoBox = -4;
constexpr int kCorruptBox = -5;
constexpr int kCannotWriteTemp = -6;
constexpr int kGsFailed = -7;
constexpr int kCannotWritePdf = -8;
constexpr int kNoPostScript = -9;
constexpr int kUnexpected = -10;
constexpr int kPageNotBox = -11;         // Ghostscript's PDF holds another page than the box
constexpr int kGsTimedOut = -12;         // Ghostscript was ended at the run's time limit
constexpr int kDrawsNothing = -13;       // the drawing's box was chosen, and the figure draws nothing
constexpr int kBoxNotMeasured = -14;     // the drawing's box was chosen, and its ink could not be measured
}  // namespace cnv

struct FigureOutcome {
    int code = cnv::kOk;        // kOk: the PDF is in place
    std::string epsPath;        // the figure
    std::string pdfPath;        // where its PDF goes
    std::string tempEpsPath;    // its rewritten copy, in its own folder
    std::string gsError;        // Ghostscript's first error line for the figure, if it printed one
    std::string writeError;     // the system's reason why the PDF could not be written, if it gave one
    std::string writeHint;      // what the user can do about it, where the program knows
    int timeLimitSeconds = 0;   // the run's time limit, for a figure whose Ghostscript was ended at it
    bool boxChecked = false;    // its drawing was checked against its page's box, beside its conversion
    preview::BoxCheck box;      // what that check found

    bool Converted() const { return code == cnv::kOk; }
    // Converted, with a drawing that extends past its page: the PDF cuts it.
    bool Cut() const { return Converted() && boxChecked && box.Cut(); }
};
