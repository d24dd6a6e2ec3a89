// SPDX-License-Identifier: GPL-3.0-or-later
// The check of a figure's declared box against where its ink falls: which sides the drawing
// extends past and by how much, or that it draws nothing.
#pragma once

#include "check/InkRun.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace preview {

struct BoxCheck {
    enum class Outcome { Inside, Outside, Empty, Failed };
    // Ink this far past a side, in points, or less, counts as inside.
    static constexpr double kTolerance = 1.0;

    Outcome outcome = Outcome::Failed;
    int64_t width = 0, height = 0;   // the declared box, its corner at 0 0
    Ink ink;                         // in the same points
    // How far the ink reaches past each side; 0 where it stays within the tolerance.
    double left = 0, top = 0, right = 0, bottom = 0;
    std::string error;               // Failed: why
};

// The check of a box of width x height against ink.
BoxCheck CompareBox(int64_t width, int64_t height, const Ink& ink);
// The sides past which the drawing extends, as "left 12 pt, top 3 pt".
std::string OverhangText(const BoxCheck& check);
// The one-line report on the figure called name; empty when the drawing is inside its box.
std::string BoxCheckText(const std::string& name, const BoxCheck& check);

// Checks the figures at epsPaths with one Ghostscript (started by the word program), each figure as the conversion rewrites it,
// in a private folder of its own. The checks come in the order of the paths.
std::vector<BoxCheck> CheckBoxes(const std::vector<std::string>& epsPaths, const std::string& program,
                                 const std::function<bool()>& stop = {});

// The report lines of the figures at epsPaths, each named by the name at the same place in names,
// in order: one line for each figure whose drawing is not inside its box, none for the others.
std::vector<std::string> BoxCheckLines(const std::vector<std::string>& names, const std::vector<std::string>& epsPaths,
                                       const std::string& program, const std::function<bool()>& stop = {});

}  // namespace preview
