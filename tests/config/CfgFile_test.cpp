// SPDX-License-Identifier: GPL-3.0-or-later
// The sectioned file reader and the configuration file read and written through it.
#include "config/SettingsFile.h"
#include "config/CfgFile.h"
#include "platform/Attributes.h"
#include "platform/SystemNames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const std::string kP = kDefaultGsParameters;
const std::string kX = platform::kDefaultGsExecutable;
const char* const kDef = "(default)";

// One small file, one lookup through the reader, and what LoadConfig makes of the same file.
struct FileCase {
    const char* what;
    std::string bytes;
    const char* section;
    const char* subsection;
    const char* key;
    std::string value;        // ReadValue with the default kDef
    std::string parameters;   // after LoadConfig
    std::string executable;
};

const std::string kLong(20000, 'a');

const FileCase kFiles[] = {
    {"as saved, an = inside the value", "[vellora]\r\nparameters=-a -dX=1\r\nghostscript=/opt/gs\r\n",
     "vellora", "", "parameters", "-a -dX=1", "-a -dX=1", "/opt/gs"},
    {"header only", "[vellora]", "vellora", "", "parameters", kDef, kP, kX},
    {"empty file", "", "vellora", "", "parameters", kDef, kP, kX},
    {"capitals and blanks around everything", "  [VELLORA]  \r\n  PARAMETERS  =  -x -Y  \r\nGhostScript= /g s \r\n",
     "VelLora", "", "Parameters", "-x -Y", "-x -Y", "/g s"},
    {"empty value is no default", "[vellora]\r\nparameters=\r\nghostscript=/g\r\n", "vellora", "", "parameters", "",
     "", "/g"},
    {"LF ends lines in a file without any CR", "[vellora]\nparameters=-x\nghostscript=/g\n", "vellora", "",
     "ghostscript", "/g", "-x", "/g"},
    {"LF files: blanks, empty lines and a last line without end", " [Vellora] \n\n parameters = -x -y \n\nghostscript=/g",
     "vellora", "", "parameters", "-x -y", "-x -y", "/g"},
    {"LF files: the next section ends the first", "[vellora]\nparameters=-x\n[other]\nghostscript=/g\n", "vellora",
     "", "ghostscript", kDef, "-x", kX},
    {"one CR anywhere: LF alone is an ordinary byte", "[vellora]\nparameters=-x\nghostscript=/g\r\n", "vellora", "",
     "parameters", kDef, kP, kX},
    {"a CR after the end mark is never read", "[vellora]\nparameters=-x\n\x1a\r\n", "vellora", "", "parameters",
     "-x", "-x", kX},
    {"LF inside a line is an ordinary byte", "[vellora]\r\nparameters=-x\n-y\r\n", "vellora", "", "parameters",
     "-x\n-y", "-x\n-y", kX},
    {"CR alone ends lines; last line without end", "[vellora]\rparameters=-x\rghostscript=/g", "vellora", "",
     "ghostscript", "/g", "-x", "/g"},
    {"CR CR gives an empty line that is skipped", "[vellora]\r\r\n\r\nparameters=-x", "vellora", "", "parameters",
     "-x", "-x", kX},
    {"keys after a { line are outside the section", "[vellora]\r\n{sub}\r\nparameters=-x\r\n", "vellora", "",
     "parameters", kDef, kP, kX},
    {"a second section header ends the first", "[vellora]\r\nparameters=-x\r\n[vellora]\r\nghostscript=/g\r\n",
     "vellora", "", "ghostscript", kDef, "-x", kX},
    {"blanks inside the brackets", "[ vellora ]\r\nparameters=-x\r\n", "vellora", "", "parameters", kDef, kP, kX},
    {"section header is the last line", "[other]\r\nparameters=-o\r\n[vellora]", "vellora", "", "parameters", kDef,
     kP, kX},
    {"keys before the header are not keys", "parameters=-o\r\n[vellora]\r\nghostscript=/g", "vellora", "",
     "parameters", kDef, kP, "/g"},
    {"first of two equal keys", "[vellora]\r\nparameters=-1\r\nPARAMETERS=-2\r\n", "vellora", "", "parameters", "-1",
     "-1", kX},
    {"indented [ does not end the search", "[vellora]\r\n  [other]\r\nparameters=-x\r\n", "vellora", "",
     "parameters", "-x", "-x", kX},
    {"lines without = never match nor stop", "[vellora]\r\nparametersX\r\nparameters\r\n   \r\nparameters=-x\r\n",
     "vellora", "", "parameters", "-x", "-x", kX},
    {"tabs at the ends are kept", "[vellora]\r\nparameters=\t-x\t\r\n", "vellora", "", "parameters", "\t-x\t",
     "\t-x\t", kX},
    {"byte 26 ends the file", "[vellora]\r\n\x1aparameters=-x\r\n", "vellora", "", "parameters", kDef, kP, kX},
    {"byte 26 inside the last line", "[vellora]\r\nparameters=-x\x1a junk\r\nghostscript=/g", "vellora", "",
     "parameters", "-x", "-x", kX},
    {"a line longer than any buffer", "[vellora]\r\nparameters=" + kLong + "\r\nghostscript=/g\r\n", "vellora", "",
     "ghostscript", "/g", kLong, "/g"},
    {"empty key asks for nothing", "[vellora]\r\n=-x\r\n", "vellora", "", "", kDef, kP, kX},
    {"subsection: found after its header", "[s]\r\nk=before\r\n{Sub}\r\n\r\nk=inside\r\n{other}\r\nk=other\r\n", "S",
     "sub", "K", "inside", kP, kX},
    {"subsection: keys before the header are not its own", "[s]\r\nk=before\r\n{sub}\r\nj=1\r\n", "s", "sub", "k",
     kDef, kP, kX},
    {"subsection: the next { ends it", "[s]\r\n{sub}\r\nj=1\r\n{other}\r\nk=x\r\n", "s", "sub", "k", kDef, kP, kX},
    {"subsection: only in a later section", "[s]\r\nk=1\r\n[t]\r\n{sub}\r\nk=2\r\n", "s", "sub", "k", kDef, kP, kX},
    {"subsection header as the last line", "[s]\r\n{sub}", "s", "sub", "k", kDef, kP, kX},
};

class FileTable : public ::testing::TestWithParam<FileCase> {};

// Loads path into stored, as the program takes a loaded file; false when the load failed.
bool LoadInto(const std::string& path, StoredSettings& stored)
{
    const std::optional<StoredSettings> loaded = LoadConfig(path);
    if (loaded)
        stored = *loaded;
    return loaded.has_value();
}

TEST_P(FileTable, ReaderAndLoadConfigGiveTheFilesValues)
{
    StoredSettings stored;
    const FileCase& c = GetParam();
    testutil::TempDir dir;
    const std::string path = dir.Write("case.config", c.bytes);

    TCfgFile reader(path);
    EXPECT_EQ(c.value, reader.ReadValue(c.section, c.subsection, c.key, kDef));
    EXPECT_EQ(c.value, reader.ReadValue(c.section, c.subsection, c.key, kDef)) << "a second lookup reads afresh";

    stored.GsParameters = "old parameters";
    stored.GsExecutable = "old executable";
    EXPECT_TRUE(LoadInto(path, stored));
    EXPECT_EQ(c.parameters, stored.GsParameters);
    EXPECT_EQ(c.executable, stored.GsExecutable);
}

INSTANTIATE_TEST_SUITE_P(Files, FileTable, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The system would end a value at its NUL, and Ghostscript would get "-dDELAYSAFER": the reader
// tells such a value apart, and LoadConfig keeps the built-in one and names the key.
TEST(ConfigFile, AValueWithANulIsReportedAndTheBuiltInOneTaken)
{
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> refused;
        std::string parameters;
        std::string executable;
    } cases[] = {
        {"parameters", "[vellora]\r\nparameters=-q -dDELAYSAFER\0x\r\nghostscript=/opt/gs\r\n"s, {"parameters"}, kP,
         "/opt/gs"},
        {"executable", "[vellora]\r\nparameters=-x\r\nghostscript=/usr/bin/gs\0 -dNOSAFER\r\n"s, {"ghostscript"},
         "-x", kX},
        {"both, NUL at the end", "[vellora]\r\nparameters=-P\0\r\nghostscript=\0\r\n"s,
         {"parameters", "ghostscript"}, kP, kX},
        {"none", "[vellora]\r\nparameters=-x\r\nghostscript=/g\r\nengine=sin\0gle\r\n"s, {}, "-x", "/g"},
        {"a NUL outside the keys", "[vellora]\0\r\n[vellora]\r\nparameters=-x\r\nother=\0\r\n"s, {}, "-x", kX},
    };
    testutil::TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.Write("case.config", c.bytes);
        TCfgFile reader(path);
        bool refused = false;
        EXPECT_EQ(c.parameters == kP ? kDef : c.parameters,
                  reader.ReadArgumentValue("vellora", "", "parameters", kDef, refused))
            << c.what;
        EXPECT_EQ(c.parameters == kP && !c.refused.empty(), refused) << c.what;

        std::vector<std::string> keys = {"from before"};
        const std::optional<StoredSettings> loaded = LoadConfig(path, &keys);
        ASSERT_TRUE(loaded) << c.what;
        EXPECT_EQ(c.refused, keys) << c.what;
        EXPECT_EQ(c.parameters, loaded->GsParameters) << c.what;
        EXPECT_EQ(c.executable, loaded->GsExecutable) << c.what;
        EXPECT_EQ(ConversionEngine::Parallel, loaded->Engine) << c.what;
    }
    EXPECT_EQ("The value of \"parameters\" in the configuration file \"/c/v.config\" holds a byte that cannot be "
              "passed to Ghostscript; the built-in value is used instead.\r"
              "The value of \"ghostscript\" in the configuration file \"/c/v.config\" holds a byte that cannot be "
              "passed to Ghostscript; the built-in value is used instead.",
              RefusedConfigValuesText("/c/v.config", {"parameters", "ghostscript"}));
}

TEST(CfgFile, NoFileGivesDefaultsWithoutError)
{
    StoredSettings stored;
    testutil::TempDir dir;
    TCfgFile reader(dir / "missing.config");
    EXPECT_EQ(kDef, reader.ReadValue("vellora", "", "parameters", kDef));
    TCfgFile unnamed("");
    EXPECT_EQ(kDef, unnamed.ReadValue("vellora", "", "parameters", kDef));

    stored.GsParameters = "old";
    stored.GsExecutable = "old";
    EXPECT_TRUE(LoadInto(dir / "missing.config", stored));
    EXPECT_EQ(kP, stored.GsParameters);
    EXPECT_EQ(kX, stored.GsExecutable);
}

TEST(CfgFile, AFileChangedOnDiskIsSeenByTheNextLookup)
{
    testutil::TempDir dir;
    const std::string path = dir.Write("c.config", "[a]\r\nk=1\r\n");
    TCfgFile reader(path);
    EXPECT_EQ("1", reader.ReadValue("a", "", "k", kDef));
    testutil::WriteFile(path, "[a]\r\nk=2\r\n");
    EXPECT_EQ("2", reader.ReadValue("a", "", "k", kDef));
}

TEST(CfgFile, AReadErrorIsRaisedAndLoadConfigKeepsTheValues)
{
    StoredSettings stored;
    testutil::TempDir dir;
    // Both open for reading and then fail: a directory (EISDIR) and our own memory at address 0 (EIO).
#ifndef _WIN32
    const std::vector<std::string> paths = {dir.Path(), "/proc/self/mem"};
#else
    const std::vector<std::string> paths = {dir.Path()};
#endif
    for (const std::string& path : paths) {
        TCfgFile reader(path);
        EXPECT_THROW(reader.ReadValue("vellora", "", "parameters", kDef), CfgFileError) << path;
        EXPECT_EQ(kDef, reader.ReadValue("vellora", "", "", kDef)) << "an empty key reads nothing";

        stored.GsParameters = "old parameters";
        stored.GsExecutable = "old executable";
        EXPECT_FALSE(LoadInto(path, stored)) << path;
        EXPECT_EQ("old parameters", stored.GsParameters);
        EXPECT_EQ("old executable", stored.GsExecutable);
    }
}

// Only a regular file of at most 1 MiB is read; anything else opens at once and is a read error,
// so that LoadConfig fails and keeps the values. Reading would block (a pipe without a writer),
// never end (a device), or take seconds and hundreds of megabytes (a huge line).
TEST(CfgFile, OnlyARegularFileOfAtMostOneMebibyteIsRead)
{
    StoredSettings stored;
    testutil::TempDir dir;
#ifndef _WIN32
    const std::string fifo = dir / "fifo.config";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string device = dir / "zero.config";
    std::filesystem::create_symlink("/dev/zero", device);
#else
    // The devices every folder seems to hold.
    const std::string fifo = dir / "nul.config";
    const std::string device = "CON";
#endif
    auto sized = [&](const char* name, std::uintmax_t size) {
        const std::string path = dir.Write(name, "[vellora]\r\nparameters=-big\r\n");
        std::filesystem::resize_file(path, size);   // sparse: cheap however large
        return path;
    };
    const std::string overLimit = sized("over.config", (1u << 20) + 1);
    const std::string huge = sized("huge.config", 300u << 20);

    for (const std::string& path : {fifo, device, overLimit, huge}) {
        TCfgFile reader(path);
        EXPECT_THROW(reader.ReadValue("vellora", "", "parameters", kDef), CfgFileError) << path;
        stored.GsParameters = "old parameters";
        EXPECT_FALSE(LoadInto(path, stored)) << path;
        EXPECT_EQ("old parameters", stored.GsParameters);
    }

    // Exactly 1 MiB is still a configuration, read to its last line.
    std::string bytes = "[vellora]\r\n";
    const std::string last = "\r\nghostscript=/g";
    bytes += std::string((1u << 20) - bytes.size() - last.size(), 'x') + last;
    ASSERT_EQ(1u << 20, bytes.size());
    EXPECT_EQ("/g", TCfgFile(dir.Write("limit.config", bytes)).ReadValue("vellora", "", "ghostscript", kDef));
}

TEST(CfgFile, FileIsClosedAfterEveryLookup)
{
    testutil::TempDir dir;
    const std::string path = dir.Write("c.config", "[a]\r\nk=1\r\n");
    auto openHandles = [] {
        int n = 0;
#ifndef _WIN32
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
            ++n;
#endif
        return n;
    };
    const int before = openHandles();
    TCfgFile reader(path);
    reader.ReadValue("a", "", "k", kDef);
    reader.ReadValue("a", "", "", kDef);
    TCfgFile directory(dir.Path());
    EXPECT_THROW(directory.ReadValue("a", "", "k", kDef), CfgFileError);
    EXPECT_EQ(before, openHandles());
    EXPECT_FALSE(testutil::HeldOpen(path));
    EXPECT_FALSE(testutil::HeldOpen(dir.Path()));
}

// ---- Saving -------------------------------------------------------------------------------------

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveConfig, WritesThreeLinesThatLoadBack)
{
    StoredSettings stored;
    testutil::TempDir dir;
    const std::string path = dir.Write("vellora.config", "old content that is longer than the new one......");
    stored.GsParameters = "-q -dA=b=c  -r72";
    stored.GsExecutable = "/opt/Ghost Script/gs";
    ASSERT_TRUE(SaveConfig(path, stored));
    EXPECT_EQ("[vellora]\r\nparameters=-q -dA=b=c  -r72\r\nghostscript=/opt/Ghost Script/gs\r\n",
              testutil::ReadFile(path));
    EXPECT_EQ(std::vector<std::string>{"vellora.config"}, NamesIn(dir.Path())) << "nothing else left behind";

    stored.GsParameters = "changed";
    stored.GsExecutable = "changed";
    ASSERT_TRUE(LoadInto(path, stored));
    EXPECT_EQ("-q -dA=b=c  -r72", stored.GsParameters);
    EXPECT_EQ("/opt/Ghost Script/gs", stored.GsExecutable);

    // Outer spaces do not survive the reading.
    stored.GsParameters = "  -x  ";
    ASSERT_TRUE(SaveConfig(path, stored));
    ASSERT_TRUE(LoadInto(path, stored));
    EXPECT_EQ("-x", stored.GsParameters);
}

// The engine key: only "single" chooses the per-file way, a file without it gives the default,
// and a save writes it only when it is not the default.
TEST(ConfigFile, TheEngineKeyIsReadAndWrittenOnlyWhenNotTheDefault)
{
    StoredSettings stored;
    const struct {
        const char* what;
        const char* bytes;
        ConversionEngine engine;
    } cases[] = {
        {"no key", "[vellora]\r\nparameters=-x\r\n", ConversionEngine::Parallel},
        {"single", "[vellora]\r\nparameters=-x\r\nengine=single\r\n", ConversionEngine::Single},
        {"in capitals, with blanks", "[vellora]\r\n ENGINE = Single \r\n", ConversionEngine::Single},
        {"fresh", "[vellora]\r\nengine=Fresh\r\n", ConversionEngine::Fresh},
        {"batch", "[vellora]\r\nengine=batch\r\n", ConversionEngine::Parallel},
        {"unknown", "[vellora]\r\nengine=fast\r\n", ConversionEngine::Parallel},
        {"empty", "[vellora]\r\nengine=\r\n", ConversionEngine::Parallel},
        {"in another section", "[other]\r\nengine=single\r\n", ConversionEngine::Parallel},
    };
    testutil::TempDir dir;
    for (const auto& c : cases) {
        stored.Engine = c.engine == ConversionEngine::Parallel ? ConversionEngine::Single : ConversionEngine::Parallel;
        EXPECT_TRUE(LoadInto(dir.Write("case.config", c.bytes), stored)) << c.what;
        EXPECT_EQ(c.engine, stored.Engine) << c.what;
    }
    stored.GsParameters = "-x";
    stored.GsExecutable = "/g";
    const std::string path = dir / "saved.config";
    stored.Engine = ConversionEngine::Single;
    ASSERT_TRUE(SaveConfig(path, stored));
    EXPECT_EQ("[vellora]\r\nparameters=-x\r\nghostscript=/g\r\nengine=single\r\n", testutil::ReadFile(path));
    stored.Engine = ConversionEngine::Parallel;
    ASSERT_TRUE(LoadInto(path, stored));
    EXPECT_EQ(ConversionEngine::Single, stored.Engine);
    stored.Engine = ConversionEngine::Fresh;
    ASSERT_TRUE(SaveConfig(path, stored));
    EXPECT_EQ("[vellora]\r\nparameters=-x\r\nghostscript=/g\r\nengine=fresh\r\n", testutil::ReadFile(path));
    stored.Engine = ConversionEngine::Parallel;
    ASSERT_TRUE(SaveConfig(path, stored));
    EXPECT_EQ("[vellora]\r\nparameters=-x\r\nghostscript=/g\r\n", testutil::ReadFile(path));
}

// jobs=N lowers how many figures a run converts at once, and timeout=N ends a figure's
// Ghostscript after N seconds; only a positive whole number counts, and a save writes each only
// when set.
TEST(ConfigFile, TheJobsAndTimeoutKeysArePositiveNumbersOrNothing)
{
    const struct {
        const char* key;
        const char* shouted;
        int StoredSettings::*field;
    } keys[] = {{"jobs", "JOBS", &StoredSettings::Jobs}, {"timeout", "TimeOut", &StoredSettings::Timeout}};
    for (const auto& [key, shouted, field] : keys) {
        SCOPED_TRACE(key);
        const struct {
            std::string bytes;
            int value;
        } cases[] = {
            {"[vellora]\r\n" + std::string(key) + "=3\r\n", 3},
            {"[vellora]\r\n " + std::string(shouted) + " = 1 \r\n", 1},
            {"[vellora]\r\n" + std::string(key) + "=0\r\n", 0},
            {"[vellora]\r\n" + std::string(key) + "=-2\r\n", 0},
            {"[vellora]\r\n" + std::string(key) + "=many\r\n", 0},
            {"[vellora]\r\nparameters=-x\r\n", 0},
        };
        StoredSettings stored;
        testutil::TempDir dir;
        for (const auto& c : cases) {
            stored.*field = 7;
            EXPECT_TRUE(LoadInto(dir.Write("case.config", c.bytes), stored)) << c.bytes;
            EXPECT_EQ(c.value, stored.*field) << c.bytes;
        }
        stored = StoredSettings();
        stored.GsParameters = "-x";
        stored.GsExecutable = "/g";
        stored.*field = 4;
        const std::string path = dir / "saved.config";
        ASSERT_TRUE(SaveConfig(path, stored));
        EXPECT_EQ("[vellora]\r\nparameters=-x\r\nghostscript=/g\r\n" + std::string(key) + "=4\r\n", testutil::ReadFile(path));
        stored.*field = 0;
        ASSERT_TRUE(LoadInto(path, stored));
        EXPECT_EQ(4, stored.*field);
    }
}

// box= chooses each page's box and checkbox=off turns the window's box check off; a word no one
// knows leaves the default, and a save writes each only when it is not the default.
TEST(ConfigFile, TheBoxAndCheckBoxKeysAreReadAndWrittenOnlyWhenNotTheDefault)
{
    StoredSettings stored;
    const struct {
        const char* bytes;
        BoxChoice box;
        bool checkBox;
    } cases[] = {
        {"[vellora]\r\nparameters=-x\r\n", BoxChoice::Declared, true},
        {"[vellora]\r\nbox=hires\r\n", BoxChoice::HiRes, true},
        {"[vellora]\r\n BOX = Exact \r\ncheckbox=off\r\n", BoxChoice::Exact, false},
        {"[vellora]\r\nbox=drawing\r\ncheckbox=OFF\r\n", BoxChoice::Drawing, false},
        {"[vellora]\r\nbox=declared\r\ncheckbox=on\r\n", BoxChoice::Declared, true},
        {"[vellora]\r\nbox=tight\r\ncheckbox=no\r\n", BoxChoice::Declared, true},
        {"[other]\r\nbox=hires\r\ncheckbox=off\r\n", BoxChoice::Declared, true},
    };
    testutil::TempDir dir;
    for (const auto& c : cases) {
        stored.Box = BoxChoice::Drawing;
        stored.CheckBox = !c.checkBox;
        EXPECT_TRUE(LoadInto(dir.Write("case.config", c.bytes), stored)) << c.bytes;
        EXPECT_EQ(c.box, stored.Box) << c.bytes;
        EXPECT_EQ(c.checkBox, stored.CheckBox) << c.bytes;
    }
    stored = StoredSettings();
    stored.GsParameters = "-x";
    stored.GsExecutable = "/g";
    const std::string path = dir / "saved.config";
    ASSERT_TRUE(SaveConfig(path, stored));
    EXPECT_EQ("[vellora]\r\nparameters=-x\r\nghostscript=/g\r\n", testutil::ReadFile(path));
    stored.Box = BoxChoice::HiRes;
    stored.CheckBox = false;
    ASSERT_TRUE(SaveConfig(path, stored));
    EXPECT_EQ("[vellora]\r\nparameters=-x\r\nghostscript=/g\r\nbox=hires\r\ncheckbox=off\r\n", testutil::ReadFile(path));
    stored = StoredSettings();
    ASSERT_TRUE(LoadInto(path, stored));
    EXPECT_EQ(BoxChoice::HiRes, stored.Box);
    EXPECT_FALSE(stored.CheckBox);
}

// server=off keeps vellora --convert from the server of the user's; anything else leaves it on, and
// a save writes the key only when it is off.
TEST(ConfigFile, TheServerKeyTurnsTheServerOffOrNothing)
{
    StoredSettings stored;
    const struct {
        const char* bytes;
        bool server;
    } cases[] = {
        {"[vellora]\r\nserver=off\r\n", false},
        {"[vellora]\r\n SERVER = Off \r\n", false},
        {"[vellora]\r\nserver=on\r\n", true},
        {"[vellora]\r\nserver=no\r\n", true},
        {"[vellora]\r\nserver=\r\n", true},
        {"[vellora]\r\nparameters=-x\r\n", true},
        {"[other]\r\nserver=off\r\n", true},
    };
    testutil::TempDir dir;
    for (const auto& c : cases) {
        stored.Server = !c.server;
        EXPECT_TRUE(LoadInto(dir.Write("case.config", c.bytes), stored)) << c.bytes;
        EXPECT_EQ(c.server, stored.Server) << c.bytes;
    }
    stored = StoredSettings();
    stored.GsParameters = "-x";
    stored.GsExecutable = "/g";
    const std::string path = dir / "saved.config";
    ASSERT_TRUE(SaveConfig(path, stored));
    EXPECT_EQ("[vellora]\r\nparameters=-x\r\nghostscript=/g\r\n", testutil::ReadFile(path));
    stored.Server = false;
    ASSERT_TRUE(SaveConfig(path, stored));
    EXPECT_EQ("[vellora]\r\nparameters=-x\r\nghostscript=/g\r\nserver=off\r\n", testutil::ReadFile(path));
    SettingsRecord record;
    record.Take(*LoadConfig(path));
    EXPECT_FALSE(record.Stored().Server) << "kept through the settings, as Save keeps it";
}

TEST(SaveConfig, ReplacesAFileWithItsAccessAndThroughLinks)
{
    StoredSettings stored;
    testutil::TempDir dir;
    const std::string path = dir.Write("vellora.config", "old");
    ASSERT_TRUE(platform::SetFileAttributes(path, platform::faHidden | platform::faArchive));
    stored.GsParameters = "-new";
#ifndef _WIN32
    ASSERT_EQ(0, chmod(path.c_str(), 0640));
#endif

    ASSERT_TRUE(SaveConfig(path, stored));
    EXPECT_EQ(platform::faHidden | platform::faArchive, platform::GetFileAttributes(path));
    EXPECT_EQ("[vellora]\r\nparameters=-new\r\nghostscript=" + stored.GsExecutable + "\r\n", testutil::ReadFile(path));
    EXPECT_EQ(std::vector<std::string>{"vellora.config"}, NamesIn(dir.Path()));
#ifndef _WIN32
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);

    const std::string real = dir.Write("elsewhere/real.config", "old");
    const std::string link = dir / "link.config";
    std::filesystem::create_symlink(real, link);

    ASSERT_TRUE(SaveConfig(link, stored));
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
    ASSERT_TRUE(LoadInto(real, stored));
    EXPECT_EQ("-new", stored.GsParameters);
    EXPECT_EQ(std::vector<std::string>{"real.config"}, NamesIn(dir / "elsewhere"));
#endif
}

#ifndef _WIN32
// Saving through a symbolic link: followed only when the link and its file belong to the same
// user and the link lies in a folder no other user can write to; otherwise nothing is written.
struct LinkCase {
    const char* what;
    bool link;             // false: the path is the file itself
    mode_t linkFolder;     // the mode of the folder that holds the link
    bool linkByNobody;     // the link belongs to another user
    bool fileByNobody;     // the file belongs to another user
    bool viaSharedHop;     // the link leads to a second link, in a world-writable folder
    bool dangling;         // the link leads nowhere
    SaveResult expected;
};

const LinkCase kLinkCases[] = {
    {"a plain file", false, 0755, false, false, false, false, SaveResult::Saved},
    {"own link to own file", true, 0755, false, false, false, false, SaveResult::Saved},
    {"link owned by another user", true, 0755, true, false, false, false, SaveResult::LinkRefused},
    {"own link to another user's file", true, 0755, false, true, false, false, SaveResult::LinkRefused},
    {"link in a world-writable folder", true, 0777, false, false, false, false, SaveResult::LinkRefused},
    {"link in a sticky world-writable folder", true, 01777, false, false, false, false, SaveResult::LinkRefused},
    {"link in a group-writable folder", true, 0775, false, false, false, false, SaveResult::LinkRefused},
    {"own link to a link in a shared folder", true, 0755, false, false, true, false, SaveResult::LinkRefused},
    {"link that leads nowhere", true, 0755, false, false, false, true, SaveResult::LinkRefused},
};

class SaveThroughLinks : public ::testing::TestWithParam<LinkCase> {
protected:
    void GiveToNobody(const std::string& path)
    {
        const struct passwd* nobody = getpwnam("nobody");
        if (!nobody || lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
            GTEST_SKIP() << "giving a file to another user needs root";
    }
    testutil::TempDir dir;
};

TEST_P(SaveThroughLinks, FollowsOnlyALinkNoOtherUserCouldHavePlanted)
{
    StoredSettings stored;
    const LinkCase& c = GetParam();
    const std::string file = dir.Write("files/vellora.config", "old");
    const std::string folder = dir.MakeDir("links");
    ASSERT_EQ(0, chmod(folder.c_str(), c.linkFolder));
    const std::string path = c.link ? testutil::PathIn(folder, "vellora.config") : file;
    std::string leadsTo = c.dangling ? dir / "files/missing.config" : file;
    if (c.viaSharedHop) {
        const std::string shared = dir.MakeDir("shared");
        ASSERT_EQ(0, chmod(shared.c_str(), 0777));
        std::filesystem::create_symlink(file, testutil::PathIn(shared, "hop.config"));
        leadsTo = testutil::PathIn(shared, "hop.config");
    }
    if (c.link)
        std::filesystem::create_symlink(leadsTo, path);
    if (c.linkByNobody)
        GiveToNobody(path);
    if (c.fileByNobody)
        GiveToNobody(file);
    if (IsSkipped())
        return;

    stored.GsParameters = "-new";
    EXPECT_EQ(c.expected, SaveConfigTo(path, stored));
    const bool saved = c.expected == SaveResult::Saved;
    EXPECT_EQ(saved ? "[vellora]\r\nparameters=-new\r\nghostscript=" + stored.GsExecutable + "\r\n" : "old",
              testutil::ReadFile(file));
    if (c.link) {
        EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the link stays as it was";
        EXPECT_EQ(leadsTo, std::filesystem::read_symlink(path).string());
    }
    EXPECT_EQ(std::vector<std::string>{"vellora.config"}, NamesIn(dir / "files")) << "nothing else written";
    EXPECT_EQ(c.link ? std::vector<std::string>{"vellora.config"} : std::vector<std::string>{}, NamesIn(folder));
}

INSTANTIATE_TEST_SUITE_P(Links, SaveThroughLinks, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });
#endif

// A name planted where the new file is made first is passed over, never written through.
TEST(SaveConfig, APlantedWorkingNameIsNotFollowed)
{
    StoredSettings stored;
    testutil::TempDir dir;
    const std::string path = dir.Write("vellora.config", "old");
    const std::string victim = dir.Write("victim", "untouched");
#ifndef _WIN32
    std::filesystem::create_symlink(victim, path + ".saving");
#else
    testutil::WriteFile(path + ".saving", "untouched");   // a file in its way is passed over alike
#endif
    stored.GsParameters = "-new";
    ASSERT_TRUE(SaveConfig(path, stored));
    EXPECT_EQ("untouched", testutil::ReadFile(victim));
#ifndef _WIN32
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".saving"));
#else
    EXPECT_EQ("untouched", testutil::ReadFile(path + ".saving"));
#endif
    ASSERT_TRUE(LoadInto(path, stored));
    EXPECT_EQ("-new", stored.GsParameters);
    EXPECT_EQ((std::vector<std::string>{"vellora.config", "vellora.config.saving", "victim"}), NamesIn(dir.Path()));
}

TEST(SaveConfig, FailsAndLeavesEverythingAsItWas)
{
    StoredSettings stored;
    testutil::TempDir dir;
    stored.GsParameters = "-new";
    const std::string readOnly = dir.Write("ro/vellora.config", "old read-only");
    ASSERT_TRUE(platform::SetFileAttributes(readOnly, platform::faReadOnly | platform::faArchive));
    const std::string folder = dir.MakeDir("folder/sub.config");

    EXPECT_FALSE(SaveConfig(dir / "missing/vellora.config", stored));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_FALSE(SaveConfig(readOnly, stored));
    EXPECT_EQ("old read-only", testutil::ReadFile(readOnly));
    EXPECT_EQ(std::vector<std::string>{"vellora.config"}, NamesIn(dir / "ro"));
    EXPECT_FALSE(SaveConfig(folder, stored));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(std::vector<std::string>{"sub.config"}, NamesIn(dir / "folder"));
    EXPECT_FALSE(SaveConfig("", stored));
    EXPECT_EQ("-new", stored.GsParameters) << "the settings are not changed by saving";
}

#ifndef _WIN32
// The program's folder in the user's configuration folder is made by the first save into it,
// private, and the user's configuration folder with it when that is missing too; nothing above
// it, and no folder anywhere else. (Only POSIX systems have such a folder.)
TEST(SaveConfig, MakesOnlyTheUsersConfigurationFolders)
{
    StoredSettings stored;
    struct Case {
        const char* what;
        std::string base;     // XDG_CONFIG_HOME below the temporary folder
        std::string folder;   // where the file goes, below base
        bool baseThere;
        bool saved;
    } cases[] = {
        {"the program's folder missing", "config", "vellora", true, true},
        {"the user's configuration folder missing too", "config", "vellora", false, true},
        {"the folder above that missing as well", "home/config", "vellora", false, false},
        {"another folder in the user's configuration folder", "config", "other", true, false},
    };
    stored.GsParameters = "-new";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        const std::string base = dir / c.base;
        if (c.baseThere) {
            ASSERT_EQ(0, mkdir(base.c_str(), 0755));
        }
        testutil::ScopedEnvironment xdg("XDG_CONFIG_HOME", base);
        const std::string path = base + "/" + c.folder + "/vellora.config";
        EXPECT_EQ(c.saved, SaveConfig(path, stored));
        struct stat st;
        if (c.saved) {
            EXPECT_EQ("[vellora]\r\nparameters=-new\r\nghostscript=" + stored.GsExecutable + "\r\n",
                      testutil::ReadFile(path));
            ASSERT_EQ(0, stat((base + "/vellora").c_str(), &st));
            EXPECT_EQ(0700u, st.st_mode & 07777);
            ASSERT_EQ(0, stat(base.c_str(), &st));
            EXPECT_EQ(c.baseThere ? 0755u : 0700u, st.st_mode & 07777) << "an existing folder keeps its access";
        } else {
            EXPECT_FALSE(std::filesystem::exists(base + "/" + c.folder));
            EXPECT_EQ(c.baseThere, std::filesystem::exists(base));
            EXPECT_FALSE(std::filesystem::exists(dir / "home"));
        }
    }
}
#endif

// A real failed write: a full file system. The old file must stay whole and no partial file remain.
TEST(SaveConfig, AFullDiskLeavesTheOldFileIntact)
{
    StoredSettings stored;
    testutil::TempDir dir;
    const std::string mountPoint = dir.MakeDir("full");
    int rc = -1;
    // Under Wine the tmpfs is mounted on the Linux side, where the program's folder lies.
    testutil::Shell("mount -t tmpfs -o size=8k vellora-test " + testutil::ShellPath(mountPoint) + " 2>/dev/null", &rc);
    if (rc != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string path = testutil::PathIn(mountPoint, "vellora.config");
    testutil::WriteFile(path, "[vellora]\r\nparameters=-old\r\n");
    testutil::Shell("dd if=/dev/zero of=" + testutil::ShellPath(testutil::PathIn(mountPoint, "filler")) +
                    " bs=1k count=64 2>/dev/null");
    stored.GsParameters = std::string(10000, 'p');
    const bool saved = SaveConfig(path, stored);
    const std::string content = testutil::ReadFile(path);
    const std::vector<std::string> names = NamesIn(mountPoint);
    testutil::Shell("umount " + testutil::ShellPath(mountPoint));
    EXPECT_FALSE(saved);
    EXPECT_EQ("[vellora]\r\nparameters=-old\r\n", content);
    EXPECT_EQ((std::vector<std::string>{"filler", "vellora.config"}), names);
}

}  // namespace
