// SPDX-License-Identifier: GPL-3.0-or-later
// The locator's worker without a window: what it reports, in order, to the view it searches for.
#include "search/GSThread.h"
#include "platform/SystemNames.h"
#include "tests/support/TempDir.h"
#include "toolkit/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Notes every report, and the thread it came on.
class RecordingLocator : public LocatorView {
public:
    void ShowDrive(int index) override { Note("drive " + std::to_string(index)); }
    void ShowFolder(const std::string& dir) override { folders.push_back(dir); }
    void GsFoundAt(const std::string& path) override { Note("found " + path); }
    void LocatorFinished() override
    {
        Note("finished");
        finished = true;
    }

    std::vector<std::string> trace;
    std::vector<std::string> folders;
    bool finished = false;
    bool offTheWindowThread = false;

private:
    void Note(const std::string& what)
    {
        offTheWindowThread = offTheWindowThread || !toolkit::Thread::InMainThread();
        trace.push_back(what);
    }
};

std::vector<std::string> Search(RecordingLocator& view, std::vector<std::string> drives)
{
    auto* worker = new TGSThread(&view, std::move(drives));   // frees itself after its end step
    worker->Start();
    toolkit::Thread::ServeUntil([&] { return view.finished && toolkit::Thread::LiveCount() == 0; });
    EXPECT_FALSE(view.offTheWindowThread) << "every report comes on the window's thread";
    return view.trace;
}

}  // namespace

TEST(GSThread, ReportsEachDriveItsFoldersTheFirstFindAndItsEnd)
{
    testutil::TempDir dir;
    const std::string found = dir.Write(std::string("B/bin/") + platform::kGsExecutableName, "");
    std::filesystem::permissions(testutil::FsPath(found), std::filesystem::perms(0755));
    dir.Write(std::string("C/") + platform::kGsExecutableName, "");
    RecordingLocator view;
    const std::vector<std::string> expected = {"drive 0", "drive 1", "found " + found, "finished"};
    EXPECT_EQ(expected, Search(view, {dir.MakeDir("A"), dir / "B", dir / "C"})) << "C is not searched";
    EXPECT_NE(view.folders.end(), std::find(view.folders.begin(), view.folders.end(), dir / "B/bin"));
}

TEST(GSThread, NothingFoundReportsEveryDriveAndTheEnd)
{
    testutil::TempDir dir;
    RecordingLocator view;
    const std::vector<std::string> expected = {"drive 0", "drive 1", "finished"};
    EXPECT_EQ(expected, Search(view, {dir.MakeDir("A"), dir.MakeDir("B")}));
}
