// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon, drawn rather than shipped: a page turning into a PDF. One drawing gives the
// window icon and the installed icon files, the pictures and the SVG alike.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>

// The drawing at size x size pixels on a transparent ground. Needs a GUI application (fonts).
QImage ProgramImage(int size);
QPixmap ProgramPixmap(int size);
QIcon ProgramIcon();
// The same drawing as an SVG document, shown at size x size by default.
QByteArray ProgramIconSvg(int size);
