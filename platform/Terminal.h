// SPDX-License-Identifier: GPL-3.0-or-later
// The console and the display: terminals, interrupts, whether windows can be shown.
#pragma once

namespace platform {

enum class StandardStream { Output, Error };
// Whether the stream goes to a terminal (a console window) rather than a file or a pipe.
bool IsTerminal(StandardStream stream);
// The width of that terminal in characters; 0 when it is none or does not say.
int TerminalColumns(StandardStream stream);
// Standard output and error reach the console this program was started from, where the system
// gives a windowed program none (Windows): a stream that was redirected stays so.
void UseParentConsole();
// From now on an interrupt (Ctrl+C, a request to end the program) is noted for Interrupted to
// tell, so that the program can end its work properly; a second one ends the program at once.
// An interrupt the program was started to ignore stays ignored.
void CatchInterrupts();
// Whether an interrupt came since CatchInterrupts.
bool Interrupted();
// Whether windows can be shown: the environment names a display or a Qt platform (on Linux:
// DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM); where the system shows windows itself, always.
bool DisplayNamed();

}  // namespace platform
