// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's left side: the figure as Ghostscript draws it on an area around its box, with the
// box checked against the ink.
#pragma once

#include "check/BoxCheck.h"
#include "preview/Raster.h"

#include <functional>
#include <string>

namespace preview {

struct FigureDrawing {
    std::string epsPath;
    bool prepared = false;   // the box was read
    Raster raster;           // over area
    PointArea area;
    BoxCheck check;          // its width and height are the box's
    std::string error;       // nothing drawn: why
};

// The area shown around a box: a margin on every side, and the ink wherever it falls.
PointArea AreaToShow(const BoxCheck& check);

// Draws the figure at epsPath in a private folder of its own, with the Ghostscript that the word
// program starts. stop is asked from two threads at
// once: the drawing's and the ink measure's.
FigureDrawing DrawFigureSide(const std::string& epsPath, const std::string& program,
                             const std::function<bool()>& stop);

}  // namespace preview
