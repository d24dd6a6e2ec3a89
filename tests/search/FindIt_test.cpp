// SPDX-License-Identifier: GPL-3.0-or-later
// The Ghostscript locator, offscreen, with its drive list pointed at test folders: the drive row,
// the first match winning, what is not found, Stop, and closing by the frame.
#include "search/ui/FindIt.h"
#include "search/GSThread.h"
#include "config/Settings.h"
#include "config/ui/Configuration.h"
#include "platform/Attributes.h"
#include "platform/Drives.h"
#include "platform/SystemNames.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "toolkit/Desktop.h"
#include "toolkit/Text.h"
#include "toolkit/Thread.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using testutil::ScriptedDialogs;
using testutil::TempDir;
using toolkit::MsgKind;
using toolkit::MsgResult;

namespace {

#ifndef _WIN32
const char* const kNotFound = "Cannot find the GhostScripr's executable file (gs)!";
#else
const char* const kNotFound = "Cannot find the GhostScripr's exe file (gswin32c.exe)!";
#endif
const std::string kBefore = "/opt/before/gs";

class FindItTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings_ = Settings;
        config = std::make_unique<TConfigForm>();
        ConfigForm = config.get();
        ConfigForm->Edit2->setText(toolkit::PathToQt(kBefore));
        Settings.GsExecutable = kBefore;
        form = std::make_unique<TFindItForm>();
        form->ListFixedDrives = [this] { return drives; };
    }
    void TearDown() override
    {
        {
            // A search a failed case left running ends here; a box it shows fails, never blocks.
            ScriptedDialogs unexpected;
            toolkit::Thread::WaitForAll();
        }
        form.reset();
        ConfigForm = nullptr;
        config.reset();
        Settings = savedSettings_;
    }

    // Ghostscript's executable in a folder below the test folder.
    std::string Executable(const std::string& folder, unsigned mode = 0755)
    {
        const std::string file = temp.Write(folder + "/" + platform::kGsExecutableName, "#!/bin/sh\n");
        std::filesystem::permissions(testutil::FsPath(file), static_cast<std::filesystem::perms>(mode));
        return file;
    }
    std::vector<std::string> Ticks() const
    {
        std::vector<std::string> row;
        for (int i = 0; i < form->DriveListBox->count(); ++i) {
            const QListWidgetItem* item = form->DriveListBox->item(i);
            row.push_back((item->checkState() == Qt::Checked ? "+" : "-") + toolkit::PathFromQt(item->text()));
        }
        return row;
    }
    // Expects the dialog to report this path (empty: the not-found message). It reports only:
    // the configuration dialog's field and the setting are that dialog's to write.
    void ExpectOutcome(const std::string& found)
    {
        EXPECT_FALSE(form->Running);
        EXPECT_EQ(nullptr, form->Searcher);
        EXPECT_EQ(!found.empty(), form->GsFound);
        EXPECT_EQ(found, form->GsPath);
        EXPECT_EQ(kBefore, toolkit::PathFromQt(ConfigForm->Edit2->text()));
        EXPECT_EQ(kBefore, Settings.GsExecutable);
        EXPECT_TRUE(form->Edit1->text().isEmpty());
        EXPECT_EQ(toolkit::Cursor::Default, toolkit::ScreenCursor());
    }

    TempDir temp;
    std::vector<std::string> drives;
    std::unique_ptr<TConfigForm> config;
    std::unique_ptr<TFindItForm> form;

private:
    SettingsRecord savedSettings_;
};

}  // namespace

TEST_F(FindItTest, WalksTheDrivesInTurnAndTheFirstMatchEndsTheSearch)
{
    for (const char* d : {"A", "B", "C"})
        drives.push_back(temp.MakeDir(d));
    Executable("A/.hidden");
    platform::SetFileAttributes(temp / "A/.hidden", platform::faDirectory | platform::faHidden);   // a dot hides only on POSIX
    const std::string inB = Executable("B/sub");
    Executable("C");
    ScriptedDialogs dialogs;
    form->ShowModal();
    ExpectOutcome(inB);
    EXPECT_EQ((std::vector<std::string>{"+" + drives[0], "-" + drives[1], "-" + drives[2]}), Ticks());
    EXPECT_EQ(1, form->DriveListBox->currentRow());
    EXPECT_EQ(QSize(491, 145), form->size());
}

// However many drives, each stays in sight while the last is searched: the row fits the list's
// inner area and never scrolls. Each shows as the system names a drive in a list (c on Windows).
TEST_F(FindItTest, EveryDriveStaysInSightWhileTheLastIsSearched)
{
    for (int count : {2, 3, 7}) {
        SCOPED_TRACE(count);
        drives.clear();
        for (int i = 0; i < count; ++i)
            drives.push_back(temp.MakeDir("row" + std::to_string(count) + "/" + std::string(1, static_cast<char>('a' + i))));
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(MsgKind::Information, kNotFound, MsgResult::Ok);
        form->ShowModal();
        ASSERT_EQ(count, form->DriveListBox->count());
        EXPECT_EQ(count - 1, form->DriveListBox->currentRow());
        EXPECT_EQ(0, form->DriveListBox->horizontalScrollBar()->value());
        const QRect inner = form->DriveListBox->viewport()->rect();
        for (int i = 0; i < count; ++i) {
            const QListWidgetItem* item = form->DriveListBox->item(i);
            EXPECT_TRUE(inner.contains(form->DriveListBox->visualItemRect(item))) << i;
            EXPECT_EQ(platform::DriveCaption(drives[static_cast<size_t>(i)]), toolkit::PathFromQt(item->text()));
        }
    }
}

TEST_F(FindItTest, TheDrivesRootComesBeforeItsSubdirectories)
{
    drives.push_back(temp.MakeDir("D"));
    Executable("D/aaa");
    const std::string root = Executable("D");
    Executable("D/zzz");
    ScriptedDialogs dialogs;
    form->ShowModal();
    ExpectOutcome(root);
    EXPECT_EQ((std::vector<std::string>{"-" + drives[0]}), Ticks());
}

TEST_F(FindItTest, FindsItWhateverItsBitsButNotInsideHiddenOrSystemFolders)
{
    drives.push_back(temp.MakeDir("D"));
    Executable("D/.tools");
    Executable("D/hidden");
    Executable("D/system");
#ifndef _WIN32
    Executable("D/plain", 0644);
#else
    temp.Write("D/plain/gswin32c", "x");   // no extension: no program here
#endif
    platform::SetFileAttributes(temp / "D/.tools", platform::faDirectory | platform::faHidden);
    platform::SetFileAttributes(temp / "D/hidden", platform::faDirectory | platform::faHidden);
    platform::SetFileAttributes(temp / "D/system", platform::faDirectory | platform::faSysFile);
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(MsgKind::Information, kNotFound, MsgResult::Ok);
        form->ShowModal();
        ExpectOutcome("");
    }
    const std::string marked = Executable("D/bin", 0555);
    platform::SetFileAttributes(marked, platform::faReadOnly | platform::faSysFile | platform::faHidden |
                                            platform::faCompressed | platform::faNotContentIndexed);
    ScriptedDialogs dialogs;
    form->ShowModal();
    ExpectOutcome(marked);
}

TEST_F(FindItTest, WithoutDrivesTheNotFoundMessageComesAtOnce)
{
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(MsgKind::Information, kNotFound, MsgResult::Ok);
    form->ShowModal();
    ExpectOutcome("");
    EXPECT_EQ(0, form->DriveListBox->count());
}

// Stop (and Esc and Enter, which press it) in the first directory: the remaining drives are
// still selected and ticked in turn, but none is searched.
TEST_F(FindItTest, StopLeavesTheRemainingDrivesUnsearched)
{
    for (const char* d : {"A", "B", "C"})
        drives.push_back(temp.MakeDir(d));
    Executable("A/sub");
    Executable("C");
    const std::function<void()> presses[] = {
        [&] { form->StopButton->click(); },
        [&] { QTest::keyClick(form.get(), Qt::Key_Escape); },
        [&] { QTest::keyClick(form.get(), Qt::Key_Return); },
    };
    for (const auto& press : presses) {
        std::vector<std::string> shown;
        QMetaObject::Connection c = QObject::connect(form->Edit1, &QLineEdit::textChanged, form.get(), [&](const QString& t) {
            if (t.isEmpty())
                return;
            shown.push_back(toolkit::PathFromQt(t));
            press();
        });
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(MsgKind::Information, kNotFound, MsgResult::Ok);
        form->ShowModal();
        QObject::disconnect(c);
        ExpectOutcome("");
        EXPECT_EQ(std::vector<std::string>{drives[0]}, shown);
        EXPECT_EQ((std::vector<std::string>{"+" + drives[0], "+" + drives[1], "-" + drives[2]}), Ticks());
        EXPECT_EQ(2, form->DriveListBox->currentRow());
    }
}

// Closing by the frame stops the search like Stop; the close handling runs once, after the end.
TEST_F(FindItTest, ClosingByTheFrameStopsTheSearchAndHandsOverOnce)
{
    for (const char* d : {"A", "B"})
        drives.push_back(temp.MakeDir(d));
    Executable("A/deep/er");
    Executable("B");
    bool closed = false;
    QObject::connect(form->Edit1, &QLineEdit::textChanged, form.get(), [&](const QString& t) {
        if (!t.isEmpty() && !closed) {
            closed = true;
            form->close();
            EXPECT_TRUE(form->isVisible()) << "the dialog waits for the search to end";
        }
    });
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(MsgKind::Information, kNotFound, MsgResult::Ok);
    form->ShowModal();
    ExpectOutcome("");
    EXPECT_EQ(1u, dialogs.Messages().size());
    EXPECT_FALSE(form->isVisible());
}

// Shown again while its search still runs (the dialog was hidden without closing): no second
// search starts, the running one stops, and its end closes the dialog with one report.
TEST_F(FindItTest, ShowingItAgainDuringASearchOnlyStopsIt)
{
    for (const char* d : {"A", "B"})
        drives.push_back(temp.MakeDir(d));
    Executable("A/deep");
    Executable("B");
    TGSThread* first = nullptr;
    bool again = false;
    QObject::connect(form->Edit1, &QLineEdit::textChanged, form.get(), [&](const QString& t) {
        if (t.isEmpty() || again)
            return;
        again = true;
        first = form->Searcher;
        form->hide();
        form->show();
        EXPECT_EQ(first, form->Searcher) << "no second search";
    });
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(MsgKind::Information, kNotFound, MsgResult::Ok);
    form->show();
    toolkit::Thread::WaitForAll();
    EXPECT_TRUE(again);
    EXPECT_FALSE(form->isVisible());
    toolkit::SetScreenCursor(toolkit::Cursor::Default);   // a modal show would have restored it
    ExpectOutcome("");
}
