// SPDX-License-Identifier: GPL-3.0-or-later
// The main window offscreen: its list commands with their questions and messages, the layout,
// the keys and shortcuts, dropping files, and the exit question.
#include "app/ui/About.h"
#include "app/EpsList.h"
#include "app/ui/main.h"
#include "config/Settings.h"
#include "ghostscript/GsProcess.h"
#include "platform/Attributes.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "convert/ui/Convert.h"
#include "convert/PdfCommit.h"
#include "search/ui/selectdir.h"
#include "tests/convert/GsGate.h"
#include "tests/support/OnEachEngine.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "toolkit/Desktop.h"
#include "toolkit/Text.h"
#include "toolkit/Thread.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <sstream>
#include <utility>
#include <filesystem>

using testutil::ScriptedDialogs;
using toolkit::MsgKind;
using toolkit::MsgResult;

namespace {

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings_ = Settings;
        QApplication::setQuitOnLastWindowClosed(false);
        form = std::make_unique<TMainForm>();
        form->FirstShow = false;   // start-up has its own tests
        MainForm = form.get();
    }
    void TearDown() override
    {
        form.reset();
        Settings = savedSettings_;
    }

    // Entries named by letters, e.g. Fill("abc") lists /data/a.eps, /data/b.eps, /data/c.eps.
    void Fill(const std::string& names)
    {
        for (char c : names)
            form->AddFile(std::string("/data/") + c + ".eps");
        form->RefreshListInfo();
    }
    std::string Names() const
    {
        std::string names;
        for (int i = 0; i < form->EntryCount(); ++i)
            names += form->EntryPath(i)[6];
        return names;
    }
    void Tick(const std::string& names)
    {
        for (int i = 0; i < form->EntryCount(); ++i)
            form->SetEntryChecked(i, names.find(form->EntryPath(i)[6]) != std::string::npos);
    }
    std::string Edit3() const { return toolkit::FromQt(form->Edit3->text()); }
    std::string Found() const { return toolkit::FromQt(form->FoundLabel->text()); }
    // Drops local files (and a web address, which the list never takes) on the window; true
    // when the drag was accepted.
    bool Drop(const std::vector<std::string>& paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const std::string& p : paths)
            urls << QUrl::fromLocalFile(toolkit::PathToQt(p));
        urls << QUrl("https://www.example.org/figure.eps");
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent dropped(QPointF(20, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &dropped);
        QCoreApplication::processEvents();
        return accepted;
    }
    void ShowActive()
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    std::unique_ptr<TMainForm> form;

private:
    SettingsRecord savedSettings_;
};

TEST_F(MainFormTest, AddFileKeepsPathsUniqueExactlyAndRefreshSelectsTheFirst)
{
    EXPECT_EQ(Found(), "0");
    EXPECT_EQ(Edit3(), "");
    form->AddFile("/data/b.eps");
    form->AddFile("/data/a.eps");
    form->AddFile("/data/b.eps");
    form->AddFile("/data/B.eps");   // another file where names are case-sensitive, the same one on Windows
#ifndef _WIN32
    const int count = 3;
#else
    const int count = 2;
#endif
    // AddFile neither recounts nor selects.
    EXPECT_EQ(form->EntryCount(), count);
    EXPECT_EQ(form->FileCount, 0);
    EXPECT_EQ(form->SelectedIndex(), -1);
    form->RefreshListInfo();
    EXPECT_EQ(form->FileCount, count);
    EXPECT_EQ(Found(), std::to_string(count));
    EXPECT_EQ(form->SelectedIndex(), 0);
    EXPECT_EQ(Edit3(), "/data/b.eps");
    form->SelectIndex(count - 1);
    form->RefreshListInfo();
    EXPECT_EQ(Edit3(), count == 3 ? "/data/B.eps" : "/data/a.eps");
}

TEST_F(MainFormTest, ListKeepsTheRawBytesOfANameThatIsNotUtf8)
{
    const std::string raw = "/data/caf\xe9.eps";   // Latin-1 bytes
    form->AddFile(raw);
    form->AddFile(raw);
    form->RefreshListInfo();
    ASSERT_EQ(form->EntryCount(), 1);
    EXPECT_EQ(form->EntryPath(0), raw);
    EXPECT_FALSE(Edit3().empty());
}

TEST_F(MainFormTest, FilesCommandAddsFullPathsCountsRepeatsAndReports)
{
    testutil::TempDir dir;
    // b's name was typed into the dialog: the filter shows only .eps files.
    const std::string a = dir.Write("a.eps", "x"), b = dir.Write("b.PS", "x");
    form->chkFound->setChecked(true);
    ScriptedDialogs dialogs;
    dialogs.ExpectFileDialog({a, b, a})
        .ExpectMessage(MsgKind::Information, "Number of files gathered at this step: 3", MsgResult::Ok)
        .ExpectFileDialog({})
        .ExpectMessage(MsgKind::Information, "No eps files found!", MsgResult::Ok);
    form->Files1Click();
    EXPECT_EQ(form->EntryCount(), 2);
    EXPECT_EQ(form->FoundThisStep, 3);
    EXPECT_EQ(Found(), "2");
    EXPECT_EQ(Edit3(), a);
    EXPECT_EQ(toolkit::ScreenCursor(), toolkit::Cursor::Default);
    form->Files1Click();   // cancelled
    EXPECT_EQ(form->FoundThisStep, 0);
    EXPECT_EQ(form->EntryCount(), 2);

    ASSERT_EQ(dialogs.FileDialogs().size(), 2u);
    const toolkit::FileDialogOptions& o = dialogs.FileDialogs()[0];
    EXPECT_EQ(o.filter, "EPS FILES (*.eps)|*.eps");
    EXPECT_TRUE(o.multiSelect);
    EXPECT_TRUE(o.fileMustExist);
    EXPECT_TRUE(o.pathMustExist);
}

TEST_F(MainFormTest, FilesCommandWithoutFindingResultsShowsNothing)
{
    testutil::TempDir dir;
    ScriptedDialogs dialogs;
    dialogs.ExpectFileDialog({dir.Write("a.eps", "x")}).ExpectFileDialog({});
    form->Files1Click();
    form->Files1Click();
    EXPECT_EQ(form->EntryCount(), 1);
}

TEST_F(MainFormTest, RemoveFileSelectsTheFollowingEntry)
{
    struct Case {
        const char* list;
        int selected;
        const char* left;
        int selectedAfter;
        const char* edit;
        const char* found;
    } cases[] = {
        {"abc", 1, "ac", 1, "/data/c.eps", "2"},
        {"abc", 2, "ab", 1, "/data/b.eps", "2"},   // the last one: the new last entry
        {"a", 0, "", -1, "", "0"},                 // the only one: Edit3 empties
        {"abc", -1, "abc", 0, "/data/a.eps", "3"}, // none selected: nothing goes, refresh only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " selected " + std::to_string(c.selected));
        form->ClearFileList();
        for (char n : std::string(c.list))
            form->AddFile(std::string("/data/") + n + ".eps");
        form->SelectIndex(c.selected);
        form->RemoveSelectedFile();
        EXPECT_EQ(Names(), c.left);
        EXPECT_EQ(form->SelectedIndex(), c.selectedAfter);
        EXPECT_EQ(Edit3(), c.edit);
        EXPECT_EQ(Found(), c.found);
    }
}

TEST_F(MainFormTest, RemoveFileAsksWithTheEntryTextWhenConfirmationsAreOn)
{
    Fill("ab");
    form->chkConfirm->setChecked(true);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(MsgKind::Confirmation, "Remove file: /data/a.eps?", MsgResult::No)
        .ExpectMessage(MsgKind::Confirmation, "Remove file: /data/a.eps?", MsgResult::Yes);
    form->RemoveSelectedFile();
    EXPECT_EQ(Names(), "ab");
    form->RemoveSelectedFile();
    EXPECT_EQ(Names(), "b");
}

TEST_F(MainFormTest, RemoveCheckedFilesAsksOnceAndKeepsTheUnticked)
{
    Fill("abcde");
    Tick("bde");
    form->chkConfirm->setChecked(true);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(MsgKind::Confirmation, "Remove checked files?", MsgResult::No)
        .ExpectMessage(MsgKind::Confirmation, "Remove checked files?", MsgResult::Yes);
    form->RemoveCheckedFiles();
    EXPECT_EQ(Names(), "abcde");
    form->SelectIndex(3);
    form->RemoveCheckedFiles();
    EXPECT_EQ(Names(), "ac");
    EXPECT_EQ(form->SelectedIndex(), 0);
    EXPECT_EQ(Found(), "2");
    EXPECT_EQ(Edit3(), "/data/a.eps");
    EXPECT_TRUE(Settings.AskConfirmations);
}

TEST_F(MainFormTest, RemoveCheckedFilesWithNothingTickedSelectsTheFirst)
{
    Fill("abc");
    form->SelectIndex(2);
    form->RemoveCheckedFiles();
    EXPECT_EQ(Names(), "abc");
    EXPECT_EQ(form->SelectedIndex(), 0);
}

// The command removes the ticked entries among those counted and selects the first that stays.
TEST_F(MainFormTest, RemoveCheckedFilesRemovesTheTickedAmongTheCountedAndSelectsTheFirst)
{
    Fill("abcd");
    form->AddFile("/data/e.eps");   // added after the last recount: not looked at
    for (int i : {1, 2, 4})
        form->SetEntryChecked(i, true);
    form->RemoveCheckedFiles();
    EXPECT_EQ(Names(), "ade");
    EXPECT_EQ(form->SelectedIndex(), 0);
    EXPECT_EQ(Found(), "3");
}

TEST_F(MainFormTest, ClearAsksAndEmptiesTheList)
{
    Fill("abc");
    form->chkConfirm->setChecked(true);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(MsgKind::Confirmation, "Clear the file list?", MsgResult::No)
        .ExpectMessage(MsgKind::Confirmation, "Clear the file list?", MsgResult::Yes);
    form->ClearFileList();
    EXPECT_EQ(Names(), "abc");
    form->ClearFileList();
    EXPECT_EQ(form->EntryCount(), 0);
    EXPECT_EQ(Found(), "0");
    EXPECT_EQ(Edit3(), "");
    form->AddFile("/data/a.eps");   // the index was cleared with the list
    EXPECT_EQ(form->EntryCount(), 1);
}

// Which entries count as converted is the list's own (its tests); the window drops them without
// a question, recounts and selects the first that stays.
TEST_F(MainFormTest, DropConvertedFilesRemovesEveryEntryWithAPdfAndAsksNothing)
{
    testutil::TempDir dir;
    const std::string a = dir.Write("a.eps", "x"), b = dir.Write("b.eps", "x");
    const std::string late = dir.Write("late.eps", "x");
    dir.Write("a.pdf", "");
    dir.Write("late.pdf", "");
    for (const std::string& p : {a, b})
        form->AddFile(p);
    form->RefreshListInfo();
    form->AddFile(late);      // after the last recount: not looked at
    form->SetEntryChecked(1, true);   // a mark set before is rewritten
    form->chkConfirm->setChecked(true);
    ScriptedDialogs dialogs;   // expects nothing
    form->DropConvertedFiles();
    ASSERT_EQ(form->EntryCount(), 2);
    EXPECT_EQ(form->EntryPath(0), b);
    EXPECT_FALSE(form->EntryChecked(0));
    EXPECT_EQ(form->EntryPath(1), late);
    EXPECT_EQ(form->SelectedIndex(), 0);
    EXPECT_EQ(Found(), "2");
    EXPECT_TRUE(form->StatusBar->currentMessage().isEmpty());
    EXPECT_TRUE(Settings.AskConfirmations);
}

TEST_F(MainFormTest, OptionBoxesWriteTheSettings)
{
    struct Box {
        QCheckBox* box;
        bool* flag;
    } boxes[] = {
        {form->chkBeep, &Settings.BeepWhenDone},
        {form->chkExit, &Settings.ExitWhenDone},
        {form->chkFound, &Settings.ShowFindingResults},
        {form->chkConfirm, &Settings.AskConfirmations},
        {form->chkAttributes, &Settings.PreserveAttributes},
    };
    EXPECT_TRUE(form->chkBeep->isChecked());
    EXPECT_TRUE(form->chkAttributes->isChecked());
    for (const Box& b : boxes) {
        for (int click = 0; click < 3; ++click) {
            const bool before = b.box->isChecked();
            b.box->click();
            EXPECT_NE(b.box->isChecked(), before);
            EXPECT_EQ(*b.flag, b.box->isChecked()) << toolkit::FromQt(b.box->text());
        }
    }
}

TEST_F(MainFormTest, CaptionsFitAndNothingOverlaps)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString captions[] = {" When done: ", "Beep", "Exit", " Show: ", "Finding results", "Confirmations",
                                "&Stop", "Convert", " File's attributes: ",
                                "Preserve attributes of a EPS in the PDF file.", " Files found: ", "0"};
    int seen = 0;
    for (QWidget* w : form->centralWidget()->findChildren<QWidget*>()) {
        auto* label = qobject_cast<QLabel*>(w);
        auto* box = qobject_cast<QCheckBox*>(w);
        if (box || label) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << toolkit::FromQt(box ? box->text() : label->text());
            const QRect inParent(QPoint(0, 0), w->parentWidget()->size());
            EXPECT_TRUE(inParent.contains(w->geometry())) << toolkit::FromQt(box ? box->text() : label->text());
        }
        if (auto* group = qobject_cast<QGroupBox*>(w))
            seen += std::count(std::begin(captions), std::end(captions), group->title());
        if (box)
            seen += std::count(std::begin(captions), std::end(captions), box->text());
        if (auto* button = qobject_cast<QPushButton*>(w))
            seen += std::count(std::begin(captions), std::end(captions), button->text());
        if (label)
            seen += std::count(std::begin(captions), std::end(captions), label->text());
    }
    EXPECT_EQ(seen, static_cast<int>(std::size(captions)));
#ifndef _WIN32
    EXPECT_EQ(form->windowTitle(), "VELLORA for Linux v3.0");
#else
    EXPECT_EQ(form->windowTitle(), "VELLORA for Windows v3.0");
#endif
    EXPECT_FALSE(form->SearchButton->isVisible());
    // At the narrowest width the right-hand column stays clear of the left-hand boxes.
    form->resize(form->minimumWidth(), form->minimumHeight());
    for (QGroupBox* left : {form->GroupBox1, form->GroupBox2, form->GroupBox3})
        for (QWidget* right : {static_cast<QWidget*>(form->CnvButton), static_cast<QWidget*>(form->GroupBox4)})
            EXPECT_FALSE(left->geometry().intersects(right->geometry()));
}

TEST_F(MainFormTest, LayoutKeepsMarginsOfEightAtEverySize)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->minimumHeight(), 350);
    EXPECT_GE(form->minimumWidth(), 402);
    for (QSize size : {QSize(410, 394), QSize(form->minimumWidth(), 350), QSize(700, 600)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        form->resize(size);
        QCoreApplication::processEvents();
        ASSERT_EQ(form->size(), size.expandedTo(form->minimumSize()));
        const QWidget* client = form->centralWidget();
        const int w = client->width(), h = client->height();
        EXPECT_EQ(form->StatusBar->geometry(), QRect(0, h - form->StatusBar->height(), w, form->StatusBar->height()));
        for (const QWidget* c : {static_cast<QWidget*>(form->CnvButton), static_cast<QWidget*>(form->SearchButton),
                                 static_cast<QWidget*>(form->GroupBox4), static_cast<QWidget*>(form->Edit3),
                                 static_cast<QWidget*>(form->CheckListBox1)})
            EXPECT_EQ(c->x() + c->width(), w - 8);
        EXPECT_EQ(form->CheckListBox1->y() + form->CheckListBox1->height(), form->StatusBar->y() - 8);
        EXPECT_EQ(form->CheckListBox1->pos(), QPoint(8, 168));
        EXPECT_EQ(form->Edit3->pos(), QPoint(8, 136));
        EXPECT_EQ(form->CnvButton->size(), QSize(105, 25));
        EXPECT_EQ(form->CnvButton->y(), 48);
        EXPECT_EQ(form->SearchButton->y(), 8);
    }
}

TEST_F(MainFormTest, TabOrderFollowsTheDesign)
{
    ShowActive();
    form->LockForSearch();   // the Stop button takes part only when shown
    form->CnvButton->setEnabled(true);
    const QWidget* expected[] = {form->CnvButton, form->CheckListBox1, form->Edit3, form->SearchButton};
    form->CnvButton->setFocus();
    for (size_t i = 1; i < std::size(expected); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected[i]) << i;
    }
    form->UnlockAfterSearch();
}

TEST_F(MainFormTest, ShortcutsReachTheirCommandsWhicheverControlHasTheFocus)
{
    ShowActive();
    struct Key {
        QKeyCombination key;
        QAction* action;
    } keys[] = {
        {Qt::CTRL | Qt::Key_C, form->Convert1},
        {Qt::CTRL | Qt::Key_V, form->View1},
        {Qt::CTRL | Qt::Key_F, form->Files1},
        {Qt::CTRL | Qt::Key_D, form->Directories1},
        {Qt::CTRL | Qt::Key_N, form->New1},
        {Qt::CTRL | Qt::Key_O, form->Open1},
        {QKeyCombination(Qt::Key_Delete), form->Removefile2},
        {Qt::CTRL | Qt::Key_Delete, form->Removecheckedfiles2},
    };
    for (QWidget* focus : {static_cast<QWidget*>(form->Edit3), static_cast<QWidget*>(form->CheckListBox1),
                           static_cast<QWidget*>(form->CnvButton)}) {
        for (const Key& k : keys) {
            // Counted, not run: the commands would open dialogs.
            QObject::disconnect(k.action, &QAction::triggered, form.get(), nullptr);
            QSignalSpy fired(k.action, &QAction::triggered);
            focus->setFocus();
            QTest::keyClick(focus, k.key.key(), k.key.keyboardModifiers());
            EXPECT_EQ(fired.count(), 1) << toolkit::FromQt(k.action->text()) << " in "
                                        << focus->metaObject()->className();
        }
    }
}

TEST_F(MainFormTest, DeleteKeyRemovesTheSelectedEntryFromTheList)
{
    Fill("abc");
    ShowActive();
    form->SelectIndex(1);
    form->CheckListBox1->setFocus();
    QTest::keyClick(form->CheckListBox1, Qt::Key_Delete);
    EXPECT_EQ(Names(), "ac");
    form->SetEntryChecked(0, true);
    QTest::keyClick(form->Edit3, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Names(), "c");
}

TEST_F(MainFormTest, ClicksAndKeysInTheListRefreshTheCountAndThePathField)
{
    Fill("abc");
    ShowActive();
    const QRect third = form->CheckListBox1->visualRect(form->Files().index(2));
    QTest::mouseClick(form->CheckListBox1->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());
    EXPECT_EQ(form->SelectedIndex(), 2);
    EXPECT_EQ(Edit3(), "/data/c.eps");
    form->AddFile("/data/d.eps");   // as a search does: no recount yet
    QTest::keyClick(form->CheckListBox1, Qt::Key_Space);
    EXPECT_TRUE(form->EntryChecked(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(Found(), "4");
}

TEST_F(MainFormTest, EnterPressesConvertAndEscPressesAVisibleStop)
{
    ShowActive();
    QSignalSpy converts(form->CnvButton, &QPushButton::clicked);
    QSignalSpy stops(form->SearchButton, &QPushButton::clicked);
    for (QWidget* focus : {static_cast<QWidget*>(form->Edit3), static_cast<QWidget*>(form->CheckListBox1),
                           static_cast<QWidget*>(form->chkBeep)}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
        QTest::keyClick(focus, Qt::Key_Escape);
    }
    EXPECT_EQ(converts.count(), 3);
    EXPECT_EQ(stops.count(), 0);   // hidden
    form->LockForSearch();
    form->CheckListBox1->setFocus();
    QTest::keyClick(form->CheckListBox1, Qt::Key_Escape);
    EXPECT_EQ(stops.count(), 1);
    EXPECT_EQ(converts.count(), 3);
    form->UnlockAfterSearch();
}

TEST_F(MainFormTest, LockForSearchLeavesOnlyTheListAttributesAndStop)
{
    ShowActive();
    form->LockForSearch();
    EXPECT_EQ(toolkit::ScreenCursor(), toolkit::Cursor::AppStart);
    EXPECT_FALSE(form->CnvButton->isEnabled());
    EXPECT_TRUE(form->SearchButton->isVisible());
    for (QCheckBox* box : {form->chkBeep, form->chkExit, form->chkFound, form->chkConfirm})
        EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(form->chkAttributes->isEnabled());
    for (QMenu* menu : {form->Select1, form->List1, form->Configuration1, form->Help1})
        EXPECT_FALSE(menu->menuAction()->isEnabled());
    EXPECT_FALSE(form->Exit1->isEnabled());
    for (QAction* popup : form->PopupMenu1->actions())
        EXPECT_TRUE(popup->isEnabled());
    Fill("ab");
    // A locked menu's shortcut does nothing.
    form->CheckListBox1->setFocus();
    QTest::keyClick(form->CheckListBox1, Qt::Key_Delete);
    EXPECT_EQ(Names(), "ab");

    form->UnlockAfterSearch();
    EXPECT_EQ(toolkit::ScreenCursor(), toolkit::Cursor::Default);
    EXPECT_TRUE(form->CnvButton->isEnabled());
    EXPECT_FALSE(form->SearchButton->isVisible());
    for (QCheckBox* box : {form->chkBeep, form->chkExit, form->chkFound, form->chkConfirm})
        EXPECT_TRUE(box->isEnabled());
    for (QMenu* menu : {form->Select1, form->List1, form->Configuration1, form->Help1}) {
        EXPECT_TRUE(menu->menuAction()->isEnabled());
        for (QAction* a : menu->actions())
            EXPECT_TRUE(a->isEnabled());
    }
    EXPECT_TRUE(form->Exit1->isEnabled());
}

TEST_F(MainFormTest, IncludeSubdirsFollowsItsCheckMark)
{
    EXPECT_TRUE(form->IncludeSubdirs);
    EXPECT_TRUE(form->Icludesubdirectories1->isChecked());
    form->Icludesubdirectories1->trigger();
    EXPECT_FALSE(form->IncludeSubdirs);
    EXPECT_FALSE(form->Icludesubdirectories1->isChecked());
    form->Icludesubdirectories1->trigger();
    EXPECT_TRUE(form->IncludeSubdirs);
}

TEST_F(MainFormTest, DroppedEpsFilesAreAddedAsTheFilesCommandAddsThem)
{
    testutil::TempDir dir;
    const std::string a = dir.Write("a.eps", "x"), b = dir.Write("B.EPS", "x");
    // Every name a figure goes by, in any letter case.
    const std::string c = dir.Write("c.ps", "x"), d = dir.Write("d.Epsi", "x"), e = dir.Write("e.EPSF", "x");
    const std::string text = dir.Write("notes.txt", "x");
    form->chkFound->setChecked(true);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(MsgKind::Information, "Number of files gathered at this step: 6", MsgResult::Ok);
    EXPECT_FALSE(Drop({text}));   // nothing for the list: refused, no message
    EXPECT_TRUE(form->StatusBar->currentMessage().isEmpty());
    EXPECT_TRUE(Drop({a, text, b, c, d, e, a}));
    EXPECT_EQ(form->EntryCount(), 5);
    const std::vector<std::string> listed = {a, b, c, d, e};
    for (int i = 0; i < form->EntryCount(); ++i)
        EXPECT_EQ(form->EntryPath(i), listed[static_cast<size_t>(i)]);
    EXPECT_EQ(Found(), "5");
    EXPECT_EQ(toolkit::FromQt(form->StatusBar->currentMessage()),
              "Skipped, not a figure (.eps, .epsi, .epsf, .ps): " + text)
        << "the window tells what it did not take";
}

TEST_F(MainFormTest, HelpShowsTheNoHelpMessage)
{
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(MsgKind::Information, "Sorry, no help available at the moment!", MsgResult::Ok);
    form->Help2->trigger();
}

TEST_F(MainFormTest, ExitAsksOnlyWithConfirmationsOnAndExitUnticked)
{
    struct Case {
        bool confirm, exitWhenDone;
        bool asked;
        MsgResult answer;
        bool closes;
    } cases[] = {
        {true, false, true, MsgResult::No, false},
        {true, false, true, MsgResult::Yes, true},
        {true, true, false, MsgResult::Yes, true},
        {false, false, false, MsgResult::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.confirm) + std::to_string(c.exitWhenDone));
        form->show();
        form->chkConfirm->setChecked(c.confirm);
        form->chkExit->setChecked(c.exitWhenDone);
        ScriptedDialogs dialogs;
        if (c.asked)
            dialogs.ExpectMessage(MsgKind::Confirmation, "Exit vellora?", c.answer);
        form->Exit1->trigger();
        EXPECT_EQ(form->isVisible(), !c.closes);
    }
}

// The Directory command with a real picker and a real search.
class SearchCommandTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        dirForm = std::make_unique<TDirForm>();
        DirForm = dirForm.get();
        tree.Write("a.eps", "x");
        tree.Write("sub/b.eps", "x");
        tree.Write("sub/notes.txt", "x");
    }
    void TearDown() override
    {
        toolkit::Thread::WaitForAll();
        DirForm = nullptr;
        dirForm.reset();
        MainFormTest::TearDown();
    }
    // Answers the picker with OK on dir, or with Cancel when dir is empty.
    void AnswerPicker(const std::string& dir)
    {
        QTimer::singleShot(0, DirForm, [dir] {
            if (dir.empty()) {
                DirForm->Button2->click();
                return;
            }
            DirForm->OpenDirectory(dir);
            DirForm->Button1->click();
        });
    }
    bool WaitForSearchEnd()
    {
        return QTest::qWaitFor([&] { return form->SearchWorker == nullptr && toolkit::Thread::LiveCount() == 0; },
                               10000);
    }

    testutil::TempDir tree;
    std::unique_ptr<TDirForm> dirForm;
};

TEST_F(SearchCommandTest, CancelledPickerOrANoStartsNothing)
{
    form->chkConfirm->setChecked(true);
    ScriptedDialogs dialogs;
    AnswerPicker("");
    form->Directories1Click();
    dialogs.ExpectMessage(MsgKind::Confirmation, "Search trough directory and subdirectories?", MsgResult::No);
    AnswerPicker(tree.Path());
    form->Directories1Click();
    EXPECT_EQ(form->SearchWorker, nullptr);
    EXPECT_TRUE(form->CnvButton->isEnabled());
    EXPECT_EQ(form->EntryCount(), 0);
}

TEST_F(SearchCommandTest, SearchLocksTheWindowAddsWhatItFindsAndUnlocks)
{
    struct Case {
        bool subdirs;
        int found;
    } cases[] = {{true, 2}, {false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subdirs);
        form->chkConfirm->setChecked(false);
        form->ClearFileList();
        if (form->IncludeSubdirs != c.subdirs)
            form->Icludesubdirectories1->trigger();
        form->chkConfirm->setChecked(true);   // asks only when sub-directories are searched too
        ScriptedDialogs dialogs;
        if (c.subdirs)
            dialogs.ExpectMessage(MsgKind::Confirmation, "Search trough directory and subdirectories?", MsgResult::Yes);
        AnswerPicker(tree.Path());
        form->Directories1Click();
        EXPECT_EQ(form->SearchDir, tree.Path());
        ASSERT_TRUE(WaitForSearchEnd());
        EXPECT_EQ(form->EntryCount(), c.found);
        EXPECT_EQ(form->FoundThisStep, c.found);
        EXPECT_EQ(form->EntryPath(0), tree / "a.eps");
        EXPECT_TRUE(form->CnvButton->isEnabled());
        EXPECT_FALSE(form->SearchButton->isVisible());
        EXPECT_EQ(toolkit::ScreenCursor(), toolkit::Cursor::Default);
    }
}

TEST_F(SearchCommandTest, ClosingTheWindowDuringASearchEndsTheSearchFirst)
{
    for (int i = 0; i < 200; ++i)
        tree.Write("deep/" + std::to_string(i) + "/f.eps", "x");
    form->show();
    form->chkFound->setChecked(true);
    ScriptedDialogs dialogs;   // a program that is ending reports no finding results
    AnswerPicker(tree.Path());
    form->Directories1Click();
    ASSERT_NE(form->SearchWorker, nullptr);
    form->close();
    // The close came back only once the search had ended and restored the window.
    EXPECT_EQ(toolkit::Thread::LiveCount(), 0);
    EXPECT_EQ(form->SearchWorker, nullptr);
    EXPECT_TRUE(form->CnvButton->isEnabled());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(SearchCommandTest, StopAsksTheSearchToEnd)
{
    for (int i = 0; i < 200; ++i)
        tree.Write("deep/" + std::to_string(i) + "/f.eps", "x");
    form->show();
    AnswerPicker(tree.Path());
    form->Directories1Click();
    ASSERT_NE(form->SearchWorker, nullptr);
    QSignalSpy stops(form->SearchButton, &QPushButton::clicked);
    QTest::keyClick(form.get(), Qt::Key_Escape);   // presses the visible Stop
    EXPECT_EQ(stops.count(), 1);
    ASSERT_TRUE(WaitForSearchEnd());
    EXPECT_TRUE(form->CnvButton->isEnabled());
    EXPECT_FALSE(form->SearchButton->isVisible());
}

// A folder dropped on the list is searched as the Directory command searches it, after the
// figures dropped before it; "Include sub-dirs" decides as it does there.
TEST_F(SearchCommandTest, DroppedFolderIsSearchedAsTheDirectoryCommandSearchesIt)
{
    testutil::TempDir other;
    const std::string c = other.Write("c.eps", "x");
    struct Case {
        bool subdirs;
        std::vector<std::string> listed;
        int foundThisStep;   // the search's own count
    } cases[] = {
        {true, {c, tree / "a.eps", tree / "sub/b.eps"}, 2},
        {false, {c, tree / "a.eps"}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.subdirs);
        form->ClearFileList();
        if (form->IncludeSubdirs != k.subdirs)
            form->Icludesubdirectories1->trigger();
        ScriptedDialogs dialogs;
        EXPECT_TRUE(Drop({c, tree / "sub/notes.txt", tree.Path()}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->OpeningPending(); }, 10000));
        ASSERT_TRUE(WaitForSearchEnd());
        std::vector<std::string> listed;
        for (int i = 0; i < form->EntryCount(); ++i)
            listed.push_back(form->EntryPath(i));
        EXPECT_EQ(k.listed, listed);
        EXPECT_EQ(k.foundThisStep, form->FoundThisStep);
        EXPECT_TRUE(form->CnvButton->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->StatusBar->currentMessage().isEmpty(); }, 5000));
        EXPECT_EQ(toolkit::FromQt(form->StatusBar->currentMessage()),
                  "Skipped, not a figure (.eps, .epsi, .epsf, .ps): " + tree / "sub/notes.txt")
            << "shown once the search has ended";
    }
}

// The Convert command with the real progress dialog and Ghostscript.
class ConvertCommandTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        cnvForm = std::make_unique<TCnvForm>();
        CnvForm = cnvForm.get();
        toolkit::SetBeepHook([this] { ++beeps; });
    }
    void TearDown() override
    {
        toolkit::Thread::WaitForAll();
        toolkit::SetBeepHook({});
        CnvForm = nullptr;
        cnvForm.reset();
        MainFormTest::TearDown();
    }
    std::string Figure(const std::string& name) const
    {
        return dir.Write(name, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 70\n%%EndComments\n"
                               "newpath 10 20 moveto 110 70 lineto stroke\nshowpage\n");
    }
    void List(const std::vector<std::string>& paths)
    {
        for (const std::string& p : paths)
            form->AddFile(p);
        form->RefreshListInfo();
    }
    // The main window hands the engine of its settings to every run.
    void UseEngine(ConversionEngine engine) { Settings.Engine = engine; }

    testutil::TempDir dir;
    std::unique_ptr<TCnvForm> cnvForm;
    int beeps = 0;
};

// A run of two files or more goes through every way of converting one, with the same outcome.
class ConvertCommandOnEachEngine : public testutil::OnEachEngine<ConvertCommandTest> {};
INSTANTIATE_TEST_SUITE_P(Engines, ConvertCommandOnEachEngine, ::testing::ValuesIn(testutil::kEngines),
                         testutil::EngineName);

TEST_F(ConvertCommandTest, EmptyListDoesNothingAndShowsNothing)
{
    ScriptedDialogs dialogs;
    form->chkConfirm->setChecked(true);
    form->ConvertAll();
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(toolkit::Thread::LiveCount(), 0);
}

TEST_F(ConvertCommandTest, AGhostscriptThatCannotStartStopsTheCommandWithItsMessage)
{
    List({Figure("a.eps"), Figure("b.eps")});
    form->SetEntryChecked(1, true);
    Settings.GsOnPath = false;
    Settings.GsExecutable = dir / "no-such-gs";
    form->chkConfirm->setChecked(true);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(MsgKind::Confirmation, "Convert 2 files?", MsgResult::No)
        .ExpectMessage(MsgKind::Confirmation, "Convert 2 files?", MsgResult::Yes)
        .ExpectMessage(MsgKind::Error,
#ifndef _WIN32
                       "Error: Execution of gs failed!\r"
                       "\r"
                       "Common cure:\r"
                       "   Check if there is a path to the gs declared in the $PATH variable!\r"
#else
                       "Error: Execution of gswin32c failed!\r"
                       "\r"
                       "Common cure:\r"
                       "   Check if there is a path to the gswin32c.exe declared in the %PATH% variable!\r"
#endif
                       "or better:\r"
                       "   Configure the vellora!",
                       MsgResult::Ok);
    form->ConvertAll();
    form->ConvertAll();
    EXPECT_EQ(Names().size(), 2u);
    EXPECT_TRUE(form->EntryChecked(1));
    EXPECT_FALSE(platform::FileExists(dir / "a.pdf"));
    EXPECT_EQ(beeps, 0);
}

// The configured Ghostscript is the one that runs, also while Ghostscript is on the search path;
// the one there runs only when the configured one does not start.
TEST_F(ConvertCommandTest, TheConfiguredGhostscriptRunsWhileOneIsOnTheSearchPath)
{
    ASSERT_TRUE(ProbeGsOnPath());
    Settings.GsOnPath = true;
    const std::string ran = dir / "wrapper-ran";
    Settings.GsExecutable = dir.WriteStandIn("wrapper", "!-dNODISPLAY touch " + ran + "\nrun-gs\n");
    List({Figure("a.eps")});
    form->ConvertAll();
    EXPECT_TRUE(platform::FileExists(ran)) << "the wrapper converted";
    EXPECT_EQ(testutil::ReadFile(dir / "a.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(form->EntryCount(), 0);

    Settings.GsExecutable = dir / "no-such-gs";
    List({Figure("b.eps")});
    form->ConvertAll();
    EXPECT_EQ(testutil::ReadFile(dir / "b.pdf").substr(0, 5), "%PDF-") << "the one on the path converted";
    EXPECT_EQ(form->EntryCount(), 0);
}

// The Convert command sees once for its run whether the configured Ghostscript starts: one start
// to see, however many figures the run has.
TEST_P(ConvertCommandOnEachEngine, TheProgramIsChosenOnceForTheRunNotForEachFigure)
{
    Settings.GsOnPath = true;
    const std::string probes = dir / "probes";
    // The probe ends its words with -dBATCH; the forked way's question for the revision, which
    // runs without a display too, ends with its code.
    Settings.GsExecutable = dir.WriteStandIn("wrapper", "?-dNODISPLAY note-last " + probes + "\nrun-gs\n");
    List({Figure("a.eps"), Figure("b.eps"), Figure("c.eps")});
    form->ConvertAll();
    EXPECT_EQ(form->EntryCount(), 0) << "the wrapper converted every figure";
    std::istringstream noted(testutil::ReadFile(probes));
    int probed = 0;
    for (std::string last; std::getline(noted, last);)
        probed += last == "-dBATCH" ? 1 : 0;
    EXPECT_EQ(1, probed) << testutil::ReadFile(probes);
}

TEST_F(ConvertCommandTest, ParametersThatOpenSafeModeStopTheCommandWithOneBoxNamingThem)
{
    Settings.GsOnPath = true;
    List({Figure("a.eps")});
    const struct {
        const char* word;
        const char* why;
    } cases[] = {
        {"-dNOSAFER", "switches off Ghostscript's safe mode"},
        {"other.ps", "makes Ghostscript run a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        Settings.GsParameters = std::string(kDefaultGsParameters) + " " + c.word;
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(MsgKind::Error,
                              std::string("The parameter \"") + c.word + "\" " + c.why + " and cannot be used!",
                              MsgResult::Ok);
        form->ConvertAll();
        EXPECT_EQ(dialogs.Messages().size(), 1u);
        EXPECT_EQ(form->EntryCount(), 1);
        EXPECT_FALSE(platform::PathExists(dir / "a.pdf"));
        EXPECT_EQ(toolkit::Thread::LiveCount(), 0) << "no run was started";
        EXPECT_EQ(beeps, 0);
    }
}

TEST_P(ConvertCommandOnEachEngine, RunLeavesExactlyTheEntriesWithoutAPdfAndBeeps)
{
    ASSERT_TRUE(ProbeGsOnPath());
    Settings.GsOnPath = true;
    const std::string a = Figure("a.eps"), b = Figure("b.eps");
    const std::string missing = dir / "missing.eps";
    const std::string nobox = dir.Write("nobox.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\nshowpage\n");
    dir.Write("nobox.pdf", "made before the run");
    List({a, missing, nobox, b});
    form->SetEntryChecked(1, true);   // marks from before the run do not survive it
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(MsgKind::Error, "Cannot open the file:\r\r" + missing, MsgResult::Ok)
        .ExpectMessage(MsgKind::Error, "Cannot find bounding box in the file:\r\r" + nobox, MsgResult::Ok);
    form->ConvertAll();
    ASSERT_EQ(form->EntryCount(), 2) << "a failed figure stays, also beside an older PDF";
    EXPECT_EQ(form->EntryPath(0), missing);
    EXPECT_EQ(form->EntryPath(1), nobox);
    EXPECT_FALSE(form->EntryChecked(0));
    EXPECT_EQ(form->SelectedIndex(), 0);
    EXPECT_EQ(Found(), "2");
    EXPECT_EQ(testutil::ReadFile(dir / "a.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(testutil::ReadFile(dir / "b.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(form->CnvButton->isEnabled());
}

TEST_F(ConvertCommandTest, ExitWhenDoneClosesTheWindowWithoutAQuestion)
{
    Settings.GsOnPath = true;
    List({Figure("a.eps")});
    form->show();
    form->chkBeep->setChecked(false);
    form->chkConfirm->setChecked(true);
    form->chkExit->setChecked(true);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(MsgKind::Confirmation, "Convert 1 files?", MsgResult::Yes);
    form->ConvertAll();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->EntryCount(), 0);
    EXPECT_EQ(beeps, 0);
}

// A pattern that matches text exactly, for a message that may say more after it.
std::string Literally(const std::string& text)
{
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// What stays in the list is what still needs converting: a figure whose conversion failed stays,
// whatever PDF an earlier run left beside it (kept as it was).
TEST_P(ConvertCommandOnEachEngine, AFailedFigureStaysInTheListBesideItsOlderPdf)
{
    Settings.GsOnPath = true;
    const std::string a = Figure("a.eps"), locked = Figure("locked.eps");
    const std::string broken =
        dir.Write("broken.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nnosuchoperator\n");
    dir.Write("broken.pdf", "older");
    const std::string lockedPdf = dir.Write("locked.pdf", "older");
    ASSERT_TRUE(platform::SetFileAttributes(lockedPdf, platform::faReadOnly));
    List({a, broken, locked});
    ScriptedDialogs dialogs;
    dialogs
        .ExpectMessageMatching(MsgKind::Error, Literally("Ghostscript could not convert the file:\r\r" + broken) + "[\\s\\S]*",
                               MsgResult::Ok)
        .ExpectMessageMatching(MsgKind::Error, Literally("Cannot write the file:\r\r" + lockedPdf) + "[\\s\\S]*",
                               MsgResult::Ok);
    form->ConvertAll();
    ASSERT_EQ(form->EntryCount(), 2);
    EXPECT_EQ(form->EntryPath(0), broken);
    EXPECT_EQ(form->EntryPath(1), locked);
    EXPECT_EQ(testutil::ReadFile(dir / "broken.pdf"), "older");
    EXPECT_EQ(testutil::ReadFile(lockedPdf), "older");
    EXPECT_EQ(testutil::ReadFile(dir / "a.pdf").substr(0, 5), "%PDF-");
    platform::SetFileAttributes(lockedPdf, platform::faNormal);
}

// "Preserve attributes" gives a read-only EPS a read-only PDF, which the next run may not replace:
// its message says why the PDF is read-only and how to convert it. A PDF read-only for another
// reason gets no such word.
TEST_F(ConvertCommandTest, APdfReadOnlyAsItsEpsSaysWhyAndHowToConvertIt)
{
    Settings.GsOnPath = true;
    Settings.PreserveAttributes = true;
    const std::string locked = Figure("locked.eps"), plain = Figure("plain.eps");
    ASSERT_TRUE(platform::SetFileAttributes(locked, platform::faReadOnly | platform::faArchive));
    List({locked});
    form->ConvertAll();
    ASSERT_EQ(form->EntryCount(), 0);
    EXPECT_TRUE(platform::IsWriteProtected(dir / "locked.pdf")) << "the PDF took its EPS's attributes";
    const std::string plainPdf = dir.Write("plain.pdf", "older");
    ASSERT_TRUE(platform::SetFileAttributes(plainPdf, platform::faReadOnly));

    List({locked, plain});
    ScriptedDialogs dialogs;
    dialogs.ExpectMessageMatching(MsgKind::Error, Literally("Cannot write the file:\r\r" + (dir / "locked.pdf")) + "[\\s\\S]*",
                                  MsgResult::Ok)
        .ExpectMessageMatching(MsgKind::Error, Literally("Cannot write the file:\r\r" + plainPdf) + "[\\s\\S]*",
                               MsgResult::Ok);
    form->ConvertAll();
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    const std::string& why = dialogs.Messages()[0].text;
    EXPECT_NE(why.find("\r\rThe PDF is read-only because it took the attributes of its EPS, which is read-only"),
              std::string::npos)
        << why;
    EXPECT_NE(why.find("make the PDF writable or delete it, and convert again"), std::string::npos) << why;
    EXPECT_EQ(dialogs.Messages()[1].text.find("attributes"), std::string::npos) << "its EPS is writable";
    EXPECT_EQ(form->EntryCount(), 2);
    for (const std::string& path : {locked, dir / "locked.pdf", plainPdf})
        platform::SetFileAttributes(path, platform::faNormal);
}

// After a cancel, the figure being converted stays even with an older PDF; one the run never
// reached leaves when its PDF is there, as before any run.
TEST_F(ConvertCommandTest, AfterACancelTheFigureBegunStaysAndOneNotReachedWithItsPdfLeaves)
{
    testutil::GsGate gate;
    Settings.GsOnPath = false;
    Settings.GsExecutable = gate.Executable();
    Settings.Engine = ConversionEngine::Single;
    const std::string a = Figure("a.eps"), b = Figure("b.eps"), c = Figure("c.eps");
    dir.Write("a.pdf", "older");
    dir.Write("b.pdf", "older");
    List({a, b, c});
    const auto timer = gate.WhenStarted([] { CnvForm->Button1->click(); });
    form->ConvertAll();
    CnvForm->WaitForRun();
    ASSERT_EQ(form->EntryCount(), 2);
    EXPECT_EQ(form->EntryPath(0), a);
    EXPECT_EQ(form->EntryPath(1), c);
    EXPECT_EQ(testutil::ReadFile(dir / "a.pdf"), "older");
}

// Cancels the run as soon as the progress dialog is up.
void CancelWhenShown()
{
    auto* timer = new QTimer(CnvForm);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (!CnvForm->isVisible())
            return;
        timer->deleteLater();
        timer->stop();
        CnvForm->Button1->click();
    });
    timer->start(1);
}

TEST_P(ConvertCommandOnEachEngine, ConvertAfterACancelWaitsForTheFinishingRunThenConvertsAll)
{
    Settings.GsOnPath = true;
    std::vector<std::string> figures;
    for (int i = 0; i < 6; ++i)
        figures.push_back(Figure("f" + std::to_string(i) + ".eps"));
    List(figures);
    CancelWhenShown();
    form->ConvertAll();
    form->ConvertAll();                 // may begin while the cancelled worker still runs
    EXPECT_EQ(form->EntryCount(), 0);
    EXPECT_FALSE(CnvForm->Running);
    for (const std::string& f : figures)
        EXPECT_TRUE(platform::FileExists(platform::ChangeFileExt(f, ".pdf"))) << f;
}

// A run keeps the settings it started with: settings changed while it goes on are the next
// run's, however the run reaches Ghostscript.
TEST_P(ConvertCommandOnEachEngine, ARunKeepsTheSettingsItStartedWith)
{
    testutil::GsGate gate;
    Settings.GsOnPath = false;
    Settings.GsExecutable = gate.Executable();
    Settings.PreserveAttributes = true;
    const std::string a = Figure("a.eps"), b = Figure("b.eps");
    ASSERT_TRUE(platform::SetFileAttributes(b, platform::faReadOnly | platform::faArchive));
    const uint32_t bAttributes = platform::GetFileAttributes(b);
    List({a, b});
    const auto timer = gate.WhenStarted([&] {
        Settings.GsExecutable = dir / "no-such-gs";
        Settings.GsParameters = "-dNOSAFER";
        Settings.PreserveAttributes = false;
        Settings.Engine = GetParam() == ConversionEngine::Single ? ConversionEngine::Parallel : ConversionEngine::Single;
        Settings.Jobs = 1;
        gate.Open();
    });
    ScriptedDialogs dialogs;   // no message: both figures convert
    form->ConvertAll();
    CnvForm->WaitForRun();
    EXPECT_TRUE(platform::FileExists(dir / "a.pdf"));
    ASSERT_TRUE(platform::FileExists(dir / "b.pdf"));
    EXPECT_EQ(bAttributes, platform::GetFileAttributes(dir / "b.pdf")) << "its EPS's attributes, as at the start";
    EXPECT_EQ(0, form->EntryCount());
}

// The list is pruned only once the run has ended: after a cancel, the file being converted gets
// no PDF, so it stays.
TEST_P(ConvertCommandOnEachEngine, CancelKeepsTheFileBeingConvertedInTheList)
{
    testutil::GsGate gate;
    Settings.GsOnPath = false;
    Settings.GsExecutable = gate.Executable();
    const std::string a = Figure("a.eps"), b = Figure("b.eps");
    List({a, b});
    const auto timer = gate.WhenStarted([] { CnvForm->Button1->click(); });
    form->ConvertAll();
    EXPECT_FALSE(CnvForm->isVisible());
    CnvForm->WaitForRun();
    ASSERT_EQ(form->EntryCount(), 2);
    EXPECT_EQ(form->EntryPath(0), a);
    EXPECT_EQ(form->EntryPath(1), b);
    EXPECT_FALSE(platform::PathExists(dir / "a.pdf"));
}

// Pruned once the run has ended, not when Cancel is pressed: a file whose PDF is put in place
// after Cancel, once the Convert command has returned, leaves the list like any converted file,
// and the one never converted stays.
TEST_P(ConvertCommandOnEachEngine, AFileCommittedAfterCancelLeavesTheListOnceTheRunHasEnded)
{
    ASSERT_TRUE(ProbeGsOnPath());
    Settings.GsOnPath = true;
    const std::string a = Figure("a.eps"), b = Figure("b.eps");
    List({a, b});
    bool cancelled = false;
    std::atomic<bool> returned = false;
    CnvForm->Hooks.unnamedFiles = false;   // so that the PDF is renamed into place, after Cancel
    CnvForm->Hooks.beforeRename = [&](const std::string&) {
        if (std::exchange(cancelled, true))
            return;
        QMetaObject::invokeMethod(CnvForm->Button1, [] { CnvForm->Button1->click(); }, Qt::BlockingQueuedConnection);
        // The rename waits for the command to return (at most 20 s, so that a fault cannot hang).
        for (int i = 0; i < 2000 && !returned; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    form->ConvertAll();
    returned = true;
    CnvForm->WaitForRun();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(platform::FileExists(dir / "a.pdf"));
    EXPECT_FALSE(platform::PathExists(dir / "b.pdf"));
    ASSERT_EQ(form->EntryCount(), 1);
    EXPECT_EQ(form->EntryPath(0), b);
}

// A figure that never ends keeps Ghostscript busy for good: Cancel ends it, and so does closing
// the program in the middle of the run.
TEST_F(ConvertCommandTest, AFigureThatNeverEndsIsStoppedByCancelAndByClosing)
{
    const std::string pidFile = dir / "gs.pid";
    Settings.GsOnPath = false;
    // Notes its process number when it converts, not when the Convert command probes it.
    Settings.GsExecutable = dir.WriteStandIn("gs", "!-dNODISPLAY pid " + pidFile + "\nrun-gs\n");
    const std::string endless = dir.Write("endless.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{ } loop\n");
    for (const bool byClosing : {false, true}) {
        SCOPED_TRACE(byClosing ? "closing" : "cancel");
        std::filesystem::remove(pidFile);
        form->Files().Clear();
        List({endless});
        form->show();
        auto* timer = new QTimer(CnvForm);
        QObject::connect(timer, &QTimer::timeout, [this, timer, pidFile, byClosing] {
            // The stand-in makes the file before it writes its number and line break into it.
            const std::string noted = platform::PathExists(pidFile) ? testutil::ReadFile(pidFile) : "";
            if (noted.empty() || noted.back() != '\n')
                return;
            timer->deleteLater();
            timer->stop();
            if (byClosing)
                form->close();
            else
                CnvForm->Button1->click();
        });
        timer->start(20);
        form->ConvertAll();
        CnvForm->WaitForRun();
        EXPECT_FALSE(CnvForm->Running);
        EXPECT_EQ(form->EntryCount(), 1);
        const int gs = std::stoi(testutil::ReadFile(pidFile));
        EXPECT_FALSE(testutil::ProcessAlive(gs)) << "Ghostscript was ended";
        EXPECT_EQ(byClosing, !form->isVisible());
    }
    EXPECT_FALSE(platform::PathExists(dir / "endless.pdf"));
}

TEST_P(ConvertCommandOnEachEngine, ClosingTheWindowAfterACancelLetsTheRunFinishItsFile)
{
    Settings.GsOnPath = true;
    std::vector<std::string> figures;
    for (int i = 0; i < 6; ++i)
        figures.push_back(Figure("f" + std::to_string(i) + ".eps"));
    List(figures);
    form->show();
    CancelWhenShown();
    form->ConvertAll();
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(CnvForm->Running);
    EXPECT_EQ(toolkit::Thread::LiveCount(), 0);
    // Nothing half-done is left behind: only the figures and their finished PDFs.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        const bool figureOrPdf = name.size() > 4 && (name.substr(name.size() - 4) == ".eps" ||
                                                     name.substr(name.size() - 4) == ".pdf");
        EXPECT_TRUE(figureOrPdf) << name;
        if (name.substr(name.size() - 4) == ".pdf") {
            EXPECT_EQ(testutil::ReadFile(entry.path().string()).substr(0, 5), "%PDF-") << name;
        }
    }
}

}  // namespace
