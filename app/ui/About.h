// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: the product, its version and makers, and links to write to them or visit the
// home page.
#pragma once

#include "toolkit/Form.h"

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public toolkit::Form {
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // Where the two links lead; each label shows its own address.
    static const char* const kContactAddress;
    static const char* const kHomePage;   // without its scheme

    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QLabel* Label3;
    QLabel* Label1;
    QLabel* Label4;
    QLabel* Comments;
    QPushButton* OKButton;

    void Label3Click();
    void Label4ck();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TAboutBox* AboutBox;
