// SPDX-License-Identifier: GPL-3.0-or-later
// Alt with a letter in a text field, offscreen with real key events: it never types, and the
// button whose mnemonic it is still gets it.
#include "toolkit/AltKeys.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kParameters = "-q -dNOPAUSE -dBATCH";

// A dialog whose field has the focus with its whole text selected, as a field reached by Tab has.
struct FieldDialog {
    QDialog dialog;
    QLineEdit* field = new QLineEdit(kParameters, &dialog);
    QPushButton* button = new QPushButton("&Run", &dialog);

    FieldDialog()
    {
        button->move(0, 30);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
    }
};

}  // namespace

TEST(AltKeys, AltWithALetterLeavesTheFieldsTextAsItWas)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;   // the field's text afterwards
    } cases[] = {
        {Qt::Key_G, Qt::AltModifier, kParameters},
        {Qt::Key_G, Qt::AltModifier | Qt::ShiftModifier, kParameters},
        {Qt::Key_5, Qt::AltModifier, kParameters},
        {Qt::Key_G, Qt::NoModifier, "g"},   // plain keys do reach the field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        FieldDialog d;
        QTest::keyClick(d.field, c.key, c.modifiers);
        EXPECT_EQ(c.text.toStdString(), d.field->text().toStdString());
    }
}

TEST(AltKeys, TheMnemonicStillPressesItsButton)
{
    FieldDialog d;
    QSignalSpy clicks(d.button, &QPushButton::clicked);
    QTest::keyClick(d.field, Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks.count() == 1; }, 2000)) << "a mnemonic clicks with a short delay";
    EXPECT_EQ(kParameters.toStdString(), d.field->text().toStdString());
}
