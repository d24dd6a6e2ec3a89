// SPDX-License-Identifier: GPL-3.0-or-later
// Where a window of its own opens: fully on the screen that holds the window it belongs to, its
// frame and title bar included, so that it can always be seen and dragged.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace toolkit {

// The client area for a window that wants client area wanted and has frame around it, such that
// the frame lies fully inside available: moved in as little as needed, made smaller only where
// it is larger than the room.
QRect FitOnScreen(const QRect& wanted, const QMargins& frame, const QRect& available);

// Places window, before it is shown, on the screen of anchor: where it was, when that lies fully on
// that screen; at its first showing over the middle of anchor; otherwise moved (and made
// smaller) as little as needed. Its frame is taken to be as wide as anchor's until it has one.
void PlaceOnScreenOf(QWidget& window, const QWidget& anchor);

}  // namespace toolkit
