// SPDX-License-Identifier: GPL-3.0-or-later
// The EPS search: what it reports and in which order, against a window that records it, and
// against the real main window offscreen: the list and its counts, the messages at the end, the
// status bar, the window locked meanwhile.
#include "search/SearchThread.h"
#include "app/ui/main.h"
#include "app/EpsList.h"
#include "config/Settings.h"
#include "platform/Attributes.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "tests/search/WalkCourse.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "toolkit/Desktop.h"
#include "toolkit/PathDisplay.h"
#include "toolkit/Text.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using testutil::ExpectedCourse;
using testutil::ScriptedDialogs;
using testutil::TempDir;
using testutil::TreeCourse;
using toolkit::MsgKind;
using toolkit::MsgResult;

namespace {

class SearchThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings_ = Settings;
        QApplication::setQuitOnLastWindowClosed(false);
        form = std::make_unique<TMainForm>();
        form->FirstShow = false;
        MainForm = form.get();
    }
    void TearDown() override
    {
        {
            // A search a failed case left running ends here; a box it shows fails, never blocks.
            ScriptedDialogs unexpected;
            toolkit::Thread::WaitForAll();
        }
        MainForm = nullptr;
        form.reset();
        Settings = savedSettings_;
    }

    // Starts a search the way the Directory command does and serves it until it has ended.
    void Search(const std::string& dir, std::chrono::milliseconds interval = TSearchThread::kHandOverInterval)
    {
        form->SearchDir = dir;
        form->LockForSearch();
        auto* worker = new TSearchThread(form.get(), form->SearchDir);
        worker->HandOverInterval = interval;
        form->SearchWorker = worker;
        worker->Start();
        toolkit::Thread::WaitForAll();
    }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> paths;
        for (int i = 0; i < form->EntryCount(); ++i)
            paths.push_back(form->EntryPath(i));
        return paths;
    }
    // Calls fn with each status text a search shows, while it is shown.
    void OnStatus(std::function<void(const std::string&)> fn)
    {
        QObject::connect(form->StatusBar, &QStatusBar::messageChanged, form.get(),
                         [fn](const QString& text) { if (!text.isEmpty()) fn(toolkit::PathFromQt(text)); });
    }

    std::unique_ptr<TMainForm> form;

private:
    SettingsRecord savedSettings_;
};

// A stand-in for the window a search reports to: records what it is told, in order.
class RecordingView : public SearchView {
public:
    bool IncludesSubfolders() const override { return subfolders; }
    void ShowSearchedFolder(const std::string& dir) override
    {
        folders.push_back(dir);
        if (onFolder)
            onFolder(dir);
    }
    void AddFoundFiles(const std::vector<std::string>& paths) override
    {
        for (const std::string& p : paths) {
            files.push_back(p);
            if (onFile)
                onFile(p);
        }
    }
    void SearchFinished(int count, int postScript) override
    {
        found = count;
        postScriptLeft = postScript;
    }

    // Starts a search for this view and serves it until it has ended.
    void Search(const std::string& dir, std::chrono::milliseconds interval = TSearchThread::kHandOverInterval)
    {
        worker = new TSearchThread(this, dir);   // frees itself after its end step
        worker->HandOverInterval = interval;
        worker->Start();
        toolkit::Thread::WaitForAll();
        worker = nullptr;
    }

    bool subfolders = true;
    std::vector<std::string> folders, files;
    int found = -1;
    int postScriptLeft = -1;
    std::function<void(const std::string&)> onFolder, onFile;
    TSearchThread* worker = nullptr;   // while Search runs
};

// A tree with every kind of entry the search must tell apart.
struct MixedTree {
    TempDir temp;
    std::string root;
    TreeCourse course;
    MixedTree()
    {
        root = temp.MakeDir("root");
        for (const char* name : {"a.eps", "B.EPS", "notes.txt", "ro.eps", "sys.eps", ".dot.eps", "x.eps/inner.eps",
                                 ".hidden/h.eps", "sysdir/s.eps", "sub/c.eps", "sub/deep/d.eps"})
            temp.Write(std::string("root/") + name, "%!PS\n");
        platform::SetFileAttributes(testutil::PathIn(root, "ro.eps"), platform::faReadOnly);
        platform::SetFileAttributes(testutil::PathIn(root, "sys.eps"), platform::faSysFile | platform::faHidden);
        platform::SetFileAttributes(testutil::PathIn(root, "sysdir"), platform::faDirectory | platform::faSysFile);
        course[""] = {{"a.eps", "B.EPS", "ro.eps", "sys.eps", ".dot.eps"}, {"x.eps", ".hidden", "sub"}};
        course["x.eps"] = {{"inner.eps"}, {}};
        course[".hidden"] = {{"h.eps"}, {}};
        course["sub"] = {{"c.eps"}, {"deep"}};
        course["sub/deep"] = {{"d.eps"}, {}};
    }
};

}  // namespace

TEST_F(SearchThreadTest, GathersTheTreeInWalkOrderCountingFilesTheListHeldAlready)
{
    MixedTree tree;
    std::vector<std::string> dirs, files;
    ExpectedCourse(tree.root, "", tree.course, dirs, files);
    form->AddFile("/elsewhere/first.eps");
    form->AddFile(testutil::PathIn(tree.root, "sub/c.eps"));
    form->RefreshListInfo();
    form->chkFound->setChecked(true);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(MsgKind::Information, "Number of files found at this step: " + std::to_string(files.size()),
                          MsgResult::Ok);

    Search(tree.root);
    std::vector<std::string> expected{"/elsewhere/first.eps", testutil::PathIn(tree.root, "sub/c.eps")};
    for (const std::string& f : files) {
        if (f != testutil::PathIn(tree.root, "sub/c.eps"))
            expected.push_back(f);
    }
    EXPECT_EQ(expected, Entries());
    EXPECT_EQ(static_cast<int>(files.size()), form->FoundThisStep);
    EXPECT_EQ(std::to_string(expected.size()), toolkit::FromQt(form->FoundLabel->text()));
    EXPECT_EQ(nullptr, form->SearchWorker);
}

TEST(SearchOrder, BothWaysOfHandingOverGiveTheSameFilesAndFolderSteps)
{
    MixedTree tree;
    std::vector<std::string> dirs, files;
    ExpectedCourse(tree.root, "", tree.course, dirs, files);
    for (const auto interval : {std::chrono::milliseconds(0), std::chrono::milliseconds(20)}) {
        SCOPED_TRACE(interval.count());
        RecordingView view;
        view.Search(testutil::PathIn(tree.root, ""), interval);
        EXPECT_EQ(files, view.files);
        EXPECT_EQ(static_cast<int>(files.size()), view.found);
        ASSERT_FALSE(view.folders.empty());
        EXPECT_EQ(tree.root, view.folders.front());   // the root without its delimiter, at once
        if (interval.count() == 0) {
            EXPECT_EQ(dirs, view.folders);            // one step per directory entered
        } else {
            for (const std::string& s : view.folders)  // some of them, in the walk's order
                EXPECT_NE(dirs.end(), std::find(dirs.begin(), dirs.end(), s)) << s;
        }
    }
}

// A folder too long for the status bar keeps its start and its own name, at every depth.
TEST_F(SearchThreadTest, LongFoldersShowTheirStartAndNameInTheStatusBar)
{
    TempDir temp;
    std::string rel = "root";
    for (const char* name : {"a-folder-with-a-rather-long-name", "another-folder-with-a-long-name", "deepest-folder"})
        rel += std::string("/") + name;
    temp.Write(testutil::PathIn(rel, "f.eps"), "x");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    std::vector<QString> shown;
    QObject::connect(form->StatusBar, &QStatusBar::messageChanged, form.get(),
                     [&](const QString& t) { if (!t.isEmpty()) shown.push_back(t); });
    Search(temp / "root", std::chrono::milliseconds(0));
    ASSERT_EQ(4u, shown.size());
    const QFontMetrics metrics(form->StatusBar->font());
    for (const QString& text : shown) {
        EXPECT_LE(metrics.horizontalAdvance(text), toolkit::StatusBarTextWidth(form->StatusBar)) << text.toStdString();
        EXPECT_TRUE(text.startsWith(toolkit::PathToQt(temp.Path()).left(10))) << text.toStdString();
    }
    EXPECT_TRUE(shown.back().endsWith(QString("\u2026") + platform::PathDelim + "deepest-folder")) << shown.back().toStdString();
}

TEST(SearchOrder, WithoutSubdirectoriesOnlyTheFolderItselfAndTheRootKeepsItsDelimiter)
{
    MixedTree tree;
    std::vector<std::string> dirs, files;
    ExpectedCourse(tree.root, "", {{"", {tree.course.at("").files, {}}}}, dirs, files);
    RecordingView view;
    view.subfolders = false;
    view.Search(tree.root);
    EXPECT_EQ(files, view.files);

#ifndef _WIN32
    const std::string drive = "/", shown = "/";
#else
    const std::string drive = "C:\\", shown = "C:";   // a drive's root is shown as its drive
    testutil::WriteFile(drive + "vellora-search-" + platform::RandomName(8) + ".eps", "x");
#endif
    RecordingView root;
    root.subfolders = false;
    root.Search(drive, std::chrono::milliseconds(0));
    EXPECT_EQ(std::vector<std::string>{shown}, root.folders);
    for (const std::string& path : root.files) {
        EXPECT_EQ(0u, path.rfind(drive, 0)) << path;
        EXPECT_FALSE(platform::IsPathDelimiter(path[drive.size()])) << path;
    }
#ifdef _WIN32
    ASSERT_FALSE(root.files.empty());
    for (const std::string& path : root.files)
        if (path.rfind(drive + "vellora-search-", 0) == 0)
            platform::DeleteFile(path);
#endif
}

// The Include sub-dirs menu item is what the search asks.
TEST_F(SearchThreadTest, IncludeSubdirsReachesTheSearch)
{
    MixedTree tree;
    std::vector<std::string> dirs, files;
    ExpectedCourse(tree.root, "", {{"", {tree.course.at("").files, {}}}}, dirs, files);
    form->Icludesubdirectories1->setChecked(false);
    form->Icludesubdirectories1Click();
    ASSERT_FALSE(form->IncludesSubfolders());
    Search(tree.root);
    EXPECT_EQ(files, Entries());
}

TEST_F(SearchThreadTest, TheEndMessagesFollowFindingResults)
{
    TempDir temp;
    temp.Write("none/readme.txt", "x");
    temp.Write("some/a.eps", "x");
    temp.Write("some/b.eps", "x");
    struct Case {
        const char* dir;
        bool findingResults;
        const char* message;   // nullptr: none
    } cases[] = {
        {"none", true, "No eps files found!"},
        {"none", false, nullptr},
        {"some", true, "Number of files found at this step: 2"},
        {"some", false, nullptr},
        {"missing", true, "No eps files found!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dir) + (c.findingResults ? " reported" : " quiet"));
        form->ClearFileList();
        form->chkFound->setChecked(c.findingResults);
        ScriptedDialogs dialogs;
        if (c.message)
            dialogs.ExpectMessage(MsgKind::Information, c.message, MsgResult::Ok);
        Search(temp / c.dir);
        EXPECT_EQ(0u, dialogs.Pending());
    }
}

// EPS files under each of their names are taken; PostScript files are not, and the status bar
// says how many there were, in the whole tree searched.
TEST_F(SearchThreadTest, EpsUnderEachNameIsTakenAndThePostScriptLeftIsCounted)
{
    TempDir temp;
    for (const char* name : {"figs/a.eps", "figs/b.epsi", "figs/C.EPSF", "figs/d.ps", "figs/sub/e.PS", "figs/f.txt",
                             "plain/a.eps"})
        temp.Write(name, "%!PS\n");
    const struct {
        const char* dir;
        std::vector<std::string> entries;
        std::string status;
    } cases[] = {
        {"figs", {"figs/a.eps", "figs/b.epsi", "figs/C.EPSF"}, "2 .ps files not taken; drop them on the list to convert them"},
        {"plain", {"plain/a.eps"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        form->ClearFileList();
        Search(temp / c.dir);
        std::vector<std::string> expected;
        for (const std::string& entry : c.entries)
            expected.push_back(temp / entry);
        EXPECT_EQ(expected, Entries());
        EXPECT_EQ(c.status, toolkit::FromQt(form->StatusBar->currentMessage()));
    }
    RecordingView view;
    view.subfolders = false;
    view.Search(temp / "figs");
    EXPECT_EQ(1, view.postScriptLeft) << "only in the folders searched";
}

TEST_F(SearchThreadTest, TheWindowIsLockedDuringTheSearchAndRestoredAfter)
{
    MixedTree tree;
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->CheckListBox1->setFocus();
    const auto lockState = [&] {
        std::vector<bool> state{form->CnvButton->isEnabled(), !form->SearchButton->isHidden(),
                                toolkit::ScreenCursor() == toolkit::Cursor::AppStart, form->chkAttributes->isEnabled()};
        for (QCheckBox* box : {form->chkBeep, form->chkExit, form->chkFound, form->chkConfirm})
            state.push_back(box->isEnabled());
        for (QMenu* menu : {form->Select1, form->List1, form->Configuration1, form->Help1})
            state.push_back(menu->menuAction()->isEnabled());
        state.push_back(form->Exit1->isEnabled());
        return state;
    };
    const std::vector<bool> locked{false, true, true, true, false, false, false, false, false, false, false, false, false};
    const std::vector<bool> unlocked{true, false, false, true, true, true, true, true, true, true, true, true, true};
    std::vector<std::vector<bool>> during;
    OnStatus([&](const std::string&) { during.push_back(lockState()); });
    Search(tree.root);
    ASSERT_FALSE(during.empty());
    for (const auto& state : during)
        EXPECT_EQ(locked, state);
    EXPECT_EQ(unlocked, lockState());
    EXPECT_EQ(form->CnvButton, QApplication::focusWidget());
    EXPECT_EQ(toolkit::Cursor::Default, toolkit::ScreenCursor());
    form->hide();
}

// Stop while a large folder is listed, one hand-over per file: the folder's files all arrive,
// nothing after them, and the end step still reports.
TEST(SearchOrder, StopDuringALargeFolderKeepsItsFilesAndNothingAfter)
{
    TempDir temp;
    const std::string root = temp.MakeDir("root");
    TreeCourse course;
    course[""] = {{}, {"first", "big", "last"}};
    for (const char* dir : {"first", "big", "last"}) {
        temp.Write(std::string("root/") + dir + "/" + dir + ".eps", "x");
        course[dir] = {{std::string(dir) + ".eps"}, {}};
    }
    temp.Write("root/big/inner/i.eps", "x");
    course["big"].subdirs = {"inner"};
    course["big/inner"] = {{"i.eps"}, {}};
    for (int i = 0; i < 1500; ++i) {
        temp.Write("root/big/f" + std::to_string(i) + ".eps", "x");
        course["big"].files.insert("f" + std::to_string(i) + ".eps");
    }
    std::vector<std::string> dirs, files;
    ExpectedCourse(root, "", course, dirs, files);
    const std::string big = testutil::PathIn(root, "big/");
    size_t end = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].rfind(big, 0) == 0 && files[i].find(platform::PathDelim, big.size()) == std::string::npos)
            end = i + 1;
    }
    const std::vector<std::string> expected(files.begin(), files.begin() + end);

    RecordingView view;
    view.onFile = [&](const std::string& path) {
        if (path.rfind(big, 0) == 0)
            view.worker->Terminate();
    };
    view.Search(root, std::chrono::milliseconds(0));
    EXPECT_EQ(expected, view.files);
    EXPECT_EQ(static_cast<int>(end), view.found);
}

// Stop between batched hand-overs: everything of the directory last shown still
// arrives, with all before it, and nothing after it.
TEST(SearchOrder, StopBetweenBatchesEndsAfterTheDirectoryShown)
{
    TempDir temp;
    const std::string root = temp.MakeDir("root");
    TreeCourse course;
    course[""] = {};
    for (int d = 0; d < 30; ++d) {
        const std::string dir = "d" + std::to_string(d);
        course[""].subdirs.insert(dir);
        for (int i = 0; i < 300; ++i) {
            const std::string name = "f" + std::to_string(i) + ".eps";
            temp.Write("root/" + dir + "/" + name, "x");
            course[dir].files.insert(name);
        }
    }
    std::vector<std::string> dirs, files;
    ExpectedCourse(root, "", course, dirs, files);

    std::string stoppedIn;
    RecordingView view;
    view.onFolder = [&](const std::string& shown) {
        if (stoppedIn.empty() && shown != root) {
            stoppedIn = shown;
            view.worker->Terminate();
        }
    };
    view.Search(root, std::chrono::milliseconds(1));
    ASSERT_FALSE(stoppedIn.empty()) << "the walk ended before a second hand-over";
    size_t end = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].rfind(testutil::PathIn(stoppedIn, ""), 0) == 0)
            end = i + 1;
    }
    EXPECT_EQ(std::vector<std::string>(files.begin(), files.begin() + end), view.files);
    EXPECT_EQ(static_cast<int>(end), view.found);
}
