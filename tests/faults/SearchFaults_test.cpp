// SPDX-License-Identifier: GPL-3.0-or-later
// Folders that vanish while the EPS search walks them: the walk goes on with what is left,
// silently, and still finds every file that stays.
#include "app/ui/main.h"
#include "config/Settings.h"
#include "search/EpsWalk.h"
#include "search/SearchThread.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "toolkit/Text.h"

#include <QApplication>
#include <QPushButton>
#include <QStatusBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace {

class RecordingWalk : public search::EpsWalk {
public:
    std::function<void(const std::string&)> onFile;
    std::vector<std::string> dirs;
    std::set<std::string> files;

protected:
    bool Stopped() const override { return false; }
    void DirectoryEntered(const std::string& dir) override { dirs.push_back(dir); }
    bool FileFound(const std::string& path) override
    {
        files.insert(path);
        if (onFile)
            onFile(path);
        return true;
    }
};

// The branches a, b, c of the root in the order the walk takes them (by name).
std::vector<std::string> BranchOrder(const std::string& root)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root))
        if (e.is_directory())
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

enum class Victim { NextBranch, CurrentBranch, DeepInLastBranch, Root };

}  // namespace

TEST(SearchFaults, FoldersVanishingDuringTheWalk)
{
    const struct {
        const char* what;
        Victim victim;
    } cases[] = {
        {"a folder noted for later, removed before it is entered", Victim::NextBranch},
        {"the folder whose listing is open", Victim::CurrentBranch},
        {"a folder deep in a later branch", Victim::DeepInLastBranch},
        {"the root of the search", Victim::Root},
    };
    const std::vector<std::string> branchFiles = {"1.eps", "2.eps", "sub/1.eps"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir temp;
        const std::string root = temp.MakeDir("root");
        temp.Write("root/top.eps", "%!PS\n");
        for (const char* branch : {"a", "b", "c"})
            for (const auto& f : branchFiles)
                temp.Write(std::string("root/") + branch + "/" + f, "%!PS\n");
        const std::vector<std::string> order = BranchOrder(root);
        ASSERT_EQ(3u, order.size());

        // The first file found in the first branch removes the victim.
        std::string removed;
        RecordingWalk walk;
        walk.onFile = [&](const std::string& path) {
            if (!removed.empty() || path.rfind(testutil::PathIn(root, order[0] + "/"), 0) != 0)
                return;
            switch (c.victim) {
            case Victim::NextBranch: removed = testutil::PathIn(root, order[1]); break;
            case Victim::CurrentBranch: removed = testutil::PathIn(root, order[0]); break;
            case Victim::DeepInLastBranch: removed = testutil::PathIn(root, order[2] + "/sub"); break;
            case Victim::Root: removed = root; break;
            }
            fs::remove_all(removed);
        };
        walk.SearchDirectory(root);
        ASSERT_FALSE(removed.empty()) << "the walk never reached the first branch";

        // Every file outside the removed folder that was still to come is found; nothing that
        // was gone before its folder was entered is.
        for (size_t b = 1; b < order.size(); ++b) {
            for (const auto& f : branchFiles) {
                const std::string path = testutil::PathIn(root, order[b] + "/" + f);
                const bool gone = path.rfind(testutil::PathIn(removed, ""), 0) == 0;
                EXPECT_EQ(!gone, walk.files.count(path) == 1) << path;
            }
        }
        EXPECT_TRUE(walk.files.count(testutil::PathIn(root, "top.eps")) == 1);
        std::vector<std::string> sorted = walk.dirs;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end())) << "a folder entered twice";
    }
}

// The same through the main window's search: folders removed while the window shows the search
// entering them. The search ends as usual, silently, with what was still there.
TEST(SearchFaults, FoldersVanishingDuringAMainWindowSearch)
{
    const SettingsRecord saved = Settings;
    QApplication::setQuitOnLastWindowClosed(false);
    const struct {
        const char* what;
        bool removeRoot;
    } cases[] = {{"the folder just entered and the next one", false}, {"the root of the search", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir temp;
        const std::string root = temp.MakeDir("root");
        temp.Write("root/top.eps", "%!PS\n");
        for (const char* branch : {"a", "b", "c"})
            for (const char* f : {"1.eps", "sub/2.eps"})
                temp.Write(std::string("root/") + branch + "/" + f, "%!PS\n");
        const std::vector<std::string> order = BranchOrder(root);
        ASSERT_EQ(3u, order.size());

        auto form = std::make_unique<TMainForm>();
        form->FirstShow = false;
        MainForm = form.get();
        testutil::ScriptedDialogs dialogs;   // no message is expected
        bool removed = false;
        const std::string trigger = c.removeRoot ? root : testutil::PathIn(root, order[0]);
        QObject::connect(form->StatusBar, &QStatusBar::messageChanged, form.get(), [&](const QString& text) {
            if (removed || toolkit::PathFromQt(text) != trigger)
                return;
            removed = true;
            fs::remove_all(trigger);
            if (!c.removeRoot)
                fs::remove_all(testutil::PathIn(root, order[1]));
        });
        form->SearchDir = root;
        form->LockForSearch();
        auto* worker = new TSearchThread(form.get(), root);
        worker->HandOverInterval = std::chrono::milliseconds(0);
        form->SearchWorker = worker;
        worker->Start();
        toolkit::Thread::WaitForAll();

        ASSERT_TRUE(removed);
        std::set<std::string> listed;
        for (int i = 0; i < form->EntryCount(); ++i)
            listed.insert(form->EntryPath(i));
        std::set<std::string> expected;
        if (!c.removeRoot)
            expected = {testutil::PathIn(root, "top.eps"), testutil::PathIn(root, order[2] + "/1.eps"),
                        testutil::PathIn(root, order[2] + "/sub/2.eps")};
        EXPECT_EQ(expected, listed);
        EXPECT_EQ(nullptr, form->SearchWorker);
        EXPECT_TRUE(form->CnvButton->isEnabled());
        EXPECT_TRUE(form->StatusBar->currentMessage().isEmpty());
        MainForm = nullptr;
    }
    Settings = saved;
}
