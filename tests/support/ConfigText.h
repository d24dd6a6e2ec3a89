// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a configuration file for the tests that start the command line: the built-in
// parameters, a Ghostscript, then any further lines.
#pragma once

#include "config/Settings.h"

#include <string>

namespace testutil {

inline std::string ConfigText(const std::string& ghostscript, const std::string& moreLines = "")
{
    return "[vellora]\r\nparameters=" + std::string(kDefaultGsParameters) + "\r\nghostscript=" + ghostscript +
           "\r\n" + moreLines;
}

}  // namespace testutil
