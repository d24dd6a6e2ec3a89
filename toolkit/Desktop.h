// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop services the windows share: the screen cursor, the beep and opening links.
#pragma once

#include <functional>
#include <string>

namespace toolkit {

enum class Cursor { Default, Hourglass, AppStart };

// The one cursor shown over every window of the program.
void SetScreenCursor(Cursor cursor);
Cursor ScreenCursor();
// Counts every SetScreenCursor, so that a caller can tell whether anyone changed the cursor.
int ScreenCursorChanges();

// The default message beep. Tests replace the sound with a hook.
void Beep();
void SetBeepHook(std::function<void()> hook);   // empty: the real beep again

// Opens a mail link or a web page with the desktop's handler, without waiting.
bool OpenLink(const std::string& url);
void SetLinkOpener(std::function<bool(const std::string&)> opener);   // empty: the real one

}  // namespace toolkit
