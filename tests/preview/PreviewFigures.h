// SPDX-License-Identifier: GPL-3.0-or-later
// Small figures for the preview's tests: a box and what is drawn, as PostScript.
#pragma once

#include <string>

namespace previewtest {

// An EPS with the given box line and body.
inline std::string Eps(const std::string& box, const std::string& body)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: " + box + "\n%%EndComments\n" + body + "\nshowpage\n";
}

// A red rectangle filled from x y, w wide and h high.
inline std::string RedRect(int x, int y, int w, int h)
{
    return "1 0 0 setrgbcolor " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
           std::to_string(h) + " rectfill";
}

}  // namespace previewtest
