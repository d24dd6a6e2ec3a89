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

TEST(AboutBox, ShowsItsTextsWithoutClippingAndSizesItselfWhenShown)
{
    TAboutBox box;
    QTimer::singleShot(0, &box, [&] {
        EXPECT_EQ(box.size(), QSize(8 + 281 + 8, 248 + 25 + 8));
        box.close();
    });
    box.ShowModal();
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
