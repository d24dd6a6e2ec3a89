// SPDX-License-Identifier: GPL-3.0-or-later
// The PostScript a forked child runs for its figure: the figure run as a per-file Ghostscript runs
// its file, on the device the start opened, and the device closed as at its end; and what the
// helper does once before it forks, so that no child has to.
#pragma once

#include "gsfork/GsForkProtocol.h"

#include <string>
#include <vector>

namespace gsfork {

// A path as a PostScript string: every byte but letters, digits and / . - _ as an octal escape.
std::string PsString(const std::string& text);

// The figure's whole run, one bound and execute-only procedure, on a device that writes the
// figure's PDF into the file it opened as deviceOutput (the child has put the figure's file in that
// one's place), or with deviceOutput empty, on the device pointed at the figure's file first; once
// the figure's PDF is out, the device writes spare.
std::string RunFigure(const Figure& figure, const std::string& deviceOutput, const std::string& spare);

// What every figure's child would otherwise do for itself, done once in the interpreter it is
// forked from, in parts. Quick, before the first fork: a fill in gray and in RGB, which builds the
// colour link each needs, and the standard fonts most figures use found (with them the encodings
// and the font map, which the first findfont searches the library's folders for). Cmyk: CMYK's
// colour link, the costliest by far (some 55 ms, more than whole runs of small figures take), so
// built only for a run whose figures call for it. Fonts: the other standard fonts. The fills are
// clipped to nothing, so that the device's page stays as it was. Full: all of them.
enum class WarmUp { Quick, Cmyk, Fonts, Full };
std::string WarmUpProgram(WarmUp part);
// The parts past Quick that a figure calls for, by its text: a CMYK colour (any word with "cmyk"
// in it, in any case), a standard font other than the quick ones. A figure that reaches them
// another way builds them in its own process.
std::vector<WarmUp> WarmUpsCalledFor(const std::string& text);

}  // namespace gsfork
