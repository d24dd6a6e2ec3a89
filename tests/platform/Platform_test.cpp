// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer on real files: attributes, listings, names, files, drives, processes.
#include "platform/Attributes.h"
#include "platform/CommandLine.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/Find.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/Process.h"
#include "platform/SavedFiles.h"
#include "platform/WorkFolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <fstream>
#include <set>

using namespace platform;
using testutil::TempDir;

namespace {

#ifdef _WIN32
// What a child ended on request reports here: the code of an interrupted console program.
constexpr int kEndedCode = static_cast<int>(0xC000013Au);
#endif

// The stand-in's steps for reading back what it was given: each argument, NUL-ended, in file.
std::vector<std::string> NulSeparated(const std::string& bytes)
{
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0') {
            words.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    }
    return words;
}

using testutil::FsPath;

#ifdef _WIN32
// Whether another open of the file is refused: how a file held without sharing looks.
bool OpenRefused(const std::string& path)
{
    std::ifstream in(FsPath(path));
    return !in.is_open();
}
#endif

// What reading gives back after bits were set. Windows keeps every bit that can be set as it
// was set; Wine keeps read-only, hidden and system and shows every file with archive.
uint32_t ReadBack(uint32_t bits, bool file)
{
#ifdef _WIN32
    if (testutil::UnderWine()) {
        const uint32_t kept = (bits & (faReadOnly | faHidden | faSysFile | faDirectory)) | (file ? faArchive : 0);
        return kept ? kept : faNormal;
    }
#endif
    static_cast<void>(file);
    return bits;
}

std::vector<std::string> List(const std::string& pattern, uint32_t wanted, bool directoriesOnly = false)
{
    std::vector<std::string> names;
    FileFind find(pattern, wanted, directoriesOnly);
    while (const FindEntry* e = find.Next())
        names.push_back(e->Name());
    return names;
}

#ifndef _WIN32
void SetDosAttrib(const std::string& path, const std::string& value)
{
    ASSERT_EQ(0, setxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0)) << path;
}

bool HasDosAttrib(const std::string& path)
{
    char buffer[64];
    return getxattr(path.c_str(), "user.DOSATTRIB", buffer, sizeof buffer) >= 0;
}

// The names of a folder in the order readdir gives them, without "." and "..".
std::vector<std::string> ReaddirOrder(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    closedir(d);
    return names;
}
#else
// The names of a folder in the order the system lists them.
std::vector<std::string> ReaddirOrder(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(FsPath(dir)))
        names.push_back(testutil::Utf8(e.path().filename()));
    return names;
}
#endif

}  // namespace

#ifndef _WIN32
// Read-only, hidden and the stored DOS bits are this system's renderings of the attributes.
TEST(Attributes, ReadMapsModeNameAndStoredBits)
{
    struct Case {
        const char* name;
        bool directory;
        mode_t mode;
        const char* stored;   // nullptr: no extended attribute
        size_t storedLength;
        uint32_t expected;
    } cases[] = {
        {"plain.eps", false, 0644, nullptr, 0, faArchive},
        {".dotted.eps", false, 0644, nullptr, 0, faHidden | faArchive},
        {"locked.eps", false, 0444, nullptr, 0, faReadOnly | faArchive},
        {"group-writable.eps", false, 0464, nullptr, 0, faArchive},
        {"folder", true, 0755, nullptr, 0, faDirectory},
        {".folder", true, 0755, nullptr, 0, faHidden | faDirectory},
        {"sys.eps", false, 0644, "0x4", 3, faSysFile},
        {"none.eps", false, 0644, "0x0", 3, faNormal},
        {"none-locked.eps", false, 0444, "0x0", 3, faReadOnly},
        {".stored-wins.eps", false, 0644, "0x20", 4, faArchive},
        {"many.eps", false, 0644, "0x2826", 6, faHidden | faSysFile | faArchive | faCompressed | faNotContentIndexed},
        {"readonly-bit-ignored.eps", false, 0644, "0x21", 4, faArchive},
        {"samba.eps", false, 0644, "0x22\0\x03\x00\x11", 8, faHidden | faArchive},
        {"upper-hex.eps", false, 0644, "0X2006", 6, faHidden | faSysFile | faNotContentIndexed},
        {"junk.eps", false, 0644, "hidden", 6, faArchive},
        {"sysdir", true, 0755, "0x16", 4, faHidden | faSysFile | faDirectory},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.directory ? dir.MakeDir(c.name) : dir.Write(c.name, "x");
        if (c.stored)
            SetDosAttrib(path, std::string(c.stored, c.storedLength));
        ASSERT_EQ(0, chmod(path.c_str(), c.mode));
        EXPECT_EQ(c.expected, GetFileAttributes(path));
        FileFind find(dir / c.name, faAnyFile);
        const FindEntry* e = find.Next();
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(c.expected, e->Attributes()) << "through a listing";
    }
}
#else
TEST(Attributes, BitsSetThroughTheSystemAreReadBackAndListed)
{
    struct Case {
        const char* name;
        bool directory;
        uint32_t set;   // 0: none set, as made
        uint32_t expected;
    } cases[] = {
        {"plain.eps", false, 0, faArchive},
        {"locked.eps", false, faReadOnly | faArchive, faReadOnly | faArchive},
        {"hidden.eps", false, faHidden | faArchive, faHidden | faArchive},
        {"sys.eps", false, faSysFile, faSysFile},
        {"none.eps", false, faNormal, faNormal},
        {"many.eps", false, faReadOnly | faHidden | faSysFile | faArchive | faNotContentIndexed,
         faReadOnly | faHidden | faSysFile | faArchive | faNotContentIndexed},
        {"folder", true, 0, faDirectory},
        {"hiddendir", true, faHidden | faDirectory, faHidden | faDirectory},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.directory ? dir.MakeDir(c.name) : dir.Write(c.name, "x");
        if (c.set) {
            ASSERT_TRUE(SetFileAttributes(path, c.set));
        }
        const uint32_t expected = ReadBack(c.expected, !c.directory);
        EXPECT_EQ(expected, GetFileAttributes(path));
        EXPECT_EQ((c.expected & faReadOnly) != 0, IsWriteProtected(path));
        FileFind find(dir / c.name, faAnyFile);
        const FindEntry* e = find.Next();
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(expected, e->Attributes()) << "through a listing";
        SetFileAttributes(path, c.directory ? faDirectory : faArchive);
    }
}
#endif

TEST(Attributes, SetThenReadGivesTheSameBitsAndRestoreLeavesNoTrace)
{
    const uint32_t wanted[] = {
        faReadOnly | faArchive, faHidden | faArchive, faSysFile, faArchive | faNotContentIndexed,
        faReadOnly | faHidden | faSysFile | faArchive, faArchive,
    };
    TempDir dir;
    const std::string path = dir.Write("fig.eps", "x");
    const uint32_t original = GetFileAttributes(path);
    ASSERT_EQ(faArchive, original);
    for (uint32_t bits : wanted) {
        SCOPED_TRACE(bits);
        EXPECT_TRUE(SetFileAttributes(path, bits));
        EXPECT_EQ(ReadBack(bits, true), GetFileAttributes(path));
        EXPECT_TRUE(SetFileAttributes(path, original));
        EXPECT_EQ(original, GetFileAttributes(path));
#ifndef _WIN32
        EXPECT_FALSE(HasDosAttrib(path)) << "the plain mapping needs no stored value";
#endif
    }
    // Normal alone clears every bit, archive included.
    EXPECT_TRUE(SetFileAttributes(path, faNormal));
    EXPECT_EQ(ReadBack(faNormal, true), GetFileAttributes(path));
    // Clearing read-only gives the owner write access back.
#ifndef _WIN32
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    EXPECT_TRUE(SetFileAttributes(path, faArchive));
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_TRUE(st.st_mode & S_IWUSR);
#else
    ASSERT_TRUE(SetFileAttributes(path, faReadOnly));
    EXPECT_TRUE(IsWriteProtected(path));
    EXPECT_TRUE(SetFileAttributes(path, faArchive));
    EXPECT_FALSE(IsWriteProtected(path));
#endif
}

TEST(Attributes, FailuresAreQuiet)
{
    TempDir dir;
    EXPECT_EQ(faInvalid, GetFileAttributes(dir / "missing.eps"));
    EXPECT_EQ(faInvalid, GetFileAttributes(""));
    EXPECT_FALSE(SetFileAttributes(dir / "missing.eps", faArchive));
    EXPECT_FALSE(SetFileAttributes(dir.Write("a.eps", "x"), faInvalid));
}

TEST(Listing, FilterRuleAdmitsMarkedEntriesOnlyWhenAsked)
{
    struct Case {
        uint32_t entry, wanted;
        bool admitted;
    } cases[] = {
        {faArchive, 0, true},
        {faNormal, 0, true},
        {faReadOnly | faArchive, 0, true},
        {faHidden | faArchive, 0, false},
        {faHidden | faArchive, faHidden, true},
        {faSysFile, faHidden, false},
        {faSysFile, faSysFile, true},
        {faDirectory, faHidden, false},
        {faDirectory | faHidden, faDirectory, false},
        {faDirectory | faHidden, faDirectory | faHidden, true},
        {faVolumeID, faAnyFile, true},
        {faCompressed | faNotContentIndexed, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.admitted, AdmittedByFilter(c.entry, c.wanted)) << std::hex << c.entry << " " << c.wanted;
}

TEST(Listing, MasksMatchIgnoringAsciiCase)
{
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"A.EPS", "*.eps", true},   {"fig.Eps", "*.eps", true},     {"fig.eps.bak", "*.eps", false},
        {"eps", "*.eps", false},    {".eps", "*.eps", true},        {"noext", "*.*", true},
        {"x", "*", true},           {"gs", "gs", true},             {"GS", "gs", true},
        {"gsx", "gs", false},       {"a.b.eps", "*.eps", true},     {"ab", "a?", true},
        {"a", "a?", false},         {"\xc3\xa9.EPS", "*.eps", true}, {"\xc3\x89.eps", "\xc3\xa9.eps", false},
        {"fig.epsf", "*.eps", false}, {"aXbXc", "a*b*c", true},     {"aXbX", "a*b*c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.match, MatchesMask(c.name, c.mask)) << c.name << " ~ " << c.mask;
}

TEST(Listing, NameOrderFoldsLettersThenComparesBytes)
{
    struct Case {
        const char* a;
        const char* b;
        bool less;   // a comes before b
    } cases[] = {
        {"fig10.eps", "fig2.eps", true}, {"fig2.eps", "fig10.eps", false}, {"fig1.eps", "fig10.eps", true},
        {"a.eps", "B.eps", true},        {"B.eps", "a.eps", false},        {"_x", "a", true},
        {"_x", "A", true},               {"FIG", "Fig", true},             {"Fig", "fig", true},
        {"fig", "fig", false},           {"z", "\xc3\xa9", true},          {"ab", "abc", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.less, NameOrderLess(c.a, c.b)) << c.a << " < " << c.b;
}

TEST(Listing, YieldsMatchesInDirectoryOrderWithTheFilterApplied)
{
    TempDir dir;
    for (const char* name : {"b.eps", "A.EPS", "c.txt", ".hidden.eps", "z.eps"})
        dir.Write(name, "12345");
    dir.MakeDir("folder.eps");
    dir.MakeDir(".hiddendir");
    // Hidden by its name here already; marked through the system's call on every system.
    ASSERT_TRUE(SetFileAttributes(dir / ".hidden.eps", faHidden | faArchive));
    ASSERT_TRUE(SetFileAttributes(dir / ".hiddendir", faHidden | faDirectory));
    ASSERT_TRUE(SetFileAttributes(dir / "z.eps", faSysFile | faArchive));
#ifndef _WIN32
    ASSERT_EQ(0, symlink((dir / "folder.eps").c_str(), (dir / "link.eps").c_str()));
    ASSERT_EQ(0, symlink((dir / "b.eps").c_str(), (dir / "filelink.eps").c_str()));
    const std::set<std::string> links = {"link.eps", "filelink.eps"}, fileLinks = {"filelink.eps"},
                                dirLinks = {"link.eps"};
#else
    const std::set<std::string> links, fileLinks, dirLinks;   // links are the POSIX test's
#endif

    auto inOrder = [&](std::set<std::string> names, const std::set<std::string>& plus) {
        names.insert(plus.begin(), plus.end());
        std::vector<std::string> expected;
        for (const auto& n : ReaddirOrder(dir.Path()))
            if (names.count(n))
                expected.push_back(n);
        return expected;
    };
    EXPECT_EQ(inOrder({"b.eps", "A.EPS", ".hidden.eps", "z.eps", "folder.eps"}, links), List(dir / "*.eps", faAnyFile));
    EXPECT_EQ(inOrder({"b.eps", "A.EPS"}, fileLinks), List(dir / "*.eps", faReadOnly | faArchive));
    EXPECT_EQ(inOrder({"b.eps", "A.EPS", "z.eps"}, fileLinks), List(dir / "*.eps", faSysFile));
    EXPECT_EQ(inOrder({"folder.eps", ".hiddendir"}, dirLinks), List(dir / "*.*", faHidden | faDirectory, true));

    FileFind find(dir / "*", faAnyFile);
    int seen = 0;
    while (const FindEntry* e = find.Next()) {
        SCOPED_TRACE(e->Name());
        ++seen;
        if (e->Name() == "link.eps") {
            EXPECT_TRUE(e->IsDirectory());
            EXPECT_TRUE(e->IsSymLink());
            EXPECT_EQ(faDirectory | faSymLink, e->Attributes());
        } else if (e->Name() == "filelink.eps") {
            EXPECT_FALSE(e->IsDirectory());
            EXPECT_EQ(faArchive, e->Attributes());
            EXPECT_EQ(5, e->Size());
        } else if (e->Name() == "A.EPS") {
            EXPECT_EQ(5, e->Size());
            EXPECT_FALSE(e->IsSymLink());
            EXPECT_FALSE(e->IsDirectory());
        } else if (e->Name() == "folder.eps") {
            EXPECT_TRUE(e->IsDirectory());
            EXPECT_FALSE(e->IsSymLink());
        }
    }
    EXPECT_EQ(7 + static_cast<int>(links.size()), seen);
}

TEST(Listing, MissingFolderGivesAClosedListing)
{
    TempDir dir;
    FileFind find(dir / "nowhere/*.eps", faAnyFile);
    EXPECT_FALSE(find.IsOpen());
    EXPECT_EQ(nullptr, find.Next());
}

TEST(Names, HelpersUseTheLastDelimiterAndDot)
{
    struct Case {
        const char* path;
        const char* name;
        const char* filePath;
        const char* dir;
        const char* pdf;
    } cases[] = {
        {"/figs/plot 1.eps", "plot 1.eps", "/figs/", "/figs", "/figs/plot 1.pdf"},
        {"/a.eps", "a.eps", "/", "/", "/a.pdf"},
        {"/figs/fig.final.eps", "fig.final.eps", "/figs/", "/figs", "/figs/fig.final.pdf"},
        {"/figs/noext", "noext", "/figs/", "/figs", "/figs/noext.pdf"},
        {"/fi.gs/noext", "noext", "/fi.gs/", "/fi.gs", "/fi.gs/noext.pdf"},
        {"/figs/plot.ps", "plot.ps", "/figs/", "/figs", "/figs/plot.pdf"},
        {"/figs/.eps", ".eps", "/figs/", "/figs", "/figs/.pdf"},
        {"rel.eps", "rel.eps", "", "", "rel.pdf"},
        {"/a/b/", "", "/a/b/", "/a/b", "/a/b/.pdf"},
#ifdef _WIN32
        // Backslashes, and the drive mark, which ends a directory part too; a drive's root keeps
        // its backslash as a directory.
        {"C:\\figs\\plot 1.eps", "plot 1.eps", "C:\\figs\\", "C:\\figs", "C:\\figs\\plot 1.pdf"},
        {"C:\\a.eps", "a.eps", "C:\\", "C:\\", "C:\\a.pdf"},
        {"C:a.eps", "a.eps", "C:", "C:", "C:a.pdf"},
        {"C:\\fi.gs\\noext", "noext", "C:\\fi.gs\\", "C:\\fi.gs", "C:\\fi.gs\\noext.pdf"},
        {"C:\\mixed/way\\f.eps", "f.eps", "C:\\mixed/way\\", "C:\\mixed/way", "C:\\mixed/way\\f.pdf"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.name, ExtractFileName(c.path));
        EXPECT_EQ(c.filePath, ExtractFilePath(c.path));
        EXPECT_EQ(c.dir, ExtractFileDir(c.path));
        EXPECT_EQ(c.pdf, ChangeFileExt(c.path, ".pdf"));
    }
    EXPECT_EQ("/", ExcludeTrailingPathDelimiter("/"));
    EXPECT_EQ("/x", ExcludeTrailingPathDelimiter("/x/"));
    EXPECT_EQ("/x/", IncludeTrailingPathDelimiter("/x/"));
#ifndef _WIN32
    EXPECT_EQ("/x/", IncludeTrailingPathDelimiter("/x"));
#else
    EXPECT_EQ("C:", ExcludeTrailingPathDelimiter("C:\\")) << "a drive's root as a directory text";
    EXPECT_EQ("\\", ExcludeTrailingPathDelimiter("\\"));
    EXPECT_EQ("C:\\x", ExcludeTrailingPathDelimiter("C:\\x\\"));
    EXPECT_EQ("C:\\", IncludeTrailingPathDelimiter("C:"));
    EXPECT_EQ("C:\\x\\", IncludeTrailingPathDelimiter("C:\\x"));
#endif
}

TEST(Files, FullPathsAreAbsoluteAgainstTheCurrentDirectory)
{
    TempDir dir;
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(FsPath(dir.Path()));
    const std::string here = CurrentDirectory();
    EXPECT_EQ(IncludeTrailingPathDelimiter(here) + "a.eps", FullPathName("a.eps"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(here) + "a.eps", FullPathName("./sub/../a.eps"));
#ifndef _WIN32
    EXPECT_EQ("/x/y", FullPathName("/x/./z/../y"));
    EXPECT_EQ("/", FullPathName("/../.."));
    EXPECT_EQ("/x/", FullPathName("/x/"));
#else
    const std::string drive = here.substr(0, 2);   // a path from the root lies on the current drive
    EXPECT_EQ(drive + "\\x\\y", FullPathName("\\x\\.\\z\\..\\y"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(here) + "x\\y", FullPathName("x/./z/../y")) << "slashes are the system's too";
    EXPECT_EQ("C:\\", FullPathName("C:\\..\\.."));
    EXPECT_EQ("C:\\x\\", FullPathName("C:\\x\\"));
    EXPECT_EQ("C:\\", FullPathName("C:")) << "a bare drive is its root, not its current folder";
#endif
    dir.Write("rel.eps", "123");
    EXPECT_EQ(3, FileSize("rel.eps"));
    std::filesystem::current_path(saved);
}

TEST(Files, ExistenceSizeCreateRenameDelete)
{
    TempDir dir;
    const std::string a = dir.Write("a.eps", "abc");
    EXPECT_EQ(3, FileSize(a));
    EXPECT_EQ(-1, FileSize(dir / "missing"));
    EXPECT_TRUE(FileExists(a));
    EXPECT_FALSE(FileExists(dir.Path()));
    EXPECT_TRUE(DirectoryExists(dir.Path()));
#ifndef _WIN32
    EXPECT_EQ(a, ShortPathName(a));
#else
    // The short form names the same file in names of at most eight letters and three more.
    const std::string longName = dir.Write("a long figure name.eps", "abcd");
    for (const std::string& path : {a, longName}) {
        SCOPED_TRACE(path);
        const std::string shortForm = ShortPathName(path);
        EXPECT_TRUE(IdentityOf(shortForm) == IdentityOf(path)) << shortForm;
        EXPECT_EQ(std::string::npos, shortForm.find(' ')) << shortForm;
        EXPECT_LE(ExtractFileName(shortForm).size(), 12u) << shortForm;
    }
    EXPECT_EQ(ExtractFilePath(ShortPathName(a)) + "a.eps", ShortPathName(a)) << "an 8.3 name is its own short form";
#endif
    EXPECT_EQ("", ShortPathName(dir / "missing"));

    EXPECT_TRUE(CreateFileExclusive(dir / "reserved"));
    EXPECT_FALSE(CreateFileExclusive(dir / "reserved")) << "a name already held is refused";
    EXPECT_FALSE(CreateFileExclusive(a));
    EXPECT_EQ("abc", testutil::ReadFile(a)) << "refusing leaves the holder untouched";
    EXPECT_EQ(0, FileSize(dir / "reserved"));

    const std::string b = dir.Write("b.pdf", "old");
#ifndef _WIN32
    ASSERT_EQ(0, chmod(b.c_str(), 0444));
#endif
    EXPECT_TRUE(RenameReplacing(a, b));
    EXPECT_EQ("abc", testutil::ReadFile(b));
    EXPECT_FALSE(FileExists(a));
    EXPECT_FALSE(RenameReplacing(a, b)) << "nothing to rename";
    EXPECT_EQ("abc", testutil::ReadFile(b));

    EXPECT_TRUE(DeleteFile(b));
    EXPECT_FALSE(DeleteFile(b));
    EXPECT_FALSE(DeleteFile(dir.Path())) << "folders are not deleted as files";
}

#ifndef _WIN32
TEST(Drives, RealFileSystemsOnePerDeviceInPathOrder)
{
    const std::vector<std::string> drives = Drives();
    ASSERT_FALSE(drives.empty());
    EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
    EXPECT_NE(drives.end(), std::find(drives.begin(), drives.end(), "/"));
    std::set<dev_t> devices;
    for (const std::string& d : drives) {
        SCOPED_TRACE(d);
        EXPECT_TRUE(DirectoryExists(d));
        EXPECT_NE(0u, d.rfind("/proc", 0));
        EXPECT_NE(0u, d.rfind("/sys", 0));
        struct stat st;
        ASSERT_EQ(0, stat(d.c_str(), &st));
        EXPECT_TRUE(devices.insert(st.st_dev).second) << "one root per device";
    }
    for (const std::string& f : FixedDrives()) {
        EXPECT_NE(drives.end(), std::find(drives.begin(), drives.end(), f));
        EXPECT_EQ(DriveType::Fixed, GetDriveType(f));
    }
    EXPECT_EQ("/", DriveOf("/"));
}
#else
TEST(Drives, DriveLettersInOrderWithTheirTypes)
{
    const std::vector<std::string> drives = Drives();
    ASSERT_FALSE(drives.empty());
    EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
    EXPECT_NE(drives.end(), std::find(drives.begin(), drives.end(), "C:\\"));
    for (const std::string& d : drives) {
        SCOPED_TRACE(d);
        EXPECT_EQ(3u, d.size());
        EXPECT_EQ(":\\", d.substr(1));
        EXPECT_EQ(d, DriveOf(d + "some\\folder"));
    }
    for (const std::string& f : FixedDrives()) {
        EXPECT_NE(drives.end(), std::find(drives.begin(), drives.end(), f));
        EXPECT_EQ(DriveType::Fixed, GetDriveType(f));
        EXPECT_TRUE(DirectoryExists(f));
    }
    EXPECT_EQ(DriveType::Fixed, GetDriveType("C:\\"));
    EXPECT_EQ(DriveType::Fixed, GetDriveType("C:")) << "with or without its backslash";
    EXPECT_EQ("C:\\", DriveOf("c:\\x")) << "a drive letter in either case";
    EXPECT_EQ("\\\\server\\share\\", DriveOf("\\\\server\\share\\figs\\a.eps"));
    TempDir dir;
    EXPECT_NE(0u, VolumeOf(dir.Path()));
    EXPECT_EQ(VolumeOf(dir.Path()), VolumeOf(dir.MakeDir("sub")));
}
#endif

#ifndef _WIN32
// A RAM disk is the user's drive only below the home folder or where media and manual mounts go;
// elsewhere it is the system's scratch space and not listed. Never a fixed drive.
TEST(Drives, MountedTmpfsIsADriveOnlyWhereUsersKeepTheirFiles)
{
    TempDir dir;
    const std::string home = dir.MakeDir("home");
    struct Case {
        std::string mountPoint;
        bool listed;
    } cases[] = {
        {dir.MakeDir("scratch"), false},
        {dir.MakeDir("home/ram"), true},
    };
    const char* savedHome = std::getenv("HOME");
    const std::string restoreHome = savedHome ? savedHome : "";
    setenv("HOME", (home + "/").c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mountPoint);
        int rc = 0;
        testutil::Shell("mount -t tmpfs -o size=1m vellora-test " + c.mountPoint + " 2>/dev/null", &rc);
        if (rc != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root";
        const auto drives = Drives();
        const auto fixed = FixedDrives();
        const DriveType type = GetDriveType(c.mountPoint);
        const bool pseudo = IsPseudoFileSystem(c.mountPoint);
        testutil::Shell("umount " + c.mountPoint);
        EXPECT_EQ(c.listed, drives.end() != std::find(drives.begin(), drives.end(), c.mountPoint));
        EXPECT_EQ(fixed.end(), std::find(fixed.begin(), fixed.end(), c.mountPoint));
        EXPECT_EQ(DriveType::RamDisk, type);
        EXPECT_FALSE(pseudo) << "a RAM disk holds files: the EPS search enters it";
        EXPECT_EQ(DriveType::NoRootDir, GetDriveType(c.mountPoint));
    }
    if (savedHome)
        setenv("HOME", restoreHome.c_str(), 1);
    else
        unsetenv("HOME");
}
#endif

TEST(Drives, PseudoFileSystemsAreToldByTheirMountsAlone)
{
    TempDir dir;
    const std::string proc = dir.MakeDir("proc");
    EXPECT_FALSE(IsPseudoFileSystem(proc));
    EXPECT_FALSE(IsPseudoFileSystem(dir / "missing"));
    EXPECT_FALSE(IsPseudoFileSystem("/"));
#ifdef _WIN32
    EXPECT_FALSE(IsPseudoFileSystem("C:\\"));
    GTEST_SKIP() << "no folder is a pseudo file system on Windows: the mount table is POSIX's";
#endif
    int rc = 0;
    testutil::Shell("mount -t proc vellora-test " + proc + " 2>/dev/null", &rc);
    if (rc != 0)
        GTEST_SKIP() << "mounting a proc file system needs root";
    const bool mounted = IsPseudoFileSystem(proc);
    const bool inside = IsPseudoFileSystem(proc + "/self");
    const bool viaDots = IsPseudoFileSystem(dir / "proc/../proc");
    const auto drives = Drives();
    testutil::Shell("umount " + proc);
    EXPECT_TRUE(mounted);
    EXPECT_TRUE(viaDots);
    EXPECT_FALSE(inside) << "only the mount point itself starts the pseudo file system";
    EXPECT_EQ(drives.end(), std::find(drives.begin(), drives.end(), proc));
    EXPECT_FALSE(IsPseudoFileSystem(proc));
}

#ifndef _WIN32
TEST(CommandLine, SplitsLikeAShellWithoutExpanding)
{
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"gs -q -dNOPAUSE", {"gs", "-q", "-dNOPAUSE"}},
        {"  a \t b\n c  ", {"a", "b", "c"}},
        {"'a b' \"c d\"", {"a b", "c d"}},
        {"a'b'\"c\"d", {"abcd"}},
        {"'' \"\"", {"", ""}},
        {"a\\ b", {"a b"}},
        {"\"\\$HOME \\\" \\\\ \\x\"", {"$HOME \" \\ \\x"}},
        {"'it'\\''s'", {"it's"}},
        {"$HOME *.eps ~", {"$HOME", "*.eps", "~"}},
        {"a\\\nb", {"ab"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.words, SplitCommandLine(c.line)) << c.line;
}
#else
TEST(CommandLine, SplitsAsTheCRuntimeSplits)
{
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"gswin32c.exe -q -dNOPAUSE", {"gswin32c.exe", "-q", "-dNOPAUSE"}},
        {"  a \t b  ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"C:\\Program Files\\gs", {"C:\\Program", "Files\\gs"}},
        // Before a quote, 2n backslashes give n and the quote groups; 2n+1 give n and a quote.
        {"\"C:\\Program Files\\gs\\\\\"", {"C:\\Program Files\\gs\\"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\\b", {"a\\\\\\b"}},   // elsewhere backslashes are plain
        {"\"a\"\"b\"", {"a\"b"}},      // two quotes inside quotes give one
        {"'a b' %PATH% *.eps", {"'a", "b'", "%PATH%", "*.eps"}},
        {"a\nb", {"a\nb"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.words, SplitCommandLine(c.line)) << c.line;
}
#endif

// Wildcards in a file given on the command line: the shell's to expand on POSIX, the program's on
// Windows, where cmd.exe hands them over as typed.
TEST(CommandLine, FileArgumentsWithWildcardsAreTheSystemsToExpand)
{
    TempDir dir;
    for (const char* name : {"fig10.eps", "fig2.EPS", "b.eps", "b.epsi", "notes.txt", "hidden.eps"})
        dir.Write(name, "x");
    dir.MakeDir("sub.eps");
    ASSERT_TRUE(SetFileAttributes(dir / "hidden.eps", faHidden));
    const std::string in = dir.Path() + PathDelim;
    struct Case {
        std::string word;
        std::vector<std::string> windows;   // on POSIX every word stays as it is
    } cases[] = {
        {in + "*.eps", {in + "b.eps", in + "fig10.eps", in + "fig2.EPS", in + "sub.eps"}},
        {in + "fig?.eps", {in + "fig2.EPS"}},
        {in + "b.*", {in + "b.eps", in + "b.epsi"}},
        {in + "*.pdf", {in + "*.pdf"}},   // nothing matches: reported missing as it stands
        {in + "b.eps", {in + "b.eps"}},
        {dir.Path() + "/fig1*", {dir.Path() + "/fig10.eps"}},   // the folder part as typed
        {dir.Path() + "*" + PathDelim + "b.eps", {dir.Path() + "*" + PathDelim + "b.eps"}},   // only the last part
    };
    for (const Case& c : cases) {
#ifndef _WIN32
        EXPECT_EQ(std::vector<std::string>{c.word}, ExpandFileArgument(c.word)) << c.word;
#else
        EXPECT_EQ(c.windows, ExpandFileArgument(c.word)) << c.word;
#endif
    }
}

TEST(CommandLine, QuotingIsTheExactInverseOfSplitting)
{
    const std::string nasty[] = {
        "plain.eps", "plot 1.eps", "it's.eps", "say \"hi\".eps", "$HOME.eps", "`id`.eps",
        "back\\slash.eps", "-leading-dash.eps", "100%.eps", "tab\there.eps", "new\nline.eps",
        "\xc3\xa9t\xc3\xa9.eps", "\xff\xfe raw bytes", "", " ", "'", "\"", "\\", "*?[]{}();&|<>#~!",
        "-sOutputFile=/tmp/with space/%d.pdf", "C:\\Program Files\\gs\\", "trailing\\", "\\\\server\\share",
        "a\\\"b", "\\\"", "%PATH%", "x\\\\", "\"\"",
    };
    for (const std::string& word : nasty) {
        const std::string quoted = QuoteArgument(word);
        EXPECT_EQ(std::vector<std::string>{word}, SplitCommandLine(quoted)) << quoted;
        EXPECT_EQ(std::vector<std::string>({word, word}), SplitCommandLine(quoted + " " + quoted));
    }
    EXPECT_EQ("plain.eps", QuoteArgument("plain.eps")) << "plain words stay readable";
    EXPECT_EQ("/usr/bin/gs", QuoteArgument("/usr/bin/gs"));
#ifdef _WIN32
    EXPECT_EQ("c:\\gs\\gswin32c.exe", QuoteArgument("c:\\gs\\gswin32c.exe"));
    EXPECT_EQ("\"C:\\Program Files\\gs\\\\\"", QuoteArgument("C:\\Program Files\\gs\\"));
#endif
}

TEST(Process, StartedProgramReceivesEveryWordUnchanged)
{
    TempDir dir;
    const std::string out = dir / "args";
    std::vector<std::string> words = {"plot 1.eps", "it's", "$PATH", "\\", "-x", "\xc3\xa9", "", "a\"b",
                                      "trailing\\", "C:\\Program Files\\gs\\", "\\\"", "%PATH%", "\t"};
#ifndef _WIN32
    words.push_back("caf\xe9 raw");   // arguments are bytes here; on Windows they are UTF-16 texts
#endif
    std::vector<std::string> line = {dir.WriteStandIn("print args", "args " + out)};
    line.insert(line.end(), words.begin(), words.end());
    ASSERT_EQ(0, RunProcess(line));
    EXPECT_EQ(words, NulSeparated(testutil::ReadFile(out)));
#ifndef _WIN32
    // The same through a shell, which takes its words from the system as they are.
    std::vector<std::string> shell = {"/bin/sh", "-c", "printf '%s\\0' \"$@\" > " + QuoteArgument(out), "sh"};
    shell.insert(shell.end(), words.begin(), words.end());
    ASSERT_EQ(0, RunProcess(shell));
    EXPECT_EQ(words, NulSeparated(testutil::ReadFile(out)));
#endif
}

// The full path a bare name starts from the search path, the first folder holding it winning.
TEST(Process, ProgramOnSearchPathGivesTheFullPathABareNameStarts)
{
    testutil::TempDir first, second, empty;
    const std::string program = second.WriteStandIn("finder", "");
    const std::string name = platform::ExtractFileName(program);
    const std::string earlier = first.WriteStandIn("finder", "");
#ifndef _WIN32
    const char separator = ':';
#else
    const char separator = ';';
#endif
    {
        const testutil::ScopedEnvironment path("PATH", empty.Path() + separator + second.Path());
        EXPECT_EQ(platform::FullPathName(program), platform::ProgramOnSearchPath(name));
        EXPECT_EQ("", platform::ProgramOnSearchPath(program)) << "a path is not looked up";
        EXPECT_EQ("", platform::ProgramOnSearchPath("no-such-program"));
    }
    const testutil::ScopedEnvironment path("PATH", first.Path() + separator + second.Path());
    EXPECT_EQ(platform::FullPathName(earlier), platform::ProgramOnSearchPath(name));
}

// A list of drives names each by its letter alone, in lower case, where drives have letters.
TEST(Drives, CaptionIsTheLetterAloneWhereDrivesHaveLetters)
{
#ifndef _WIN32
    for (const std::string root : {"/", "/home", "/media/usb stick"})
        EXPECT_EQ(root, DriveCaption(root));
#else
    EXPECT_EQ("c", DriveCaption("C:\\"));
    EXPECT_EQ("d", DriveCaption("d:"));
    EXPECT_EQ("z", DriveCaption("Z:/"));
    EXPECT_EQ("C:\\Temp\\drive", DriveCaption("C:\\Temp\\drive")) << "a folder keeps its path";
#endif
}

// A file reached by its short (8.3) name has one long name; elsewhere a path is its long name.
TEST(Files, LongPathNameGivesTheLongNameOfAShortOne)
{
    TempDir dir;
    const std::string figure = dir.Write("Figure with a long name.eps", "x");
    const std::string shortName = ShortPathName(figure);
    ASSERT_FALSE(shortName.empty());
    EXPECT_EQ(figure, LongPathName(shortName));
    EXPECT_EQ(figure, LongPathName(figure));
    EXPECT_EQ(dir / "missing~1.eps", LongPathName(dir / "missing~1.eps")) << "nothing to look up: as given";
#ifdef _WIN32
    EXPECT_NE(figure, shortName) << "the system made a short name";
#endif
}

TEST(Process, ExitCodesAndFailuresToStart)
{
    TempDir dir;
    EXPECT_EQ(3, RunProcess({dir.WriteStandIn("three", "exit 3")}));
    EXPECT_EQ(-1, RunProcess({dir / "no-such-program"}));
    EXPECT_EQ(-1, RunProcess({"vellora-no-such-program-anywhere", "-q"}));
    EXPECT_EQ(-1, RunProcess({}));
    // Input comes from the null device, so a program reading it ends at once.
    EXPECT_EQ(0, RunProcess({dir.WriteStandIn("reader", "echo-input")}));
#ifndef _WIN32
    EXPECT_EQ(3, RunProcess({"/bin/sh", "-c", "exit 3"}));
    EXPECT_EQ(0, RunProcess({"sh", "-c", "true"})) << "a bare name is looked up in the search path";
    const std::string notExecutable = dir.Write("script.sh", "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(-1, RunProcess({notExecutable}));
    const std::string out = dir / "read";
    EXPECT_EQ(0, RunProcess({"/bin/sh", "-c", "cat > " + QuoteArgument(out)}));
    EXPECT_EQ("", testutil::ReadFile(out));
    EXPECT_EQ(128 + 9, RunProcess({"/bin/sh", "-c", "kill -9 $$"}));
#else
    EXPECT_EQ(5, RunProcess({"cmd", "/c", "exit 5"})) << "a bare name is looked up in the search path";
    EXPECT_EQ(5, RunProcess({"cmd.exe", "/c", "exit 5"}));
    const std::string standIn = dir.WriteStandIn("named", "exit 4");
    EXPECT_EQ(4, RunProcess({ChangeFileExt(standIn, "")})) << ".exe is added to a path without an extension";
    EXPECT_EQ(-1, RunProcess({dir.Write("notes.txt", "no program")}));
    // The command interpreter would read a batch file's arguments by rules of its own.
    EXPECT_EQ(-1, RunProcess({dir.Write("script.cmd", "@exit 0\r\n")}));
    EXPECT_EQ(-1, RunProcess({dir.Write("script.BAT", "@exit 0\r\n"), "a&b"}));
    // A bare name is looked up in PATH alone, never in the current folder first.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    EXPECT_EQ(-1, RunProcess({"three", "-q"}));
    std::filesystem::current_path(saved);
#endif
}

// execve ends an argument at its first NUL (CreateProcess the whole command line): such a word,
// or a variable the child would see under another name or value, never starts the program.
TEST(Process, NothingStartsWithAWordTheSystemWouldCut)
{
    using namespace std::string_literals;
    TempDir dir;
    const std::string ran = dir / "ran";
    const std::string program = dir.WriteStandIn("toucher", "touch " + ran);
    const struct {
        const char* what;
        LaunchOptions options;
    } cases[] = {
        {"an argument", {{program, "-q", "-dDELAYSAFER\0x"s}, {}, {}}},
        {"the program word", {{program + "\0-dNOSAFER"s}, {}, {}}},
        {"a value set", {{program}, {{"TMPDIR", "/tmp\0/elsewhere"s}}, {}}},
        {"a name set", {{program}, {{"GS_OPTIONS\0x"s, "-dNOSAFER"}}, {}}},
        {"a name taken out", {{program}, {}, {"GS_OPTIONS\0x"s}}},
        {"a name with =", {{program}, {{"GS_OPTIONS=-dNOSAFER", "x"}}, {}}},
        {"an empty name", {{program}, {{"", "x"}}, {}}},
#ifdef _WIN32
        {"bytes that are no UTF-8", {{program, "caf\xe9"}, {}, {}}},
#endif
    };
    for (const auto& c : cases) {
        Process child;
        EXPECT_FALSE(child.Start(c.options)) << c.what;
        EXPECT_EQ(-1, child.Wait()) << c.what;
        EXPECT_FALSE(FileExists(ran)) << c.what;
    }
    // The same words without the cut start it.
    LaunchOptions plain{{program, "-q", "-dDELAYSAFERx"}, {{"TMPDIR", dir.Path()}}, {"GS_OPTIONS"}};
    Process child;
    ASSERT_TRUE(child.Start(plain));
    EXPECT_EQ(0, child.Wait());
    EXPECT_TRUE(FileExists(ran));
    EXPECT_EQ(-1, RunProcess({program, "-dDELAYSAFER\0x"s}));
}

TEST(Process, PassableArgumentsHoldNoNul)
{
    using namespace std::string_literals;
    EXPECT_TRUE(IsPassableArgument(""));
    EXPECT_TRUE(IsPassableArgument("-dSAFER \t\"'\\ \xc3\xa9 \x7f \x01"));
    EXPECT_FALSE(IsPassableArgument("\0"s));
    EXPECT_FALSE(IsPassableArgument("-dDELAYSAFER\0x"s));
    EXPECT_FALSE(IsPassableArgument("x\0"s));
#ifdef _WIN32
    EXPECT_FALSE(IsPassableArgument("caf\xe9"));
#else
    EXPECT_TRUE(IsPassableArgument("caf\xe9")) << "arguments are bytes here";
#endif
}

// The child sees the variables set for it, not those taken out.
TEST(Process, EnvironmentChangesReachTheChild)
{
    TempDir dir;
    testutil::ScopedEnvironment gone("VELLORA_TEST_GONE", "1");
    testutil::ScopedEnvironment kept("VELLORA_TEST_KEPT", "kept");
    Process child;
    LaunchOptions options;
    options.arguments = {dir.WriteStandIn("env", "env VELLORA_TEST_SET " + (dir / "set") + "\nenv VELLORA_TEST_GONE " +
                                                     (dir / "gone") + "\nenv VELLORA_TEST_KEPT " + (dir / "kept"))};
    options.setEnvironment = {{"VELLORA_TEST_SET", "a b \xc3\xa9"}};
#ifndef _WIN32
    options.unsetEnvironment = {"VELLORA_TEST_GONE"};
#else
    options.unsetEnvironment = {"Vellora_Test_Gone"};   // names ignore case here
#endif
    ASSERT_TRUE(child.Start(options));
    EXPECT_EQ(0, child.Wait());
    EXPECT_EQ("unset\n", testutil::ReadFile(dir / "gone"));
    EXPECT_EQ("kept\n", testutil::ReadFile(dir / "kept"));
    EXPECT_EQ("a b \xc3\xa9\n", testutil::ReadFile(dir / "set"));
}

#ifndef _WIN32
// The child sees the variables set for it, not those taken out, and none of this program's
// files, even one opened without close-on-exec.
TEST(Process, EnvironmentAndNoInheritedFiles)
{
    TempDir dir;
    setenv("VELLORA_TEST_GONE", "1", 1);
    const int leaked = open(dir.Write("open", "x").c_str(), O_RDONLY);   // no O_CLOEXEC on purpose
    ASSERT_GE(leaked, 3);
    Process child;
    LaunchOptions options;
    options.arguments = {"/bin/sh", "-c",
                         "echo \"$VELLORA_TEST_SET|${VELLORA_TEST_GONE-unset}\" > " + QuoteArgument(dir / "env") +
                             "; [ -e /proc/$$/fd/" + std::to_string(leaked) + " ] && echo leaked > " +
                             QuoteArgument(dir / "fds") + " || echo closed > " + QuoteArgument(dir / "fds")};
    options.setEnvironment = {{"VELLORA_TEST_SET", "a b"}};
    options.unsetEnvironment = {"VELLORA_TEST_GONE"};
    ASSERT_TRUE(child.Start(options));
    EXPECT_EQ(0, child.Wait());
    close(leaked);
    unsetenv("VELLORA_TEST_GONE");
    EXPECT_EQ("a b|unset\n", testutil::ReadFile(dir / "env"));
    EXPECT_EQ("closed\n", testutil::ReadFile(dir / "fds"));
}
#endif

// A child that does not end is ended: asked first where the system can ask, killed when it does
// not listen.
TEST(Process, StopEndsAChildThatWouldRunForever)
{
    TempDir dir;
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int exitCode;
    } cases[] = {
#ifndef _WIN32
        {"ends when asked", {"/bin/sh", "-c", "exec sleep 600"}, 128 + 15},
        {"ignores the request", {"/bin/sh", "-c", "trap '' TERM; while :; do sleep 0.05; done"}, 128 + 9},
        {"the stand-in", {dir.WriteStandIn("endless", "sleep 600")}, 128 + 15},
#else
        {"the stand-in", {dir.WriteStandIn("endless", "sleep 600")}, kEndedCode},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Process child;
        LaunchOptions options;
        options.arguments = c.arguments;
        ASSERT_TRUE(child.Start(options));
        int asked = 0;
        EXPECT_EQ(c.exitCode, child.Wait([&] { return ++asked > 3; }));
        EXPECT_FALSE(child.Running());
    }
    Process late;
    LaunchOptions options;
    options.arguments = {dir.WriteStandIn("late", "sleep 600")};
    ASSERT_TRUE(late.Start(options));
#ifndef _WIN32
    EXPECT_EQ(128 + 15, late.Wait({}, 50)) << "a time limit ends it too";
#else
    EXPECT_EQ(kEndedCode, late.Wait({}, 50)) << "a time limit ends it too";
#endif
}

// The processors the program may use are those it was started on (taskset, start /affinity), not
// all the machine has.
TEST(Process, TheProcessorCountFollowsTheProcessorsThisProgramMayRunOn)
{
    const int all = ProcessorCount();
    ASSERT_GE(all, 1);
    if (all < 2)
        GTEST_SKIP() << "one processor: nothing to leave out";
    ASSERT_TRUE(testutil::KeepToProcessors(all - 1));
    const int kept = ProcessorCount();
    ASSERT_TRUE(testutil::KeepToProcessors(1));
    const int one = ProcessorCount();
    testutil::RestoreProcessors();
    EXPECT_EQ(all - 1, kept);
    EXPECT_EQ(1, one);
    EXPECT_EQ(all, ProcessorCount());
}

// A started program ends when the program that started it dies, however it dies.
TEST(Process, AChildEndsWhenItsStarterDies)
{
    TempDir dir;
    const std::string child = dir.WriteStandIn("child", "pid " + (dir / "child.pid") + "\nsleep 600");
    const std::string starter = dir.WriteStandIn("starter", "pid " + (dir / "starter.pid") + "\nrun " + child);
    Process process;
    LaunchOptions options;
    options.arguments = {starter};
    ASSERT_TRUE(process.Start(options));
    auto waitUntil = [](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i)   // at most 10 s: a broken test must not hang
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    ASSERT_TRUE(waitUntil([&] { return !testutil::ReadFile(dir / "child.pid").empty(); }));
    const int starterPid = std::stoi(testutil::ReadFile(dir / "starter.pid"));
    const int childPid = std::stoi(testutil::ReadFile(dir / "child.pid"));
    EXPECT_TRUE(testutil::ProcessAlive(childPid));
    testutil::KillProcess(starterPid);
    process.Wait();
    EXPECT_TRUE(waitUntil([&] { return !testutil::ProcessAlive(childPid); })) << "the child outlived its starter";
}

// Lines go in on standard input and come back on standard output.
TEST(Process, PipesCarryLinesBothWays)
{
    TempDir dir;
    Process child;
    LaunchOptions options;
    options.arguments = {dir.WriteStandIn("echo", "echo-input")};
    options.pipeInput = options.pipeOutput = true;
    ASSERT_TRUE(child.Start(options));
    std::string line;
    EXPECT_EQ(Process::ReadStatus::TimedOut, child.ReadLine(line, 50)) << "nothing sent yet";
    ASSERT_TRUE(child.WriteInput("one\ntwo\n"));
    bool whole = false;
    EXPECT_EQ(Process::ReadStatus::Line, child.ReadLine(line, 5000, &whole));
    EXPECT_EQ("got one", line);
    EXPECT_TRUE(whole);
    EXPECT_EQ(Process::ReadStatus::Line, child.ReadLine(line, 5000));
    EXPECT_EQ("got two", line);
    child.CloseInput();
    EXPECT_EQ(Process::ReadStatus::Line, child.ReadLine(line, 5000, &whole));
    EXPECT_EQ("tail", line) << "a last line without its line break";
    EXPECT_FALSE(whole) << "and it says so";
    EXPECT_EQ(Process::ReadStatus::Closed, child.ReadLine(line, 5000));
    EXPECT_EQ(0, child.Wait());
    EXPECT_FALSE(child.WriteInput("late\n")) << "a child that has gone takes no input, and this program lives on";
#ifndef _WIN32
    // The same with a shell at the other end.
    Process shell;
    options.arguments = {"/bin/sh", "-c", "while read -r line; do echo \"got $line\"; done; printf tail"};
    ASSERT_TRUE(shell.Start(options));
    ASSERT_TRUE(shell.WriteInput("one\n"));
    EXPECT_EQ(Process::ReadStatus::Line, shell.ReadLine(line, 5000));
    EXPECT_EQ("got one", line);
    shell.CloseInput();
    EXPECT_EQ(Process::ReadStatus::Line, shell.ReadLine(line, 5000));
    EXPECT_EQ("tail", line);
    EXPECT_EQ(0, shell.Wait());
#endif
}

// A file of this program's given as the child's input is read by the child as it stands.
TEST(Process, AFileGivenAsInputIsTheChildsInput)
{
    TempDir dir;
    File input = OpenRegularFile(dir.Write("input.txt", "one\ntwo\n"));
    ASSERT_TRUE(input.IsOpen());
    Process child;
    LaunchOptions options;
    options.arguments = {dir.WriteStandIn("echo", "echo-input")};
    options.pipeOutput = true;
    options.inputFile = input.Handle();
    ASSERT_TRUE(child.Start(options));
    std::string line, lines;
    while (child.ReadLine(line, 10000) == Process::ReadStatus::Line)
        lines += line + "\n";
    EXPECT_EQ("got one\ngot two\ntail\n", lines);
    EXPECT_EQ(0, child.Wait());
}

// A child that writes without a line break is read in pieces of bounded length, also when the
// break comes in the same read as the bytes beyond the limit (the short line first shifts the
// long one against the reads).
TEST(Process, AnEndlessLineComesInPiecesOfBoundedLength)
{
    TempDir dir;
    for (const size_t length : {size_t{200000}, Process::kMaxLineLength + 1, Process::kMaxLineLength + 3000}) {
        SCOPED_TRACE(length);
        Process child;
        LaunchOptions options;
        options.arguments = {
            dir.WriteStandIn("long line", "print ready\nprint-x " + std::to_string(length) + "\nprint after\n")};
        options.pipeOutput = true;
        ASSERT_TRUE(child.Start(options));
        std::string line;
        ASSERT_EQ(Process::ReadStatus::Line, child.ReadLine(line, 5000));
        EXPECT_EQ("ready", line);
        size_t total = 0, wholes = 0;
        bool whole = false;
        while (child.ReadLine(line, 5000, &whole) == Process::ReadStatus::Line && line != "after") {
            EXPECT_LE(line.size(), Process::kMaxLineLength);
            total += line.size();
            wholes += whole ? 1 : 0;
        }
        EXPECT_EQ(length, total);
        EXPECT_EQ(1u, wholes) << "only the piece that ends with the line break is a whole line";
        EXPECT_EQ("after", line);
        EXPECT_EQ(0, child.Wait());
    }
}

// ---- Files held open ------------------------------------------------------------------------

// Only a regular file is opened for reading; anything else is refused at once, never waited on.
TEST(OpenFiles, OnlyRegularFilesAreOpenedForReading)
{
    TempDir dir;
    const std::string plain = dir.Write("plain.eps", "abc");
    struct Case {
        std::string path;
        bool opens;
    };
    std::vector<Case> cases = {{plain, true}, {dir.Path(), false}, {dir / "missing.eps", false}, {"", false}};
#ifndef _WIN32
    ASSERT_EQ(0, mkfifo((dir / "pipe.eps").c_str(), 0644));
    ASSERT_EQ(0, symlink((dir / "pipe.eps").c_str(), (dir / "to-pipe.eps").c_str()));
    ASSERT_EQ(0, symlink(plain.c_str(), (dir / "to-plain.eps").c_str()));
    cases.insert(cases.end(), {{dir / "to-plain.eps", true}, {dir / "pipe.eps", false}, {dir / "to-pipe.eps", false},
                               {"/dev/null", false}});
#else
    // The devices every folder seems to hold, and the device namespace.
    cases.insert(cases.end(), {{"NUL", false}, {dir / "con", false}, {dir / "nul.eps", false}, {"\\\\.\\NUL", false},
                               {"\\\\.\\pipe\\vellora-none", false}, {dir / "PLAIN.EPS", true}});
#endif
    for (const auto& c : cases) {
        File file = OpenRegularFile(c.path);
        EXPECT_EQ(c.opens, file.IsOpen()) << c.path;
    }
    File file = OpenRegularFile(plain);
    char bytes[8] = {};
    EXPECT_EQ(3, file.Read(bytes, sizeof bytes));
    EXPECT_EQ(std::string("abc"), bytes);
    // A whole span: all of it, fewer bytes only where the file ends, nothing from a closed file.
    ASSERT_TRUE(file.Seek(1));
    char span[8] = {};
    EXPECT_EQ(1, file.ReadFull(span, 1));
    EXPECT_EQ(1, file.ReadFull(span + 1, sizeof span - 2)) << "the file ends";
    EXPECT_EQ(std::string("bc"), span);
    EXPECT_EQ(0, file.ReadFull(span, sizeof span));
    EXPECT_EQ(-1, File().ReadFull(span, sizeof span));
    EXPECT_EQ(3, file.Size());
    EXPECT_TRUE(file.Identity() == IdentityOf(plain));
    EXPECT_TRUE(file.Identity() == IdentityOfEntry(plain));
#ifndef _WIN32
    File linked = OpenRegularFile(dir / "to-plain.eps");
    EXPECT_TRUE(linked.Identity() == IdentityOf(plain));
    EXPECT_FALSE(linked.Identity() == IdentityOfEntry(dir / "to-plain.eps")) << "the link itself is another entry";
#else
    EXPECT_TRUE(IdentityOf(plain) == IdentityOf(dir / "Plain.Eps")) << "one file, whatever the letter case";
#endif
}

// A new file is never one that stood under the name, nor reached through a link; a file is
// deleted only while the name still leads to that very file.
TEST(OpenFiles, NewFilesAndDeletionByIdentity)
{
    TempDir dir;
    const std::string victim = dir.Write("victim", "keep");
    std::vector<std::string> taken = {"victim"};
#ifndef _WIN32
    ASSERT_EQ(0, symlink(victim.c_str(), (dir / "link").c_str()));
    ASSERT_EQ(0, symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()));
    taken.insert(taken.end(), {"link", "dangling"});
#else
    taken.insert(taken.end(), {"VICTIM", "nul"});
#endif
    for (const std::string& name : taken)
        EXPECT_FALSE(CreateNewFile(dir / name).IsOpen()) << name;
    EXPECT_FALSE(PathExists(dir / "nowhere")) << "a dangling link is not followed";
    EXPECT_EQ("keep", testutil::ReadFile(victim));

    File made = CreateNewFile(dir / "made");
    ASSERT_TRUE(made.IsOpen());
    ASSERT_TRUE(made.Write("new", 3));
    EXPECT_TRUE(made.Flush());
    const FileIdentity mine = made.Identity();
    made.Close();
    EXPECT_FALSE(DeleteFileIfSame(victim, mine)) << "another file under another name";
#ifndef _WIN32
    EXPECT_FALSE(DeleteFileIfSame(dir / "link", IdentityOf(victim))) << "a link is never followed";
#endif
    std::filesystem::rename(FsPath(victim), FsPath(dir / "made"));
    EXPECT_FALSE(DeleteFileIfSame(dir / "made", mine)) << "someone else's file now holds the name";
    EXPECT_EQ("keep", testutil::ReadFile(dir / "made"));
    EXPECT_TRUE(DeleteFileIfSame(dir / "made", IdentityOf(dir / "made")));
    EXPECT_FALSE(PathExists(dir / "made"));
    // A read-only file of the program's own goes too.
    const std::string locked = dir.Write("locked", "x");
    ASSERT_TRUE(SetFileAttributes(locked, faReadOnly));
    EXPECT_TRUE(DeleteFileIfSame(locked, IdentityOf(locked)));
    EXPECT_FALSE(PathExists(locked));

    struct Kind {
        std::string path;
        EntryKind kind;
    };
    std::vector<Kind> kinds = {{dir.Path(), EntryKind::Directory}, {dir / "gone", EntryKind::None},
                               {dir.Write("file", "x"), EntryKind::RegularFile}};
#ifndef _WIN32
    kinds.insert(kinds.end(), {{dir / "link", EntryKind::Link}, {"/dev/null", EntryKind::Other}});
#else
    kinds.insert(kinds.end(), {{"NUL", EntryKind::Other}, {dir / "con", EntryKind::Other}});
#endif
    for (const auto& k : kinds)
        EXPECT_EQ(static_cast<int>(k.kind), static_cast<int>(KindOf(k.path))) << k.path;
}

// An unnamed file gets its name only when linked in, and only a free name.
TEST(OpenFiles, UnnamedFileIsLinkedInUnderAFreeName)
{
    TempDir dir;
    File file = CreateUnnamedFile(dir.Path());
#ifdef _WIN32
    EXPECT_FALSE(file.IsOpen()) << "no file system here has them: a PDF is written under a hidden name";
    EXPECT_FALSE(LinkNewFile(file, dir / "fig.pdf"));
    EXPECT_FALSE(PathExists(dir / "fig.pdf"));
    return;
#endif
    if (!file.IsOpen())
        GTEST_SKIP() << "this file system has no unnamed files";
    ASSERT_TRUE(file.Write("pdf", 3));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "nothing has a name yet";
    dir.Write("taken", "old");
    EXPECT_FALSE(LinkNewFile(file, dir / "taken"));
    EXPECT_EQ("old", testutil::ReadFile(dir / "taken"));
    EXPECT_TRUE(LinkNewFile(file, dir / "fig.pdf"));
    EXPECT_EQ("pdf", testutil::ReadFile(dir / "fig.pdf"));
    File copy = CreateNewFile(dir / "copy");
    EXPECT_TRUE(CopyFileContents(file, copy));
    EXPECT_EQ("pdf", testutil::ReadFile(dir / "copy"));
}

// ---- Private working folders ----------------------------------------------------------------

#ifndef _WIN32
const char* const kTempVariable = "TMPDIR";
#else
const char* const kTempVariable = "TMP";   // the first the system looks at
#endif

// Where the lock of the work folder at folder lies: in it on POSIX, where a killed program's lock
// stays with its folder; beside it on Windows, made before the folder and removed after it.
std::string LockOf(const std::string& folder)
{
#ifndef _WIN32
    return folder + "/lock";
#else
    return folder + ".lock";
#endif
}

TEST(WorkFolders, PrivateLockedAndGoneAfterwards)
{
    TempDir tmp;
    const testutil::ScopedEnvironment env(kTempVariable, tmp.Path());
    EXPECT_EQ(tmp.Path(), TempDirectory());
    std::string path;
    {
        WorkFolder folder("vellora-");
        ASSERT_TRUE(folder.IsOpen());
        path = folder.Path();
        EXPECT_EQ(tmp / "vellora-", path.substr(0, tmp.Path().size() + 9));
        EXPECT_EQ(tmp.Path().size() + 9 + 12 + 5, path.size());
        EXPECT_EQ(std::string(1, PathDelim) + "work", path.substr(path.size() - 5));
#ifndef _WIN32
        for (const std::string& level : {path, ExtractFileDir(path)}) {
            struct stat st;
            ASSERT_EQ(0, stat(level.c_str(), &st));
            EXPECT_EQ(0700u, st.st_mode & 0777u) << level;
        }
#else
        EXPECT_TRUE(OpenRefused(LockOf(ExtractFileDir(path)))) << "the lock is held without sharing";
#endif
        testutil::WriteFile(path + PathDelim + "work.pdf", "x");
        RemoveAbandonedWorkFolders("vellora-");
        EXPECT_TRUE(DirectoryExists(path)) << "a held folder is never taken for a left-over";
    }
    EXPECT_FALSE(PathExists(ExtractFileDir(path)));
    EXPECT_FALSE(PathExists(LockOf(ExtractFileDir(path))));
    EXPECT_EQ("", testutil::ListNames(tmp.Path()));
}

// Between two programs' work the folder is cleared of everything but what is named. The lock is
// not in it: a program that cleared the folder itself cannot make it look abandoned.
TEST(WorkFolders, RemoveAllButKeepsTheNamedEntriesAndTheLockIsOutOfReach)
{
    TempDir tmp;
    const testutil::ScopedEnvironment env(kTempVariable, tmp.Path());
    const WorkFolder folder("vellora-");
    ASSERT_TRUE(folder.IsOpen());
    const std::string victim = tmp.Write("victim", "kept");
    const std::string in = folder.Path() + PathDelim;
    for (const char* name : {"keep.pdf", "stray.pdf", ".hidden", "keep.eps"})
        testutil::WriteFile(in + name, name);
    std::filesystem::create_directory(in + "sub");
    testutil::WriteFile(in + "sub" + PathDelim + "inner", "x");
#ifndef _WIN32
    ASSERT_EQ(0, symlink(tmp.Path().c_str(), (in + "link").c_str()));
#endif
    folder.RemoveAllBut({"keep.pdf", "keep.eps", "absent"});
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.Path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ((std::set<std::string>{"keep.eps", "keep.pdf"}), names);
    EXPECT_EQ("kept", testutil::ReadFile(victim)) << "a link is removed, never followed";
    folder.RemoveAllBut({});
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    RemoveAbandonedWorkFolders("vellora-");
    EXPECT_TRUE(DirectoryExists(folder.Path())) << "the folder is still held by its lock";
}

// A program really killed while it holds its folder: the folder stays while the program runs,
// whatever clean-up another start makes, and the next clean-up after its death removes it and its
// lock, with what was in it.
TEST(WorkFolders, AKilledProgramsFolderGoesWithTheNextCleanUpAndNoSooner)
{
    TempDir dir, tmp;
    const testutil::ScopedEnvironment env(kTempVariable, tmp.Path());
    const std::string noted = dir / "folder";
    Process holder;
    LaunchOptions options;
    options.arguments = {dir.WriteStandIn("holder", "pid " + (dir / "pid") + "\nwork-folder vellora- " + noted + "\nsleep 600")};
    ASSERT_TRUE(holder.Start(options));
    for (int i = 0; i < 1000 && testutil::ReadFile(noted).find('\n') == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string inner = testutil::ReadFile(noted);
    ASSERT_FALSE(inner.empty()) << "the holder made its folder";
    inner.pop_back();
    const std::string folder = ExtractFileDir(inner);
    RemoveAbandonedWorkFolders("vellora-");
    EXPECT_TRUE(FileExists(inner + PathDelim + "fig.eps")) << "a running program's folder stays";

    testutil::KillProcess(std::stoi(testutil::ReadFile(dir / "pid")));
    holder.Wait();
    EXPECT_TRUE(DirectoryExists(folder)) << "a killed program removes nothing";
    RemoveAbandonedWorkFolders("vellora-");
    EXPECT_FALSE(PathExists(folder));
    EXPECT_FALSE(PathExists(LockOf(folder)));
    EXPECT_EQ("", testutil::ListNames(tmp.Path()));
}

// What a killed program left is removed; anything that is not plainly such a folder of this
// user's, or is still held, stays.
TEST(WorkFolders, OnlyAbandonedFoldersOfThisUserAreRemoved)
{
    TempDir tmp;
    const testutil::ScopedEnvironment env(kTempVariable, tmp.Path());
    auto leftOver = [&](const std::string& name, unsigned mode) {
        const std::string path = tmp.MakeDir(name);
        std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode));
        testutil::WriteFile(LockOf(path), "");
        testutil::WriteFile(path + PathDelim + "vellora.tmp-of-eps", "x");
        return path;
    };
    const std::string abandoned = leftOver("vellora-abcdefghij12", 0700);
    const std::string odd = leftOver("vellora-abc", 0700);
    const std::string unlocked = tmp.MakeDir("vellora-abcdefghij15");
    testutil::WriteFile(unlocked + PathDelim + "fig.eps", "x");
    std::vector<std::string> kept = {odd};
    std::vector<std::string> removed = {abandoned, LockOf(abandoned)};
#ifndef _WIN32
    kept.push_back(unlocked);   // never made so: its lock is made before it shows under its name
#else
    // A lock is made before its folder and removed after it: a folder without one is nobody's,
    // and a lock without its folder is a killed program's too.
    removed.push_back(unlocked);
    const std::string lockAlone = tmp.Write("vellora-abcdefghij17.lock", "");
    removed.push_back(lockAlone);
    kept.push_back(tmp.Write("vellora-abc.lock", ""));
#endif
#ifndef _WIN32
    const std::string open = leftOver("vellora-abcdefghij13", 0755);
    const std::string other = leftOver("vellora-abcdefghij14", 0700);
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(0, chown(other.c_str(), 65534, 65534));
    }
    chmod(unlocked.c_str(), 0700);
    const std::string target = leftOver("elsewhere", 0700);
    ASSERT_EQ(0, symlink(target.c_str(), (tmp / "vellora-abcdefghij16").c_str()));
    kept.insert(kept.end(), {open, target + "/vellora.tmp-of-eps"});
#endif
    const WorkFolder held("vellora-");
    kept.push_back(held.Path());
    kept.push_back(LockOf(ExtractFileDir(held.Path())));
    RemoveAbandonedWorkFolders("vellora-");
    for (const std::string& path : removed)
        EXPECT_FALSE(PathExists(path)) << path;
    for (const std::string& path : kept)
        EXPECT_TRUE(PathExists(path)) << path;
#ifndef _WIN32
    EXPECT_EQ(asRoot, PathExists(other)) << "another user's folder is not this program's to remove";
#endif
}

TEST(WorkFolders, TemporaryFolderNamesGhostscriptCanTake)
{
    TempDir plain;
    const std::string odd = plain.MakeDir("caf\xc3\xa9 folder");
#ifndef _WIN32
    const std::string fallback = "/tmp";
    const std::string oddTaken = fallback;
    const std::string latin1 = plain.MakeDir("caf\xe9 folder");
#else
    // The short form of an odd name is plain; where nothing is, the system's own temporary folder.
    const std::string fallback = std::string(std::getenv("SystemRoot")) + "\\Temp";
    const std::string oddTaken = ShortPathName(odd);
    const std::string latin1 = odd;
#endif
    std::vector<std::pair<std::string, std::string>> cases = {
        {plain.Path(), plain.Path()}, {plain.Path() + PathDelim, plain.Path()}, {odd, oddTaken}, {latin1, oddTaken},
        {plain / "missing", fallback}, {"relative", fallback},
    };
#ifndef _WIN32
    cases.push_back({"", fallback});   // on Windows an empty value removes the variable
#endif
    for (const auto& [value, expected] : cases) {
        const testutil::ScopedEnvironment env(kTempVariable, value);
        const std::string temp = TempDirectory();
        EXPECT_EQ(expected, temp) << value;
        EXPECT_EQ(std::string::npos, temp.find_first_of(" '\"")) << temp;
        for (unsigned char c : temp)
            EXPECT_LT(c, 0x80) << temp;
    }
}

#ifndef _WIN32   // owners, mode bits and links: another user is nobody, which needs root
// A configuration is this user's own only when no other user could have planted or could swap
// anything on the way to it.
TEST(SavedFiles, UnderOwnControlOnlyWhereNoOtherUserHoldsAPartOfTheWay)
{
    TempDir dir;
    const struct passwd* nobody = getpwnam("nobody");
    auto giveAway = [&](const std::string& path) {
        return nobody && lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
    };
    if (getuid() != 0 || !giveAway(dir.Write("probe", "")))
        GTEST_SKIP() << "giving files to another user needs root";
    auto folder = [&](const std::string& name, mode_t mode) {
        const std::string path = dir.MakeDir(name);
        EXPECT_EQ(0, chmod(path.c_str(), mode));
        return path;
    };
    const std::string own = folder("own", 0700);
    dir.Write("own/vellora.config", "");
    const std::string his = folder("his", 0755);
    giveAway(dir.Write("his/vellora.config", ""));
    giveAway(his);
    const std::string sticky = folder("sticky", 01777), open = folder("open", 0777);
    const std::string ownInSticky = folder("sticky/vellora", 0700);
    folder("open/vellora", 0700);
    std::filesystem::create_symlink(his, sticky + "/planted");
    giveAway(sticky + "/planted");
    std::filesystem::create_symlink(own, sticky + "/mine");
    std::filesystem::create_symlink(own, dir / "own-link");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    std::filesystem::create_symlink(his, dir / "to-his");
    giveAway(dir.Write("own/his.config", ""));

    const struct {
        std::string path;
        bool own;
    } cases[] = {
        {own + "/vellora.config", true},
        {own + "/missing.config", true},
        {own + "/missing/vellora.config", true},
        {dir / "own/../own/vellora.config", true},
        {ownInSticky + "/vellora.config", true},                  // the sticky bit keeps the folder mine
        {dir / "own-link/vellora.config", true},                  // my link to my folder
        {dir / "own/his.config", false},                          // his file in my folder
        {his + "/vellora.config", false},                         // a folder of his
        {sticky + "/planted/vellora.config", false},              // his link in a shared folder
        {sticky + "/mine/vellora.config", false},                 // a link anyone could have put there
        {open + "/vellora/vellora.config", false},                // a shared folder without the sticky bit
        {dir / "to-his/vellora.config", false},                   // my link to his folder
        {dir / "dangling/vellora.config", false},                 // a link into nothing
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.own, UnderOwnControl(c.path)) << c.path;
}
#endif
