// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemNames.h"

namespace platform {

const char* const kGsExecutableName = "gswin32c.exe";
const char* const kDefaultGsExecutable = "c:\\gs\\gswin32c.exe";
const char* const kSystemName = "Windows";
const char* const kGsNotFoundText = "Cannot find the GhostScripr's exe file (gswin32c.exe)!";
const char* const kSearchPathVariable = "%PATH%";
const char* const kExecutableFilter = "Executable file (*.exe)|*.exe|Any file (*.*)|*.*";
const char* const kExecutableDefaultExt = "exe";
const char* const kExecutableInitialDir = "c:\\";

}  // namespace platform
