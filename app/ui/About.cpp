// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/About.h"

#include "app/ProgramIcon.h"
#include "toolkit/Desktop.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

TAboutBox* AboutBox = nullptr;

const char* const TAboutBox::kContactAddress = "";
const char* const TAboutBox::kHomePage = "";

namespace {

QLabel* MakeLabel(const QString& caption, QWidget* parent, int x, int y)
{
    auto* label = new QLabel(caption, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLabel* MakeLink(const QString& caption, QWidget* parent, int x, int y)
{
    auto* label = new QLabel(caption, parent);
    QFont font = label->font();
    font.setPixelSize(12);
    font.setUnderline(true);
    label->setFont(font);
    QPalette blue = label->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(blue);
    label->setCursor(Qt::PointingHandCursor);
    label->move(x, y);
    label->adjustSize();
    return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent, std::string contactAddress, std::string homePage)
    : Form(parent)
    , contactAddress_(std::move(contactAddress))
    , homePage_(std::move(homePage))
{
    setWindowTitle("About");
    move(213, 63);
    resize(298, 283);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(8, 8, 281, 225);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(8, 8, 33, 33);
    ProgramIcon->setPixmap(ProgramPixmap(32));
    ProgramIcon->setScaledContents(true);

    ProductName = MakeLabel("VELLORA", Panel1, 48, 8);
    Version = MakeLabel("Version: 3.0", Panel1, 48, 32);
    Copyright = MakeLabel("Copyright (C) 2026 The VELLORA developers", Panel1, 8, 64);
    Label3 = MakeLink(QString::fromStdString(contactAddress_), Panel1, 40, 81);
    Label1 = MakeLabel("Home page & download:", Panel1, 40, 112);
    Label4 = MakeLink(QString::fromStdString(homePage_), Panel1, 40, 127);
    Label3->installEventFilter(this);
    Label4->installEventFilter(this);
    // An address that leads nowhere would only mislead.
    Label3->setVisible(!contactAddress_.empty());
    Label1->setVisible(!homePage_.empty());
    Label4->setVisible(!homePage_.empty());

    Comments = new QLabel("The vellora is a GUI shell that converts EPS file(s) to the encapsulated PDF file(s) "
                          "using GhostScript converting capabilities.",
                          Panel1);
    Comments->setWordWrap(true);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The designed height holds three lines; a wider font needs more, and the panel has room.
    // Links that are not shown leave no empty band: what is below them moves up.
    const int band = LinkBandOmitted();
    Comments->setGeometry(16, 166 - band, 241, std::max(39, Comments->heightForWidth(241)));
    Panel1->resize(Panel1->width(), Panel1->height() - band);

    OKButton = new QPushButton("OK", this);
    OKButton->setGeometry(110, 248 - band, 74, 25);
    SetDefaultButton(OKButton);
    SetCancelButton(OKButton);
    connect(OKButton, &QPushButton::clicked, this, [this] { CloseWithResult(QDialog::Accepted); });
}

int TAboutBox::LinkBandOmitted() const
{
    // The comment stands as far below the last line shown above it as the design has it below
    // the home page's link.
    const QLabel* lastShown = !homePage_.empty() ? Label4 : !contactAddress_.empty() ? Label3 : Copyright;
    return Label4->geometry().bottom() - lastShown->geometry().bottom();
}

void TAboutBox::FormShow()
{
    setFixedSize(Panel1->x() + Panel1->width() + 8, OKButton->y() + OKButton->height() + 8);
}

void TAboutBox::Label3Click()
{
    if (!contactAddress_.empty())
        toolkit::OpenLink("mailto:" + contactAddress_);
}

void TAboutBox::Label4ck()
{
    if (!homePage_.empty())
        toolkit::OpenLink("https://" + homePage_);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label3) {
            Label3Click();
            return true;
        }
        if (watched == Label4) {
            Label4ck();
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}
