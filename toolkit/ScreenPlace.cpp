// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/ScreenPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace toolkit {

namespace {

// The frame the window manager draws around a shown window, or none where it is not known yet.
QMargins FrameOf(const QWidget& widget)
{
    const QRect client = widget.geometry();
    const QRect frame = widget.frameGeometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// One side of a span: start and length within the room from least to least + room.
void FitSpan(int& start, int& length, int least, int room)
{
    length = std::max(1, std::min(length, room));
    start = std::clamp(start, least, least + room - length);
}

}  // namespace

QRect FitOnScreen(const QRect& wanted, const QMargins& frame, const QRect& available)
{
    const QRect inner = available.marginsRemoved(frame);
    int left = wanted.left(), width = wanted.width(), top = wanted.top(), height = wanted.height();
    FitSpan(left, width, inner.left(), std::max(1, inner.width()));
    FitSpan(top, height, inner.top(), std::max(1, inner.height()));
    return QRect(left, top, width, height);
}

void PlaceOnScreenOf(QWidget& window, const QWidget& anchor)
{
    const QScreen* screen = anchor.screen() ? anchor.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame = FrameOf(anchor);
    QRect wanted = window.geometry();
    if (!window.testAttribute(Qt::WA_Moved))
        wanted.moveCenter(anchor.geometry().center());
    window.setGeometry(FitOnScreen(wanted, frame, screen->availableGeometry()));
}

}  // namespace toolkit
