// SPDX-License-Identifier: GPL-3.0-or-later
// The PostScript that measures where one figure puts its ink, as Ghostscript's bbox device sees
// it, on a fixed page that reaches far beyond any box that is checked. Written once for both ways
// of running it: a fresh Ghostscript for the figure (its words), and a child of the fork helper
// started with the ink's words (its whole run). The answer line carries a mark that the figure
// cannot read: it stands only in execute-only procedures, defined before the figure runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gsfork::ink {

// The bbox device notes ink in pixels; at this resolution a pixel is a tenth of a point.
constexpr int kResolution = 720;
// How far left of and below its box a figure's ink is seen; the page's corner is this far from
// the box's.
constexpr int64_t kReach = 2000;
// A box larger than this on a side is not measured; ink is seen up to kReach past it.
constexpr int64_t kLargestSide = 100000;
// The page's side, in points.
constexpr int64_t kPageSide = kLargestSide + 2 * kReach;
// How long a figure may take before its measure is given up (a forked child is answered with
// kTimedOut then, GsForkProtocol.h).
constexpr int kTimeLimitSeconds = 20;
// The first word of an answer line: "VELLORA MARK ink X0 Y0 X1 Y1" in the page's pixels, or
// "VELLORA MARK ink empty".
constexpr const char* kAnswerTag = "VELLORA";
constexpr const char* kAnswerKind = "ink";
constexpr const char* kEmpty = "empty";

// The device, and the words that fix its page and resolution and give it the plain conversions of
// colours, without colour management: where the ink falls does not depend on its colours, and
// each figure's child would otherwise build the colour transforms anew.
constexpr const char* kDevice = "bbox";
std::vector<std::string> DeviceWords();
// Sets the page up for one figure and empties the ink's record: the page device's Install and
// EndPage, and vellora.After, which takes the last page's ink and prints the answer with mark.
std::string Setup(const std::string& mark);
// What a fresh Ghostscript runs once the figure is over.
std::string AfterFigure();
// A forked child's whole run of the figure at input: Setup, then one bound, execute-only
// procedure that runs the figure as a per-file Ghostscript would (an error is reported by the
// interpreter's handler and ends the run) and answers.
std::string MeasureFigure(const std::string& input, const std::string& mark);

}  // namespace gsfork::ink
