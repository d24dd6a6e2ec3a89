// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemNames.h"

namespace platform {

const char* const kGsExecutableName = "gs";
const char* const kDefaultGsExecutable = "/usr/bin/gs";
const char* const kSystemName = "Linux";
const char* const kGsNotFoundText = "Cannot find the GhostScripr's executable file (gs)!";
const char* const kSearchPathVariable = "$PATH";
const char* const kExecutableFilter = "Executable file (*)|*";
const char* const kExecutableDefaultExt = "";
const char* const kExecutableInitialDir = "/";

}  // namespace platform
