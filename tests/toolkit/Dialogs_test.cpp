// SPDX-License-Identifier: GPL-3.0-or-later
// The message-box and file-dialog seam, the dialog base class and the desktop services.
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "toolkit/Desktop.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Form.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace toolkit;
using testutil::ScriptedDialogs;

TEST(MessageSeam, EachKindHasItsTitleAndButtons)
{
    ScriptedDialogs script;
    script.ExpectMessage(MsgKind::Confirmation, "Clear the file list?", MsgResult::No)
        .ExpectMessage(MsgKind::Information, "Sorry, no help available at the moment!", MsgResult::Ok)
        .ExpectMessage(MsgKind::Error, "Cannot open the file:\r\r/x.eps", MsgResult::Ok)
        .ExpectMessage(MsgKind::Error, "GhostScript can not be found!", MsgResult::Retry);
    EXPECT_FALSE(Confirm("Clear the file list?"));
    EXPECT_EQ(MsgResult::Ok, MessageDlg(MsgKind::Information, "Sorry, no help available at the moment!"));
    MessageDlg(MsgKind::Error, "Cannot open the file:\r\r/x.eps");
    EXPECT_EQ(MsgResult::Retry, MessageDlg(MsgKind::Error, "GhostScript can not be found!", MsgButtons::AbortRetry));

    const auto& shown = script.Messages();
    ASSERT_EQ(4u, shown.size());
    const struct {
        const char* title;
        MsgButtons buttons;
    } expected[] = {{"Confirm", MsgButtons::YesNo}, {"Information", MsgButtons::Ok},
                    {"Error", MsgButtons::Ok}, {"Error", MsgButtons::AbortRetry}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i].title, shown[i].title);
        EXPECT_EQ(expected[i].buttons, shown[i].buttons);
    }
}

TEST(MessageSeam, AnUnexpectedBoxFailsTheTestAndGetsTheNegativeAnswer)
{
    MsgResult answer = MsgResult::Yes;
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs script;
            answer = MessageDlg(MsgKind::Confirmation, "Exit vellora?");
        },
        "unexpected confirmation box");
    EXPECT_EQ(MsgResult::No, answer);
    EXPECT_NONFATAL_FAILURE({ ScriptedDialogs script; script.ExpectMessage(MsgKind::Information, "x", MsgResult::Ok); },
                            "never shown");
}

TEST(FileDialogSeam, OptionsReachTheDialogAndTheChosenNameIsKept)
{
    ScriptedDialogs script;
    script.ExpectFileDialog({"/figs/a.eps", "/figs/b.eps"}).ExpectFileDialog({});
    FileDialog dialog;
    dialog.Options.filter = "EPS FILES (*.eps)|*.eps";
    dialog.Options.multiSelect = true;
    dialog.Options.fileName = "*.eps";
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ((std::vector<std::string>{"/figs/a.eps", "/figs/b.eps"}), dialog.Files);
    EXPECT_EQ("/figs/a.eps", dialog.FileName());
    EXPECT_FALSE(dialog.Execute()) << "cancelled";
    ASSERT_EQ(2u, script.FileDialogs().size());
    EXPECT_EQ("*.eps", script.FileDialogs()[0].fileName);
    EXPECT_EQ("/figs/a.eps", script.FileDialogs()[1].fileName) << "the last choice is the next initial name";
    EXPECT_TRUE(script.FileDialogs()[0].multiSelect);
}

// The system's dialog itself: a wildcard name is a filter, never a name to save under; any other
// name is offered as it is.
TEST(FileDialogItself, AWildcardNameIsNeverOfferedToSaveUnder)
{
    testutil::TempDir dir;
    const struct {
        const char* fileName;
        const char* offered;
    } cases[] = {{"*.config", ""}, {"figures?.config", ""}, {"vellora.config", "vellora.config"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        FileDialogOptions options;
        options.kind = FileDialogKind::Save;
        options.filter = "Configuration file (*.config)|*.config";
        options.initialDir = dir.Path();
        options.fileName = c.fileName;
        QString offered = "not shown";
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, shown);
            offered = shown->findChild<QLineEdit*>("fileNameEdit")->text();
            shown->reject();
        });
        std::vector<std::string> chosen;
        EXPECT_FALSE(Dialogs().RunFileDialog(options, chosen));
        EXPECT_EQ(c.offered, offered.toStdString());
    }
}

// A name typed into the Open dialog is taken when such a file exists, whatever the filter shows:
// the filter only thins out the listing.
TEST(FileDialogItself, ATypedNameOfAnExistingFileIsTakenWhateverTheFilter)
{
    testutil::TempDir dir;
    const std::string figure = dir.Write("page.ps", "x");
    dir.Write("other.eps", "x");
    const struct {
        const char* typed;
        size_t taken;
    } cases[] = {{"page.ps", 1}, {"\"page.ps\" \"other.eps\"", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        FileDialogOptions options;
        options.filter = "EPS FILES (*.eps)|*.eps";
        options.initialDir = dir.Path();
        options.multiSelect = true;
        options.fileMustExist = true;
        options.pathMustExist = true;
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, shown);
            shown->findChild<QLineEdit*>("fileNameEdit")->setText(c.typed);
            static_cast<QDialog*>(shown)->accept();
        });
        std::vector<std::string> chosen;
        EXPECT_TRUE(Dialogs().RunFileDialog(options, chosen));
        ASSERT_EQ(c.taken, chosen.size());
        EXPECT_EQ(figure, chosen.front());
    }
}

namespace {

// A dialog that counts its close handling and can refuse a close.
class ProbeDialog : public Form {
public:
    ProbeDialog()
    {
        ok = new QPushButton("OK", this);
        cancel = new QPushButton("Cancel", this);
        SetDefaultButton(ok);
        SetCancelButton(cancel);
        QObject::connect(ok, &QPushButton::clicked, [this] { CloseWithResult(QDialog::Accepted); });
        QObject::connect(cancel, &QPushButton::clicked, [this] { ++cancelClicks; CloseWithResult(QDialog::Rejected); });
    }
    QPushButton* ok;
    QPushButton* cancel;
    int closes = 0;
    int shows = 0;
    bool refuse = false;

protected:
    void FormShow() override { ++shows; }
    bool FormClose() override
    {
        ++closes;
        return !refuse;
    }

public:
    int cancelClicks = 0;
};

}  // namespace

TEST(DialogBase, EveryWayOutRunsTheCloseHandlingOnce)
{
    struct Way {
        const char* name;
        std::function<void(ProbeDialog&)> act;
        int result;
        int cancelClicks;
    } ways[] = {
        {"Esc presses the cancel button", [](ProbeDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected, 1},
        {"Enter presses the default button", [](ProbeDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, QDialog::Accepted, 0},
        {"reject()", [](ProbeDialog& d) { d.reject(); }, QDialog::Rejected, 0},
        {"done()", [](ProbeDialog& d) { d.done(7); }, 7, 0},
        {"the frame's close", [](ProbeDialog& d) { d.close(); }, QDialog::Rejected, 0},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ProbeDialog dialog;
        QTimer::singleShot(0, [&] { way.act(dialog); });
        const int result = dialog.ShowModal();
        EXPECT_EQ(way.result, result);
        EXPECT_EQ(1, dialog.closes);
        EXPECT_EQ(1, dialog.shows);
        EXPECT_EQ(way.cancelClicks, dialog.cancelClicks);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(DialogBase, ARefusedCloseKeepsTheDialogUp)
{
    ProbeDialog dialog;
    dialog.refuse = true;
    bool stillShown = false;
    QTimer::singleShot(0, [&] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        stillShown = dialog.isVisible();
        dialog.refuse = false;
        dialog.close();
    });
    dialog.ShowModal();
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(2, dialog.closes);
}

TEST(DialogBase, TheCursorGoesBackAfterAModalShow)
{
    struct Case {
        const char* name;
        Cursor before;
        std::function<void()> during;
        Cursor after;
    } cases[] = {
        {"untouched: as before", Cursor::Hourglass, [] {}, Cursor::Hourglass},
        {"changed: the default", Cursor::Hourglass, [] { SetScreenCursor(Cursor::AppStart); }, Cursor::Default},
        {"changed to what it was: still the default", Cursor::AppStart, [] { SetScreenCursor(Cursor::AppStart); }, Cursor::Default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetScreenCursor(c.before);
        ProbeDialog dialog;
        QTimer::singleShot(0, [&] { c.during(); dialog.close(); });
        dialog.ShowModal();
        EXPECT_EQ(c.after, ScreenCursor());
    }
    SetScreenCursor(Cursor::Default);
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

TEST(Desktop, LinksAndBeepGoThroughTheirHooks)
{
    std::vector<std::string> opened;
    int beeps = 0;
    SetLinkOpener([&](const std::string& url) { opened.push_back(url); return true; });
    SetBeepHook([&] { ++beeps; });
    EXPECT_TRUE(OpenLink("mailto:vellora@example.org"));
    Beep();
    SetLinkOpener({});
    SetBeepHook({});
    EXPECT_EQ(std::vector<std::string>{"mailto:vellora@example.org"}, opened);
    EXPECT_EQ(1, beeps);
}
