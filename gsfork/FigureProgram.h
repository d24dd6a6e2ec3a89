// SPDX-License-Identifier: GPL-3.0-or-later
// The PostScript a forked child runs for its figure: the device pointed at the figure's PDF, the
// figure run as a per-file Ghostscript runs its file, and the device closed as at its end.
#pragma once

#include "gsfork/GsForkProtocol.h"

#include <string>

namespace gsfork {

// A path as a PostScript string: every byte but letters, digits and / . - _ as an octal escape.
std::string PsString(const std::string& text);

// The figure's whole run, one bound and execute-only procedure; once the figure's PDF is out, the
// device writes spare.
std::string RunFigure(const Figure& figure, const std::string& spare);

// What every figure's child would otherwise do for itself, done once in the interpreter it is
// forked from: a fill in each colour model, which builds the colour link each one needs (CMYK's
// is the costliest by far), and the standard fonts found (with them the encodings and the font
// map, which the first findfont searches the library's folders for). The fills are clipped to
// nothing, so that the device's page stays as it was. Quick: gray, RGB and the families most
// figures use; Full: CMYK and the other standard fonts as well.
enum class WarmUp { Quick, Full };
std::string WarmUpProgram(WarmUp how);

}  // namespace gsfork
