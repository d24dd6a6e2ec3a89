// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: the product, its version and makers, and links to write to them or visit the
// home page, where the program has them.
#pragma once

#include "toolkit/Form.h"

#include <string>

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public toolkit::Form {
public:
    // Each link shows its own address; a link without one is not shown.
    explicit TAboutBox(QWidget* parent = nullptr, std::string contactAddress = kContactAddress,
                       std::string homePage = kHomePage);

    // The program's own addresses: none yet, since no address of the makers leads anywhere.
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

private:
    // How far the controls below the links move up when links are not shown.
    int LinkBandOmitted() const;

    std::string contactAddress_;
    std::string homePage_;
};

extern TAboutBox* AboutBox;
