// The program's icon, drawn rather than shipped: a page turning into a PDF.
#pragma once

#include <QIcon>
#include <QPixmap>

QPixmap ProgramPixmap(int size);
QIcon ProgramIcon();
