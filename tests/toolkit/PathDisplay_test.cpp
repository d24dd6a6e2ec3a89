// SPDX-License-Identifier: GPL-3.0-or-later
// Long paths shortened in the middle: the rule on its own with one width per character, then in
// a real status bar and a real read-only field at the designed font.
#include "toolkit/PathDisplay.h"
#include "toolkit/PathElide.h"
#include "toolkit/Text.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

int CharCount(const QString& text)
{
    return static_cast<int>(text.size());
}

}  // namespace

TEST(PathElide, KeepsTheStartAndTheLastNameAndCutsTheMiddle)
{
    struct Case {
        const char* path;
        int width;
        const char* shown;
    } cases[] = {
        {"/a/b/c.eps", 20, "/a/b/c.eps"},
        {"/home/user/figures/plots", 24, "/home/user/figures/plots"},   // exactly fits
        {"/home/user/figures/2024/plot.eps", 20, "/home/user\u2026/plot.eps"},
        {"/home/user/figures/2024/plot.eps", 10, "\u2026/plot.eps"},
        {"/data/a-very-long-figure-name-2024.eps", 12, "/\u2026e-2024.eps"},
        {"/averylongname.eps", 10, "/\u2026name.eps"},
        {"relative-and-far-too-long.eps", 10, "\u2026-long.eps"},
        {"/\U0001D518\U0001D518\U0001D518\U0001D518/x.eps", 11, "/\U0001D518\u2026/x.eps"},   // never half a character
        {"/a/b", 0, "\u2026"},
#ifdef _WIN32
        {"C:\\figures\\2024\\plot.eps", 20, "C:\\figures\u2026\\plot.eps"},
        {"C:\\a-very-long-figure-name.eps", 10, "\u2026-name.eps"},
        {"\\\\server\\share\\a-long-name.eps", 8, "\\\u2026me.eps"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + std::to_string(c.width));
        const QString shown = toolkit::ElidePath(QString::fromUtf8(c.path), c.width, CharCount);
        EXPECT_EQ(c.shown, shown.toStdString());
        if (c.width > 0) {
            EXPECT_LE(shown.size(), c.width);
        }
    }
}

TEST(PathDisplay, StatusBarAndFieldShowLongPathsFromTheStartWithTheirNameAndShortOnesWhole)
{
    const std::string longDir = "/home/someone/documents/papers/2024/a-rather-long-project-name/figures/chapter-three";
    const std::string shortDir = "/tmp/figures";
    QStatusBar bar;
    bar.setSizeGripEnabled(false);
    bar.resize(300, 19);
    QLineEdit field;
    field.setReadOnly(true);
    field.resize(300, 21);
    struct Shown {
        QString text;
        int width;
        int fontWidth;
    };
    const auto inBar = [&](const std::string& path) {
        toolkit::ShowPathInStatusBar(&bar, path);
        return Shown{bar.currentMessage(), toolkit::StatusBarTextWidth(&bar),
                     QFontMetrics(bar.font()).horizontalAdvance(bar.currentMessage())};
    };
    const auto inField = [&](const std::string& path) {
        toolkit::ShowPathInField(&field, path);
        EXPECT_EQ(0, field.cursorPosition()) << "shown from its start";
        return Shown{field.text(), toolkit::FieldTextWidth(&field),
                     QFontMetrics(field.font()).horizontalAdvance(field.text())};
    };
    for (const auto& show : {std::function<Shown(const std::string&)>(inBar), std::function<Shown(const std::string&)>(inField)}) {
        // Long, short, long again: the same end is shown every time.
        for (const std::string& path : {longDir, shortDir, longDir}) {
            SCOPED_TRACE(path);
            const Shown shown = show(path);
            EXPECT_LE(shown.fontWidth, shown.width);
            if (path == shortDir) {
                EXPECT_EQ(toolkit::PathToQt(path), shown.text);
                continue;
            }
            EXPECT_TRUE(shown.text.startsWith("/home/someone/")) << shown.text.toStdString();
            EXPECT_TRUE(shown.text.endsWith("\u2026/chapter-three")) << shown.text.toStdString();
        }
    }
}
