// SPDX-License-Identifier: GPL-3.0-or-later
// The check of a figure's box against where its ink falls: which sides the drawing extends past
// and by how much, that the box is much larger than its drawing, or that it draws nothing.
#pragma once

#include "check/InkRun.h"
#include "formats/EpsRewrite.h"
#include "ghostscript/ConversionSettings.h"

#include <functional>
#include <string>
#include <vector>

namespace preview {

struct BoxCheck {
    enum class Outcome { Inside, Outside, MuchLarger, Empty, Failed };
    // Ink this far past a side, in points, or less, counts as inside.
    static constexpr double kTolerance = 1.0;
    // A box is much larger than its drawing when on one of its sides it is more than this many
    // times as long as the drawing, and longer by more than kMuchLargerBy points.
    static constexpr double kMuchLargerTimes = 10;
    static constexpr double kMuchLargerBy = 72;
    // A drawing lies well inside its box when it leaves more than this share of the box's side
    // free beside it, and more than kWellInsideBy points.
    static constexpr double kWellInsideShare = 0.1;
    static constexpr double kWellInsideBy = 4;

    Outcome outcome = Outcome::Failed;
    double width = 0, height = 0;    // the box, its corner at 0 0
    Ink ink;                         // in the same points
    // How far the ink reaches past each side; 0 where it stays within the tolerance.
    double left = 0, top = 0, right = 0, bottom = 0;
    std::string error;               // Failed: why

    // Whether the drawing extends past its box.
    bool Cut() const { return outcome == Outcome::Outside; }
    // Whether the drawing stays inside its box with much room beside it on a side.
    bool LiesWellInside() const;
};

// The check of a box of width x height against ink.
BoxCheck CompareBox(double width, double height, const Ink& ink);
// The sides past which the drawing extends, as "left 12 pt, top 3 pt".
std::string OverhangText(const BoxCheck& check);
// What the check found, as a line's cause: "the drawing extends past its box: left 12 pt", ...;
// empty when the drawing is inside its box.
std::string BoxFindingText(const BoxCheck& check);
// The one-line report on the figure called name; empty when the drawing is inside its box.
std::string BoxCheckText(const std::string& name, const BoxCheck& check);

// Checks the figures at epsPaths, each as the conversion rewrites it onto the box of comment, in a
// private folder and a Ghostscript of its own (started by the word program, as engine chooses),
// several at once. The checks come in the order of the paths.
std::vector<BoxCheck> CheckBoxes(const std::vector<std::string>& epsPaths, const std::string& program,
                                 ConversionEngine engine = ConversionEngine::Parallel,
                                 const std::function<bool()>& stop = {}, BoxComment comment = BoxComment::Declared);

}  // namespace preview
