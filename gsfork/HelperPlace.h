// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program finds the fork helper: beside itself, where an install puts it, or where this
// build made it.
#pragma once

#include <string>

namespace gsfork {

// The helper's program file; empty where this build has none.
std::string HelperPath();

}  // namespace gsfork
