// The platform layer on real files: attributes, listings, names, files, drives, processes.
#include "platform/Platform.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <set>

using namespace platform;
using testutil::TempDir;

namespace {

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

std::vector<std::string> List(const std::string& pattern, uint32_t wanted, bool directoriesOnly = false)
{
    std::vector<std::string> names;
    FileFind find(pattern, wanted, directoriesOnly);
    while (const FindEntry* e = find.Next())
        names.push_back(e->Name());
    return names;
}

}  // namespace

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
        EXPECT_EQ(bits, GetFileAttributes(path));
        EXPECT_TRUE(SetFileAttributes(path, original));
        EXPECT_EQ(original, GetFileAttributes(path));
        EXPECT_FALSE(HasDosAttrib(path)) << "the plain mapping needs no stored value";
    }
    // Normal alone clears every bit, archive included.
    EXPECT_TRUE(SetFileAttributes(path, faNormal));
    EXPECT_EQ(faNormal, GetFileAttributes(path));
    // Clearing read-only gives the owner write access back.
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    EXPECT_TRUE(SetFileAttributes(path, faArchive));
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_TRUE(st.st_mode & S_IWUSR);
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
    SetDosAttrib(dir / "z.eps", "0x24");
    ASSERT_EQ(0, symlink((dir / "folder.eps").c_str(), (dir / "link.eps").c_str()));
    ASSERT_EQ(0, symlink((dir / "b.eps").c_str(), (dir / "filelink.eps").c_str()));

    auto inOrder = [&](std::set<std::string> names) {
        std::vector<std::string> expected;
        for (const auto& n : ReaddirOrder(dir.Path()))
            if (names.count(n))
                expected.push_back(n);
        return expected;
    };
    EXPECT_EQ(inOrder({"b.eps", "A.EPS", ".hidden.eps", "z.eps", "folder.eps", "link.eps", "filelink.eps"}),
              List(dir / "*.eps", faAnyFile));
    EXPECT_EQ(inOrder({"b.eps", "A.EPS", "filelink.eps"}), List(dir / "*.eps", faReadOnly | faArchive));
    EXPECT_EQ(inOrder({"b.eps", "A.EPS", "z.eps", "filelink.eps"}), List(dir / "*.eps", faSysFile));
    EXPECT_EQ(inOrder({"folder.eps", "link.eps", ".hiddendir"}), List(dir / "*.*", faHidden | faDirectory, true));

    FileFind find(dir / "*", faAnyFile);
    while (const FindEntry* e = find.Next()) {
        SCOPED_TRACE(e->Name());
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
        }
    }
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
    EXPECT_EQ("/x/", IncludeTrailingPathDelimiter("/x"));
}

TEST(Files, FullPathsAreAbsoluteAgainstTheCurrentDirectory)
{
    TempDir dir;
    const std::string saved = CurrentDirectory();
    ASSERT_EQ(0, chdir(dir.Path().c_str()));
    const std::string here = CurrentDirectory();
    EXPECT_EQ(here + "/a.eps", FullPathName("a.eps"));
    EXPECT_EQ(here + "/a.eps", FullPathName("./sub/../a.eps"));
    EXPECT_EQ("/x/y", FullPathName("/x/./z/../y"));
    EXPECT_EQ("/", FullPathName("/../.."));
    EXPECT_EQ("/x/", FullPathName("/x/"));
    dir.Write("rel.eps", "123");
    EXPECT_EQ(3, FileSize("rel.eps"));
    ASSERT_EQ(0, chdir(saved.c_str()));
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
    EXPECT_EQ(a, ShortPathName(a));
    EXPECT_EQ("", ShortPathName(dir / "missing"));

    EXPECT_TRUE(CreateFileExclusive(dir / "reserved"));
    EXPECT_FALSE(CreateFileExclusive(dir / "reserved")) << "a name already held is refused";
    EXPECT_FALSE(CreateFileExclusive(a));
    EXPECT_EQ("abc", testutil::ReadFile(a)) << "refusing leaves the holder untouched";
    EXPECT_EQ(0, FileSize(dir / "reserved"));

    const std::string b = dir.Write("b.pdf", "old");
    ASSERT_EQ(0, chmod(b.c_str(), 0444));
    EXPECT_TRUE(RenameReplacing(a, b));
    EXPECT_EQ("abc", testutil::ReadFile(b));
    EXPECT_FALSE(FileExists(a));
    EXPECT_FALSE(RenameReplacing(a, b)) << "nothing to rename";
    EXPECT_EQ("abc", testutil::ReadFile(b));

    EXPECT_TRUE(DeleteFile(b));
    EXPECT_FALSE(DeleteFile(b));
    EXPECT_FALSE(DeleteFile(dir.Path())) << "folders are not deleted as files";
}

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

TEST(Drives, PseudoFileSystemsAreToldByTheirMountsAlone)
{
    TempDir dir;
    const std::string proc = dir.MakeDir("proc");
    EXPECT_FALSE(IsPseudoFileSystem(proc));
    EXPECT_FALSE(IsPseudoFileSystem(dir / "missing"));
    EXPECT_FALSE(IsPseudoFileSystem("/"));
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

TEST(CommandLine, QuotingIsTheExactInverseOfSplitting)
{
    const std::string nasty[] = {
        "plain.eps", "plot 1.eps", "it's.eps", "say \"hi\".eps", "$HOME.eps", "`id`.eps",
        "back\\slash.eps", "-leading-dash.eps", "100%.eps", "tab\there.eps", "new\nline.eps",
        "\xc3\xa9t\xc3\xa9.eps", "\xff\xfe raw bytes", "", " ", "'", "\"", "\\", "*?[]{}();&|<>#~!",
        "-sOutputFile=/tmp/with space/%d.pdf",
    };
    for (const std::string& word : nasty) {
        const std::string quoted = QuoteArgument(word);
        EXPECT_EQ(std::vector<std::string>{word}, SplitCommandLine(quoted)) << quoted;
        EXPECT_EQ(std::vector<std::string>({word, word}), SplitCommandLine(quoted + " " + quoted));
    }
    EXPECT_EQ("plain.eps", QuoteArgument("plain.eps")) << "plain words stay readable";
    EXPECT_EQ("/usr/bin/gs", QuoteArgument("/usr/bin/gs"));
}

TEST(Process, StartedProgramReceivesEveryWordUnchanged)
{
    TempDir dir;
    const std::string out = dir / "args";
    const std::vector<std::string> words = {"plot 1.eps", "it's", "$PATH", "\\", "-x", "\xc3\xa9", "", "a\"b",
                                            "caf\xe9 raw"};
    std::vector<std::string> line = {"/bin/sh", "-c", "printf '%s\\0' \"$@\" > " + QuoteArgument(out), "sh"};
    line.insert(line.end(), words.begin(), words.end());
    ASSERT_EQ(0, RunProcess(line));
    const std::string got = testutil::ReadFile(out);
    std::vector<std::string> received;
    size_t start = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] == '\0') {
            received.push_back(got.substr(start, i - start));
            start = i + 1;
        }
    }
    EXPECT_EQ(words, received);
}

TEST(Process, ExitCodesAndFailuresToStart)
{
    TempDir dir;
    EXPECT_EQ(3, RunProcess({"/bin/sh", "-c", "exit 3"}));
    EXPECT_EQ(0, RunProcess({"sh", "-c", "true"})) << "a bare name is looked up in the search path";
    EXPECT_EQ(-1, RunProcess({dir / "no-such-program"}));
    EXPECT_EQ(-1, RunProcess({"vellora-no-such-program-anywhere", "-q"}));
    EXPECT_EQ(-1, RunProcess({}));
    const std::string notExecutable = dir.Write("script.sh", "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(-1, RunProcess({notExecutable}));
    // Input comes from the null device, so a program reading it ends at once.
    const std::string out = dir / "read";
    EXPECT_EQ(0, RunProcess({"/bin/sh", "-c", "cat > " + QuoteArgument(out)}));
    EXPECT_EQ("", testutil::ReadFile(out));
    EXPECT_EQ(128 + 9, RunProcess({"/bin/sh", "-c", "kill -9 $$"}));
}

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

// A child that does not end is ended: asked first, killed when it does not listen.
TEST(Process, StopEndsAChildThatWouldRunForever)
{
    const struct {
        const char* what;
        const char* script;
        int exitCode;
    } cases[] = {
        {"ends when asked", "exec sleep 600", 128 + 15},
        {"ignores the request", "trap '' TERM; while :; do sleep 0.05; done", 128 + 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Process child;
        LaunchOptions options;
        options.arguments = {"/bin/sh", "-c", c.script};
        ASSERT_TRUE(child.Start(options));
        int asked = 0;
        EXPECT_EQ(c.exitCode, child.Wait([&] { return ++asked > 3; }));
        EXPECT_FALSE(child.Running());
    }
    Process late;
    LaunchOptions options;
    options.arguments = {"/bin/sh", "-c", "exec sleep 600"};
    ASSERT_TRUE(late.Start(options));
    EXPECT_EQ(128 + 15, late.Wait({}, 50)) << "a time limit ends it too";
}

// Lines go in on standard input and come back on standard output.
TEST(Process, PipesCarryLinesBothWays)
{
    Process child;
    LaunchOptions options;
    options.arguments = {"/bin/sh", "-c", "while read -r line; do echo \"got $line\"; done; printf tail"};
    options.pipeInput = options.pipeOutput = true;
    ASSERT_TRUE(child.Start(options));
    std::string line;
    EXPECT_EQ(Process::ReadStatus::TimedOut, child.ReadLine(line, 50)) << "nothing sent yet";
    ASSERT_TRUE(child.WriteInput("one\ntwo\n"));
    EXPECT_EQ(Process::ReadStatus::Line, child.ReadLine(line, 5000));
    EXPECT_EQ("got one", line);
    EXPECT_EQ(Process::ReadStatus::Line, child.ReadLine(line, 5000));
    EXPECT_EQ("got two", line);
    child.CloseInput();
    EXPECT_EQ(Process::ReadStatus::Line, child.ReadLine(line, 5000));
    EXPECT_EQ("tail", line) << "a last line without its line break";
    EXPECT_EQ(Process::ReadStatus::Closed, child.ReadLine(line, 5000));
    EXPECT_EQ(0, child.Wait());
    EXPECT_FALSE(child.WriteInput("late\n")) << "a child that has gone takes no input, and this program lives on";
}

// A child that writes without a line break is read in pieces of bounded length.
TEST(Process, AnEndlessLineComesInPiecesOfBoundedLength)
{
    Process child;
    LaunchOptions options;
    options.arguments = {"/bin/sh", "-c", "head -c 200000 /dev/zero | tr '\\0' x; echo; echo after"};
    options.pipeOutput = true;
    ASSERT_TRUE(child.Start(options));
    std::string line;
    size_t total = 0;
    while (child.ReadLine(line, 5000) == Process::ReadStatus::Line && line != "after") {
        EXPECT_LE(line.size(), Process::kMaxLineLength);
        total += line.size();
    }
    EXPECT_EQ(200000u, total);
    EXPECT_EQ("after", line);
    EXPECT_EQ(0, child.Wait());
}

// ---- Files held open ------------------------------------------------------------------------

// Only a regular file is opened for reading; anything else is refused at once, never waited on.
TEST(OpenFiles, OnlyRegularFilesAreOpenedForReading)
{
    TempDir dir;
    const std::string plain = dir.Write("plain.eps", "abc");
    ASSERT_EQ(0, mkfifo((dir / "pipe.eps").c_str(), 0644));
    ASSERT_EQ(0, symlink((dir / "pipe.eps").c_str(), (dir / "to-pipe.eps").c_str()));
    ASSERT_EQ(0, symlink(plain.c_str(), (dir / "to-plain.eps").c_str()));
    const struct {
        std::string path;
        bool opens;
    } cases[] = {
        {plain, true}, {dir / "to-plain.eps", true}, {dir / "pipe.eps", false}, {dir / "to-pipe.eps", false},
        {dir.Path(), false}, {"/dev/null", false}, {dir / "missing.eps", false}, {"", false},
    };
    for (const auto& c : cases) {
        File file = OpenRegularFile(c.path);
        EXPECT_EQ(c.opens, file.IsOpen()) << c.path;
    }
    File file = OpenRegularFile(dir / "to-plain.eps");
    char bytes[8] = {};
    EXPECT_EQ(3, file.Read(bytes, sizeof bytes));
    EXPECT_EQ(std::string("abc"), bytes);
    EXPECT_EQ(3, file.Size());
    EXPECT_TRUE(file.Identity() == IdentityOf(plain));
    EXPECT_FALSE(file.Identity() == IdentityOfEntry(dir / "to-plain.eps")) << "the link itself is another entry";
}

// A new file is never one that stood under the name, nor reached through a link; a file is
// deleted only while the name still leads to that very file.
TEST(OpenFiles, NewFilesAndDeletionByIdentity)
{
    TempDir dir;
    const std::string victim = dir.Write("victim", "keep");
    ASSERT_EQ(0, symlink(victim.c_str(), (dir / "link").c_str()));
    ASSERT_EQ(0, symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()));
    for (const char* taken : {"victim", "link", "dangling"})
        EXPECT_FALSE(CreateNewFile(dir / taken).IsOpen()) << taken;
    EXPECT_FALSE(PathExists(dir / "nowhere")) << "a dangling link is not followed";
    EXPECT_EQ("keep", testutil::ReadFile(victim));

    File made = CreateNewFile(dir / "made");
    ASSERT_TRUE(made.IsOpen());
    ASSERT_TRUE(made.Write("new", 3));
    EXPECT_TRUE(made.Flush());
    const FileIdentity mine = made.Identity();
    EXPECT_FALSE(DeleteFileIfSame(victim, mine)) << "another file under another name";
    EXPECT_FALSE(DeleteFileIfSame(dir / "link", IdentityOf(victim))) << "a link is never followed";
    std::filesystem::rename(victim, dir / "made");   // someone else's file now holds the name
    EXPECT_FALSE(DeleteFileIfSame(dir / "made", mine));
    EXPECT_EQ("keep", testutil::ReadFile(dir / "made"));
    EXPECT_TRUE(DeleteFileIfSame(dir / "made", IdentityOf(dir / "made")));
    EXPECT_FALSE(PathExists(dir / "made"));

    const struct {
        std::string path;
        EntryKind kind;
    } kinds[] = {{dir / "link", EntryKind::Link}, {dir.Path(), EntryKind::Directory}, {dir / "gone", EntryKind::None},
                 {"/dev/null", EntryKind::Other}};
    for (const auto& k : kinds)
        EXPECT_EQ(static_cast<int>(k.kind), static_cast<int>(KindOf(k.path))) << k.path;
}

// An unnamed file gets its name only when linked in, and only a free name.
TEST(OpenFiles, UnnamedFileIsLinkedInUnderAFreeName)
{
    TempDir dir;
    File file = CreateUnnamedFile(dir.Path());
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

TEST(WorkFolders, PrivateLockedAndGoneAfterwards)
{
    TempDir tmp;
    const testutil::ScopedEnvironment env("TMPDIR", tmp.Path());
    EXPECT_EQ(tmp.Path(), TempDirectory());
    std::string path;
    {
        WorkFolder folder("vellora-");
        ASSERT_TRUE(folder.IsOpen());
        path = folder.Path();
        EXPECT_EQ(tmp.Path() + "/vellora-", path.substr(0, tmp.Path().size() + 9));
        EXPECT_EQ(tmp.Path().size() + 9 + 12 + 5, path.size());
        EXPECT_EQ("/work", path.substr(path.size() - 5));
        for (const std::string& level : {path, ExtractFileDir(path)}) {
            struct stat st;
            ASSERT_EQ(0, stat(level.c_str(), &st));
            EXPECT_EQ(0700u, st.st_mode & 0777u) << level;
        }
        testutil::WriteFile(path + "/work.pdf", "x");
        RemoveAbandonedWorkFolders("vellora-");
        EXPECT_TRUE(DirectoryExists(path)) << "a held folder is never taken for a left-over";
    }
    EXPECT_FALSE(PathExists(ExtractFileDir(path)));
}

// Between two programs' work the folder is cleared of everything but what is named. The lock is
// not in it: a program that cleared the folder itself cannot make it look abandoned.
TEST(WorkFolders, RemoveAllButKeepsTheNamedEntriesAndTheLockIsOutOfReach)
{
    TempDir tmp;
    const testutil::ScopedEnvironment env("TMPDIR", tmp.Path());
    const WorkFolder folder("vellora-");
    ASSERT_TRUE(folder.IsOpen());
    const std::string victim = tmp.Write("victim", "kept");
    for (const char* name : {"keep.pdf", "stray.pdf", ".hidden", "keep.eps"})
        testutil::WriteFile(folder.Path() + "/" + name, name);
    std::filesystem::create_directory(folder.Path() + "/sub");
    testutil::WriteFile(folder.Path() + "/sub/inner", "x");
    ASSERT_EQ(0, symlink(tmp.Path().c_str(), (folder.Path() + "/link").c_str()));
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

// What a killed program left is removed; anything that is not plainly such a folder of this
// user's, or is still held, stays.
TEST(WorkFolders, OnlyAbandonedFoldersOfThisUserAreRemoved)
{
    TempDir tmp;
    const testutil::ScopedEnvironment env("TMPDIR", tmp.Path());
    auto leftOver = [&](const std::string& name, unsigned mode) {
        const std::string path = tmp.MakeDir(name);
        chmod(path.c_str(), mode);
        testutil::WriteFile(path + "/lock", "");
        testutil::WriteFile(path + "/vellora.tmp-of-eps", "x");
        return path;
    };
    const std::string abandoned = leftOver("vellora-abcdefghij12", 0700);
    const std::string open = leftOver("vellora-abcdefghij13", 0755);
    const std::string odd = leftOver("vellora-abc", 0700);
    const std::string other = leftOver("vellora-abcdefghij14", 0700);
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(0, chown(other.c_str(), 65534, 65534));
    }
    const std::string unlocked = tmp.MakeDir("vellora-abcdefghij15");
    chmod(unlocked.c_str(), 0700);
    const std::string target = leftOver("elsewhere", 0700);
    ASSERT_EQ(0, symlink(target.c_str(), (tmp / "vellora-abcdefghij16").c_str()));
    const WorkFolder held("vellora-");
    RemoveAbandonedWorkFolders("vellora-");
    EXPECT_FALSE(PathExists(abandoned));
    for (const std::string& kept : {open, odd, unlocked, target + "/vellora.tmp-of-eps", held.Path()})
        EXPECT_TRUE(PathExists(kept)) << kept;
    EXPECT_EQ(asRoot, PathExists(other)) << "another user's folder is not this program's to remove";
}

TEST(WorkFolders, TemporaryFolderNamesGhostscriptCanTake)
{
    TempDir plain;
    const std::string odd = plain.MakeDir("caf\xe9 folder");
    const std::pair<std::string, std::string> cases[] = {
        {plain.Path(), plain.Path()}, {plain.Path() + "/", plain.Path()}, {odd, "/tmp"},
        {plain / "missing", "/tmp"}, {"relative", "/tmp"}, {"", "/tmp"},
    };
    for (const auto& [value, expected] : cases) {
        const testutil::ScopedEnvironment env("TMPDIR", value);
        EXPECT_EQ(expected, TempDirectory()) << value;
    }
}
