// SPDX-License-Identifier: GPL-3.0-or-later
// The shared walk with the EPS search's and the locator's rules, on real folder trees with real
// attributes and mounts: what each walk yields, in which order, and where it stops.
#include "search/EpsWalk.h"
#include "platform/Attributes.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "search/GsWalk.h"
#include "tests/search/RecordingEpsWalk.h"
#include "tests/search/WalkCourse.h"
#include "tests/support/TempDir.h"

#include "platform/SystemNames.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

using testutil::ExpectedCourse;
using testutil::NameOrder;
using testutil::RecordingEpsWalk;
using testutil::TempDir;
using Expected = testutil::FolderCourse;
namespace fs = std::filesystem;

namespace {

class RecordingGsWalk : public search::GsWalk {
public:
    bool found = false;
    std::vector<std::string> candidates;

protected:
    bool Stopped() const override { return found; }
    void DirectoryEntered(const std::string&) override {}
    bool FileFound(const std::string& path) override
    {
        candidates.push_back(path);
        found = IsGsExecutableName(path);
        return !found;
    }
};

#ifndef _WIN32
void Link(const std::string& target, const std::string& link)
{
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str())) << link;
}
#endif

// Ghostscript's executable in folder, or in the drive's root.
std::string GsIn(const std::string& folder)
{
    return testutil::PathIn(folder, platform::kGsExecutableName);
}

void Attributes(const std::string& path, uint32_t bits)
{
    ASSERT_TRUE(platform::SetFileAttributes(path, bits)) << path;
}

// A tree with every kind of entry the EPS search must tell apart.
struct EpsTree {
    TempDir temp;
    std::string root;
    testutil::TreeCourse expected;

    EpsTree()
    {
        root = temp.MakeDir("root");
        for (const char* name : {"a.eps", "B.EPS", "notes.txt", "ro.eps", "hid.eps", "sys.eps", "arc.eps",
                                 ".dot.eps", "fig.eps.bak", "x.eps/inner.eps", ".hidden/h.eps",
                                 "sysdir/s.eps", "sub/c.eps", "sub/deep/d.eps", "sub/deep/d.ps", "i.epsi", "F.EPSF",
                                 "i.epsi.old", "doc.PS", "doc.xps", ".hidden/h.ps", "sysdir/s.ps", "sub/deep/e.epsf"})
            temp.Write(std::string("root/") + name, "%!PS-Adobe-3.0 EPSF-3.0\n");
        temp.Write("outside/o.eps", "x");
        Attributes(testutil::PathIn(root, "ro.eps"), platform::faReadOnly | platform::faArchive);
        Attributes(testutil::PathIn(root, "hid.eps"), platform::faHidden);
        Attributes(testutil::PathIn(root, "sys.eps"), platform::faSysFile | platform::faArchive);
        Attributes(testutil::PathIn(root, "arc.eps"), platform::faNormal);
        Attributes(testutil::PathIn(root, "sysdir"), platform::faDirectory | platform::faSysFile);
        expected[""] = {{"a.eps", "B.EPS", "ro.eps", "hid.eps", "sys.eps", "arc.eps", ".dot.eps", "i.epsi", "F.EPSF"},
                        {"x.eps", ".hidden", "sub"}};
#ifndef _WIN32
        Link(temp / "outside", testutil::PathIn(root, "linkdir"));
        Link(testutil::PathIn(root, "a.eps"), testutil::PathIn(root, "linkfile.eps"));
        Link(temp / "outside", testutil::PathIn(root, "linkdir.eps"));
        expected[""].files.insert("linkfile.eps");
#endif
        expected["x.eps"] = {{"inner.eps"}, {}};
        expected[".hidden"] = {{"h.eps"}, {}};
        expected["sub"] = {{"c.eps"}, {"deep"}};
        expected["sub/deep"] = {{"d.eps", "e.epsf"}, {}};
    }
};

}  // namespace

TEST(EpsWalk, YieldsEveryEpsEntryThatIsNoDirectoryInNameOrderDepthFirst)
{
    EpsTree tree;
    std::vector<std::string> dirs, files;
    ExpectedCourse(tree.root, "", tree.expected, dirs, files);

    RecordingEpsWalk walk;
    walk.SearchDirectory(testutil::PathIn(tree.root, ""));   // a trailing delimiter is dropped
    EXPECT_EQ(dirs, walk.dirs);
    EXPECT_EQ(files, walk.files);
    EXPECT_EQ(3, walk.PostScriptPassedOver()) << "doc.PS, .hidden/h.ps, sub/deep/d.ps; not those of a folder not entered";
}

TEST(EpsWalk, SaysHowManyPostScriptFilesItDidNotTake)
{
    EXPECT_EQ("1 .ps file not taken; name it to convert it", search::PostScriptNotTakenText(1, "name"));
    EXPECT_EQ("3 .ps files not taken; drop them on the list to convert them",
              search::PostScriptNotTakenText(3, "drop", " on the list"));
}

TEST(EpsWalk, NamesThatDifferInCaseAndDigitsComeInNameOrder)
{
    TempDir temp;
    const std::string root = temp.MakeDir("root");
    // Created out of order, so that the file system's own order tells nothing.
    for (const char* name : {"fig2.eps", "Zeta.eps", "fig10.eps", "b.eps", "fig1.eps", "\xc3\xa9t\xc3\xa9.eps",
                             "Fig1.eps", "alpha.eps", "FIG1.eps", "_u.eps", "A.eps", "sub9/s.eps", "Sub10/s.eps",
                             "sub1/s.eps"})
        temp.Write(std::string("root/") + name, "x");
#ifndef _WIN32
    const std::vector<std::string> expected = {
        "_u.eps", "A.eps", "alpha.eps", "b.eps", "FIG1.eps", "Fig1.eps", "fig1.eps", "fig10.eps", "fig2.eps",
        "Zeta.eps", "\xc3\xa9t\xc3\xa9.eps", "sub1/s.eps", "Sub10/s.eps", "sub9/s.eps"};
#else
    // Names that differ in case only are one file here, under the name it was made with.
    const std::vector<std::string> expected = {
        "_u.eps", "A.eps", "alpha.eps", "b.eps", "fig1.eps", "fig10.eps", "fig2.eps",
        "Zeta.eps", "\xc3\xa9t\xc3\xa9.eps", "sub1/s.eps", "Sub10/s.eps", "sub9/s.eps"};
#endif

    RecordingEpsWalk walk;
    walk.SearchDirectory(root);
    std::vector<std::string> found;
    for (const std::string& path : walk.files) {
        std::string below = path.substr(root.size() + 1);
        std::replace(below.begin(), below.end(), platform::PathDelim, '/');
        found.push_back(below);
    }
    EXPECT_EQ(expected, found);
    EXPECT_EQ((std::vector<std::string>{root, testutil::PathIn(root, "sub1"), testutil::PathIn(root, "Sub10"), testutil::PathIn(root, "sub9")}), walk.dirs);
}

#ifndef _WIN32
// The kernel's own file systems are passed over where the walk meets them, and searched when the
// search starts inside one. A message-queue mount stands in for them: it can hold a file.
TEST(EpsWalk, DoesNotEnterPseudoFileSystemsButSearchesInsideOne)
{
    TempDir temp;
    const std::string root = temp.MakeDir("root");
    temp.Write("root/a.eps", "x");
    temp.Write("root/z/z.eps", "x");
    const std::string queues = temp.MakeDir("root/queues");
    int status = -1;
    testutil::Shell("mount -t mqueue vellora-test '" + queues + "' 2>/dev/null", &status);
    if (status != 0)
        GTEST_SKIP() << "cannot mount a message-queue file system here (needs root)";
    struct Unmount {
        std::string path;
        ~Unmount() { testutil::Shell("umount '" + path + "'"); }
    } unmountLater{queues};
    // A queue outlives its mount, and the system's other queues show there too.
    const std::string queue = testutil::PathIn(queues, "vellora-") + std::to_string(getpid()) + ".eps";
    testutil::Shell("touch '" + queue + "'");
    struct Remove {
        std::string path;
        ~Remove() { std::remove(path.c_str()); }
    } removeLater{queue};
    ASSERT_TRUE(platform::PathExists(queue));
    EXPECT_TRUE(platform::IsPseudoFileSystem(queues));
    EXPECT_FALSE(platform::IsPseudoFileSystem(root));

    RecordingEpsWalk walk;
    walk.SearchDirectory(root);
    EXPECT_EQ((std::vector<std::string>{root, testutil::PathIn(root, "z")}), walk.dirs);
    EXPECT_EQ((std::vector<std::string>{testutil::PathIn(root, "a.eps"), testutil::PathIn(root, "z/z.eps")}), walk.files);

    RecordingEpsWalk inside;
    inside.SearchDirectory(queues);
    EXPECT_EQ(std::vector<std::string>{queues}, inside.dirs);
    EXPECT_NE(inside.files.end(), std::find(inside.files.begin(), inside.files.end(), queue));
}
#endif

TEST(EpsWalk, WithoutSubdirectoriesOnlyTheFolderItself)
{
    EpsTree tree;
    std::vector<std::string> dirs, files;
    ExpectedCourse(tree.root, "", {{"", {tree.expected.at("").files, {}}}}, dirs, files);

    RecordingEpsWalk walk;
    walk.includeSubdirs = false;
    walk.SearchDirectory(tree.root);
    EXPECT_EQ(std::vector<std::string>{tree.root}, walk.dirs);
    EXPECT_EQ(files, walk.files);
}

TEST(EpsWalk, StopDuringALargeFolderKeepsItsFilesAndNothingAfter)
{
    TempDir temp;
    const std::string root = temp.MakeDir("root");
    testutil::TreeCourse expected;
    expected[""] = {{"top.eps"}, {}};
    for (const char* dir : {"first", "big", "last", "more"}) {
        temp.Write(std::string("root/") + dir + "/" + dir + ".eps", "x");
        expected[""].subdirs.insert(dir);
        expected[dir] = {{std::string(dir) + ".eps"}, {}};
    }
    temp.Write("root/top.eps", "x");
    temp.Write("root/big/nested/n.eps", "x");
    expected["big"].subdirs.insert("nested");
    expected["big/nested"] = {{"n.eps"}, {}};
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "f" + std::to_string(i) + ".eps";
        temp.Write("root/big/" + name, "x");
        expected["big"].files.insert(name);
    }
    std::vector<std::string> dirs, files;
    ExpectedCourse(root, "", expected, dirs, files);
    // Everything up to the last file of big arrives; big's own sub-folder and all later folders do not.
    size_t lastOfBig = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].rfind(testutil::PathIn(root, "big/f"), 0) == 0)
            lastOfBig = i;
    }
    const std::vector<std::string> expectedFiles(files.begin(), files.begin() + lastOfBig + 1);
    const auto bigAt = std::find(dirs.begin(), dirs.end(), testutil::PathIn(root, "big"));
    const std::vector<std::string> expectedDirs(dirs.begin(), bigAt + 1);

    RecordingEpsWalk walk;
    walk.onFile = [&](const std::string& path) {
        if (path.rfind(testutil::PathIn(root, "big/"), 0) == 0)
            walk.stop = true;
    };
    walk.SearchDirectory(root);
    EXPECT_EQ(expectedDirs, walk.dirs);
    EXPECT_EQ(expectedFiles, walk.files);
}

TEST(EpsWalk, PathsBeyondTheOldLimitAreHandedOverWhole)
{
    TempDir temp;
    const std::string name(120, 'n');
    const std::string rel = "root/" + name + "/" + name + "/" + name + "/" + name + ".eps";
    const std::string path = temp.Write(rel, "x");
    ASSERT_GT(path.size(), 260u);
    RecordingEpsWalk walk;
    walk.SearchDirectory(temp / "root");
    EXPECT_EQ(std::vector<std::string>{path}, walk.files);
}

TEST(EpsWalk, TheRootKeepsItsDelimiter)
{
    const std::string name = "vellora-walk-" + platform::RandomName(8) + ".eps";
#ifndef _WIN32
    const std::string root = "/", shown = "/";
#else
    const std::string root = "C:\\", shown = "C:";   // a drive's root is shown as its drive
#endif
    const std::string path = root + name;
    testutil::WriteFile(path, "x");
    if (!platform::FileExists(path))
        GTEST_SKIP() << "the root folder is not writable here, so no EPS file can be placed in it";
    struct Remove {
        std::string path;
        ~Remove() { platform::DeleteFile(path); }
    } removeLater{path};

    RecordingEpsWalk walk;
    walk.includeSubdirs = false;
    walk.SearchDirectory(root);
    EXPECT_EQ(std::vector<std::string>{shown}, walk.dirs);
    EXPECT_NE(walk.files.end(), std::find(walk.files.begin(), walk.files.end(), path));
    for (const std::string& f : walk.files)
        EXPECT_EQ(0u, f.rfind(root, 0)) << f;
}

#ifndef _WIN32
// An unreadable folder gives nothing and stops nothing. Root reads every folder, so the walk
// then runs in a helper program as user nobody.
TEST(EpsWalk, UnreadableFolderPassedOverSilently)
{
    TempDir temp;
    const std::string root = temp.MakeDir("root");
    temp.Write("root/a.eps", "x");
    temp.Write("root/locked/l.eps", "x");
    temp.Write("root/open/o.eps", "x");
    ASSERT_EQ(0, chmod(temp.Path().c_str(), 0755));
    ASSERT_EQ(0, chmod((testutil::PathIn(root, "locked")).c_str(), 0));
    testutil::TreeCourse expected;
    expected[""] = {{"a.eps"}, {"locked", "open"}};
    expected["locked"] = {};
    expected["open"] = {{"o.eps"}, {}};
    std::vector<std::string> dirs, files;
    // The locked folder is entered (and shown), but lists nothing.
    dirs.push_back(root);
    for (const std::string& name : NameOrder(root)) {
        if (name == "a.eps")
            files.push_back(testutil::PathIn(root, "a.eps"));
    }
    for (const std::string& name : NameOrder(root)) {
        if (name == "locked")
            dirs.push_back(testutil::PathIn(root, "locked"));
        if (name == "open") {
            dirs.push_back(testutil::PathIn(root, "open"));
            files.push_back(testutil::PathIn(root, "open/o.eps"));
        }
    }
    std::string report;
    for (const auto& d : dirs)
        report += "dir " + d + "\n";
    for (const auto& f : files)
        report += "file " + f + "\n";

    if (geteuid() != 0) {
        RecordingEpsWalk walk;
        walk.SearchDirectory(root);
        EXPECT_EQ(dirs, walk.dirs);
        EXPECT_EQ(files, walk.files);
        return;
    }
    int status = -1;
    const std::string out = testutil::Shell(
        "runuser -u nobody -- '" VELLORA_WALK_REPORT "' '" + root + "' 2>/dev/null", &status);
    if (status != 0 && out.empty())
        GTEST_SKIP() << "cannot run a step as user nobody here (runuser failed)";
    EXPECT_EQ(0, status);
    EXPECT_EQ(report, out);
}
#endif

TEST(GsWalk, FindsTheExecutableWhateverItsBitsButNotInHiddenSystemOrLinkedFolders)
{
    struct Case {
        const char* what;
        const char* path;        // where the executable lies, below the drive root
        uint32_t bits;           // 0: as created
        unsigned mode;           // the permission bits, where files have them
        bool found;
        const char* hiddenDir = nullptr;   // a folder on the way marked hidden
    } cases[] = {
#ifndef _WIN32
        {"in the root", "gs", 0, 0755, true},
        {"deep below", "usr/local/bin/gs", 0, 0755, true},
        {"letters in capitals", "bin/GS", 0, 0755, true},
        {"executable by others only", "bin/gs", 0, 0701, true},
        {"marked system", "bin/gs", platform::faSysFile, 0755, true},
        {"marked hidden", "bin/gs", platform::faHidden | platform::faArchive, 0755, true},
        {"read-only", "bin/gs", platform::faReadOnly, 0555, true},
        {"compressed, not indexed", "bin/gs", platform::faCompressed | platform::faNotContentIndexed, 0755, true},
        {"no attribute at all", "bin/gs", platform::faNormal, 0755, true},
        {"not executable", "bin/gs", 0, 0644, false},
        {"another name", "bin/gsx", 0, 0755, false},
        {"in a dot folder", ".local/bin/gs", 0, 0755, false},
#else
        {"in the root", "gswin32c.exe", 0, 0755, true},
        {"deep below", "Program Files/gs/bin/gswin32c.exe", 0, 0755, true},
        {"letters in capitals", "bin/GSWIN32C.EXE", 0, 0755, true},
        {"marked system", "bin/gswin32c.exe", platform::faSysFile, 0755, true},
        {"marked hidden", "bin/gswin32c.exe", platform::faHidden | platform::faArchive, 0755, true},
        {"read-only", "bin/gswin32c.exe", platform::faReadOnly, 0555, true},
        {"compressed, not indexed", "bin/gswin32c.exe", platform::faCompressed | platform::faNotContentIndexed, 0755, true},
        {"no attribute at all", "bin/gswin32c.exe", platform::faNormal, 0755, true},
        {"another name", "bin/gswin64c.exe", 0, 0755, false},
        {"without its extension", "bin/gswin32c", 0, 0755, false},
        {"in a hidden folder", "local/bin/gswin32c.exe", 0, 0755, false, "local"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        const std::string exe = temp.Write(std::string("drive/") + c.path, "#!/bin/sh\n");
#ifndef _WIN32
        ASSERT_EQ(0, chmod(exe.c_str(), c.mode));
#endif
        if (c.bits)
            Attributes(exe, c.bits);
        if (c.hiddenDir)
            Attributes(temp / "drive" + platform::PathDelim + c.hiddenDir, platform::faDirectory | platform::faHidden);
        RecordingGsWalk walk;
        walk.SearchDrive(temp / "drive");
        EXPECT_EQ(c.found, walk.found);
        if (c.found) {
            EXPECT_EQ(std::vector<std::string>{exe}, walk.candidates);
        }
    }
}

TEST(GsWalk, TheRootComesFirstAndTheFirstMatchEndsTheWalk)
{
    TempDir temp;
    const std::string drive = temp.MakeDir("drive");
    for (const char* folder : {"drive/a", "drive/z", "drive"})
        temp.WriteProgram(std::string(folder) + "/" + platform::kGsExecutableName, "x");
    RecordingGsWalk walk;
    walk.SearchDrive(testutil::PathIn(drive, ""));
    EXPECT_EQ(std::vector<std::string>{GsIn(drive)}, walk.candidates);

    platform::DeleteFile(GsIn(drive));
    RecordingGsWalk second;
    second.SearchDrive(drive);
    ASSERT_EQ(1u, second.candidates.size());
    EXPECT_TRUE(second.found);
}

TEST(GsWalk, PassesOverFoldersMarkedHiddenOrSystemLinksAndNonExecutables)
{
    TempDir temp;
    const std::string drive = temp.MakeDir("drive");
    temp.MakeDir(std::string("drive/") + platform::kGsExecutableName);   // a folder of that name is no candidate
    for (const char* folder : {"drive/hdir", "drive/sdir", "elsewhere"})
        temp.WriteProgram(std::string(folder) + "/" + platform::kGsExecutableName, "x");
    Attributes(testutil::PathIn(drive, "hdir"), platform::faDirectory | platform::faHidden);
    Attributes(testutil::PathIn(drive, "sdir"), platform::faDirectory | platform::faSysFile);
#ifndef _WIN32
    Link(temp / "elsewhere", testutil::PathIn(drive, "linked"));
#endif
    RecordingGsWalk walk;
    walk.SearchDrive(drive);
    EXPECT_FALSE(walk.found);
    EXPECT_TRUE(walk.candidates.empty());

#ifndef _WIN32
    // A link to an executable file is a file.
    Link(temp / "elsewhere/gs", testutil::PathIn(drive, "gs/gs"));
    RecordingGsWalk again;
    again.SearchDrive(drive);
    EXPECT_EQ(std::vector<std::string>{testutil::PathIn(drive, "gs/gs")}, again.candidates);
#endif
}

#ifndef _WIN32
// A second file system is a mount: POSIX's here.
TEST(GsWalk, StaysOnTheDrivesFileSystem)
{
    TempDir temp;
    const std::string drive = temp.MakeDir("drive");
    const std::string mountPoint = temp.MakeDir("drive/mounted");
    int status = -1;
    testutil::Shell("mount -t tmpfs -o size=1m vellora-test '" + mountPoint + "' 2>/dev/null", &status);
    if (status != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root), so no second file system is at hand";
    struct Unmount {
        std::string path;
        ~Unmount() { testutil::Shell("umount '" + path + "'"); }
    } unmountLater{mountPoint};
    temp.WriteProgram("drive/mounted/gs", "x");

    RecordingGsWalk walk;
    walk.SearchDrive(drive);
    EXPECT_FALSE(walk.found);

    // The EPS search does enter it.
    temp.Write("drive/mounted/m.eps", "x");
    RecordingEpsWalk eps;
    eps.SearchDirectory(drive);
    EXPECT_EQ(std::vector<std::string>{testutil::PathIn(mountPoint, "m.eps")}, eps.files);
}
#endif
