// SPDX-License-Identifier: GPL-3.0-or-later
// The texts and names that differ between the systems the program runs on.
#pragma once

namespace platform {

// Ghostscript's console executable: its bare name on command lines and in the start-up probe.
extern const char* const kGsExecutableName;
// The executable path used until a configuration says otherwise.
extern const char* const kDefaultGsExecutable;
// The system's name as the main window's caption shows it ("VELLORA for <name> v3.0").
extern const char* const kSystemName;
// What the Ghostscript locator says when it found nothing.
extern const char* const kGsNotFoundText;
// The environment variable that holds the program search path, as users know it.
extern const char* const kSearchPathVariable;
// The executable file dialog: filter, default extension, initial file name and folder.
extern const char* const kExecutableFilter;
extern const char* const kExecutableDefaultExt;
extern const char* const kExecutableInitialDir;

}  // namespace platform
