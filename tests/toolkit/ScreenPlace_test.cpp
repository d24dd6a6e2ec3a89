// SPDX-License-Identifier: GPL-3.0-or-later
// Where a window of its own opens: the rule on a table of screens, and real windows offscreen.
#include "toolkit/ScreenPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ScreenPlace, TheFrameEndsUpFullyOnTheScreenMovedAsLittleAsNeeded)
{
    const QMargins frame(4, 30, 4, 4);   // a title bar above, thin borders elsewhere
    const QRect screen(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1920, 1080);        // a second screen to the right
    const QRect belowBar(0, 40, 1280, 984);        // a task bar along the top
    const QRect left(-1600, 200, 1600, 900);       // a screen left of the main one
    struct Case {
        const char* what;
        QRect wanted, available, expected;
    } cases[] = {
        {"on screen already", {100, 100, 760, 480}, screen, {100, 100, 760, 480}},
        {"title bar above the screen", {-110, -19, 760, 480}, screen, {4, 30, 760, 480}},
        {"past the right and bottom edges", {900, 700, 760, 480}, screen, {1280 - 4 - 760, 1024 - 4 - 480, 760, 480}},
        {"on the second screen, past its left edge", {1200, 50, 760, 480}, right, {1284, 50, 760, 480}},
        {"below a task bar at the top", {10, 20, 760, 480}, belowBar, {10, 70, 760, 480}},
        {"a screen at negative coordinates", {-100, 150, 760, 480}, left, {-764, 230, 760, 480}},
        {"larger than the screen", {0, 0, 2000, 1500}, screen, {4, 30, 1272, 990}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = toolkit::FitOnScreen(c.wanted, frame, c.available);
        EXPECT_EQ(c.expected, placed);
        EXPECT_TRUE(c.available.contains(placed.marginsAdded(frame)));
    }
}

// Real windows on the offscreen screen: the first showing over the middle of the anchor, fully
// on its screen wherever the anchor stands; a place the user chose is kept when it fits.
TEST(ScreenPlace, AWindowOpensOverItsAnchorAndFullyOnItsScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget anchor;
    anchor.resize(300, 200);
    for (const QPoint at : {QPoint(available.center().x() - 150, available.center().y() - 100), QPoint(-250, -150),
                            QPoint(available.right() - 40, available.bottom() - 30)}) {
        SCOPED_TRACE(at.x());
        anchor.move(at);
        anchor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
        QWidget window(&anchor, Qt::Window);
        window.resize(500, 300);
        toolkit::PlaceOnScreenOf(window, anchor);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(available.contains(window.frameGeometry())) << "frame at " << window.frameGeometry().x() << ","
                                                               << window.frameGeometry().y();
        EXPECT_EQ(QSize(500, 300), window.size());
        if (available.contains(anchor.frameGeometry())) {
            EXPECT_EQ(anchor.geometry().center(), window.geometry().center());
        }

        // Moved by the user to a place that fits, it opens there again.
        window.hide();
        window.move(available.left() + 20, available.top() + 40);
        const QRect chosen = window.geometry();
        toolkit::PlaceOnScreenOf(window, anchor);
        EXPECT_EQ(chosen, window.geometry());
    }
}

}  // namespace
