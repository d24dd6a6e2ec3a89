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

}  // namespace gsfork
