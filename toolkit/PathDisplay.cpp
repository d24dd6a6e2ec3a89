// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/PathDisplay.h"
#include "toolkit/PathElide.h"
#include "toolkit/Text.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>

namespace toolkit {

namespace {

// What a line edit keeps free on each side of its text, inside its contents.
constexpr int kLineEditTextMargin = 2;
// A status bar draws its message from 6 pixels in to 12 pixels short of its right edge.
constexpr int kStatusBarLeft = 6;
constexpr int kStatusBarRight = 12;

QString Elided(const QWidget* widget, const std::string& path, int width)
{
    const QFontMetrics metrics(widget->font());
    return ElidePath(PathToQt(path), width, [&](const QString& text) { return metrics.horizontalAdvance(text); });
}

}  // namespace

int StatusBarTextWidth(const QStatusBar* bar)
{
    return bar->width() - kStatusBarLeft - kStatusBarRight;
}

int FieldTextWidth(const QLineEdit* field)
{
    QStyleOptionFrame panel;
    panel.initFrom(field);
    panel.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, field) : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &panel, field)
                               .marginsRemoved(field->textMargins());
    return contents.width() - 2 * kLineEditTextMargin;
}

void ShowPathInStatusBar(QStatusBar* bar, const std::string& path)
{
    bar->showMessage(Elided(bar, path, StatusBarTextWidth(bar)));
}

void ShowPathInField(QLineEdit* field, const std::string& path)
{
    field->setText(Elided(field, path, FieldTextWidth(field)));
    field->setCursorPosition(0);
}

}  // namespace toolkit
