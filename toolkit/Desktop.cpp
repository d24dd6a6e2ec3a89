// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/Desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace toolkit {

namespace {

// Holds the program's one cursor state and two replaceable hooks in file-level variables. Beep and
// OpenLink prefer an installed hook and turn to Qt only while it is empty.
Cursor g_cursor = Cursor::Default;
int g_cursorChanges = 0;
std::function<void()> g_beepHook;
std::function<bool(const std::string&)> g_linkOpener;

}  // namespace

void SetScreenCursor(Cursor cursor)
{
    // Qt stacks override cursors, so the stack is emptied first; otherwise an older one would
    // reappear. Default then pushes none.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    g_cursor = cursor;
    // Counts even when the same cursor is set again, which comparing values would miss.
    ++g_cursorChanges;
    if (cursor == Cursor::Hourglass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (cursor == Cursor::AppStart)
        QApplication::setOverrideCursor(Qt::BusyCursor);
}

Cursor ScreenCursor()
{
    return g_cursor;
}

int ScreenCursorChanges()
{
    return g_cursorChanges;
}

void Beep()
{
    if (g_beepHook)
        g_beepHook();
    else
        QApplication::beep();
}

void SetBeepHook(std::function<void()> hook)
{
    g_beepHook = std::move(hook);
}

bool OpenLink(const std::string& url)
{
    if (g_linkOpener)
        return g_linkOpener(url);
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void SetLinkOpener(std::function<bool(const std::string&)> opener)
{
    g_linkOpener = std::move(opener);
}

}  // namespace toolkit
