// SPDX-License-Identifier: GPL-3.0-or-later
// The About box offscreen: its size when shown, the keys that close it, and its two links.
#include "app/ui/About.h"
#include "toolkit/Desktop.h"
#include "toolkit/Text.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The box's size when shown: 8 pixels beyond the panel's right edge and the OK button's bottom.
QSize SizeWhenShown(TAboutBox& box)
{
    QSize shown;
    QTimer::singleShot(0, &box, [&] {
        shown = box.size();
        box.close();
    });
    box.ShowModal();
    return shown;
}

TEST(AboutBox, ShowsItsTextsWithoutClippingAndSizesItselfWhenShown)
{
    TAboutBox box;
    EXPECT_EQ(SizeWhenShown(box), QSize(box.Panel1->geometry().right() + 1 + 8, box.OKButton->geometry().bottom() + 1 + 8));
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(box.ProductName->text(), "VELLORA");
    EXPECT_EQ(box.Version->text(), "Version: 3.0");
    EXPECT_EQ(box.Label1->text(), "Home page & download:");
    EXPECT_TRUE(box.Copyright->text().contains("The VELLORA developers"));
    for (QLabel* label : box.Panel1->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains("example")) << "no address that leads nowhere";
        const QRect inPanel(QPoint(0, 0), box.Panel1->size());
        EXPECT_TRUE(inPanel.contains(label->geometry())) << toolkit::FromQt(label->text());
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        } else if (label->pixmap().isNull()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << toolkit::FromQt(label->text());
        }
    }
}

// Links that are not shown leave no empty band: the comment follows the last line shown as closely
// as the design has it follow the home page's link, and the panel and the button move up with it.
TEST(AboutBox, LinksNotShownLeaveNoEmptyBand)
{
    TAboutBox designed(nullptr, "makers@vellora.test", "vellora.test/home");
    const QSize designedSize = SizeWhenShown(designed);
    EXPECT_EQ(QSize(8 + 281 + 8, 248 + 25 + 8), designedSize);
    EXPECT_EQ(166, designed.Comments->y());
    const int designedGap = designed.Comments->y() - designed.Label4->geometry().bottom();
    const int panelBelowComments = designed.Panel1->height() - designed.Comments->geometry().bottom();
    const int buttonBelowPanel = designed.OKButton->y() - designed.Panel1->geometry().bottom();

    struct Case {
        const char* what;
        std::string contact, homePage;
    } cases[] = {{"no link", "", ""}, {"the mail link alone", "makers@vellora.test", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAboutBox box(nullptr, c.contact, c.homePage);
        const QSize size = SizeWhenShown(box);
        QLabel* lastShown = c.contact.empty() ? box.Copyright : box.Label3;
        EXPECT_LE(box.Comments->y() - lastShown->geometry().bottom(), designedGap);
        EXPECT_GT(box.Comments->y(), lastShown->geometry().bottom());
        EXPECT_EQ(panelBelowComments, box.Panel1->height() - box.Comments->geometry().bottom());
        EXPECT_EQ(buttonBelowPanel, box.OKButton->y() - box.Panel1->geometry().bottom());
        EXPECT_EQ(designedSize.width(), size.width());
        EXPECT_LT(size.height(), designedSize.height());
    }
}

TEST(AboutBox, EnterAndEscBothCloseIt)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        TAboutBox box;
        QTimer::singleShot(0, &box, [&] {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box, key);
            if (box.isVisible()) {
                ADD_FAILURE() << "still open after key " << key;
                box.close();
            }
        });
        box.ShowModal();
        EXPECT_FALSE(box.isVisible());
    }
}

TEST(AboutBox, LinksOpenTheAddressesTheyShowAndLeaveTheBoxOpen)
{
    std::vector<std::string> opened;
    toolkit::SetLinkOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    TAboutBox box(nullptr, "makers@vellora.test", "vellora.test/home");
    QTimer::singleShot(0, &box, [&] {
        QTest::mouseClick(box.Label3, Qt::LeftButton);
        QTest::mouseClick(box.Label4, Qt::LeftButton);
        EXPECT_TRUE(box.isVisible());
        box.close();
    });
    box.ShowModal();
    toolkit::SetLinkOpener({});
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "mailto:" + toolkit::FromQt(box.Label3->text()));
    EXPECT_EQ(opened[1], "https://" + toolkit::FromQt(box.Label4->text()));
    EXPECT_EQ(opened[0], "mailto:makers@vellora.test");
}

// The program has no address of its makers that leads anywhere: its box shows no link.
TEST(AboutBox, TheProgramsOwnBoxShowsNoLinkThatLeadsNowhere)
{
    std::vector<std::string> opened;
    toolkit::SetLinkOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    TAboutBox box;
    QTimer::singleShot(0, &box, [&] {
        for (QLabel* hidden : {box.Label3, box.Label1, box.Label4})
            EXPECT_FALSE(hidden->isVisible()) << toolkit::FromQt(hidden->text());
        EXPECT_TRUE(box.Copyright->isVisible());
        box.Label3Click();
        box.Label4ck();
        box.close();
    });
    box.ShowModal();
    toolkit::SetLinkOpener({});
    EXPECT_TRUE(opened.empty());
}

}  // namespace
