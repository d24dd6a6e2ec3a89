// Settings and the Ghostscript probes.
#include "app/utils.h"
#include "platform/Platform.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

TEST(Settings, StartsWithTheDefaults)
{
    const SettingsRecord fresh;
    EXPECT_TRUE(fresh.BeepWhenDone);
    EXPECT_FALSE(fresh.ExitWhenDone);
    EXPECT_FALSE(fresh.ShowFindingResults);
    EXPECT_FALSE(fresh.AskConfirmations);
    EXPECT_TRUE(fresh.PreserveAttributes);
    EXPECT_FALSE(fresh.GsOnPath);
    EXPECT_EQ("vellora.config", fresh.ConfigPath);
    EXPECT_EQ("-q -dNOPAUSE -dBATCH -dDOINTERPOLATE -dUseFlateCompression=true -sDEVICE=pdfwrite -r600",
              fresh.GsParameters);
    EXPECT_EQ("/usr/bin/gs", fresh.GsExecutable);
    EXPECT_EQ("", fresh.AppDir);
    EXPECT_EQ(ConversionEngine::Batch, fresh.Engine);
}

TEST(Settings, AppDirIsTheProgramsFolderWithItsDelimiter)
{
    const std::string saved = Settings.AppDir;
    InitAppDir();
    EXPECT_EQ(std::string(VELLORA_TEST_BIN) + "/app/", Settings.AppDir);
    Settings.AppDir = saved;
}

TEST(Probes, TellWhetherGhostscriptStarts)
{
    testutil::TempDir dir;
    // A folder with a space holding a link to the real executable.
    const std::string spaced = dir.MakeDir("Ghost Script");
    ASSERT_EQ(0, symlink("/usr/bin/gs", (spaced + "/gs").c_str()));
    const std::string script = dir.WriteProgram("it's $x", "#!/bin/sh\nexit 7\n");

    EXPECT_TRUE(ProbeGsExecutable("/usr/bin/gs"));
    EXPECT_TRUE(ProbeGsExecutable(spaced + "/gs"));
    EXPECT_TRUE(ProbeGsExecutable(script)) << "any program that starts, whatever it answers";
    EXPECT_FALSE(ProbeGsExecutable(dir / "missing/gs"));
    EXPECT_FALSE(ProbeGsExecutable(""));

    EXPECT_TRUE(ProbeGsOnPath());
    const std::string path = std::getenv("PATH");
    setenv("PATH", dir.Path().c_str(), 1);
    EXPECT_FALSE(ProbeGsOnPath());
    setenv("PATH", path.c_str(), 1);
}

TEST(Probes, OpenNoDisplayAndSucceedWithTheRealGhostscript)
{
    // A program that records the words it was started with.
    testutil::TempDir dir;
    const std::string recorder = dir.WriteProgram("record", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
    ASSERT_TRUE(ProbeGsExecutable(recorder));
    EXPECT_EQ("-q\n-dNODISPLAY\n-dNOPAUSE\n-dBATCH\n", testutil::ReadFile(recorder + ".args"));
    // Without a display device Ghostscript also ends cleanly where there is no display at all.
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    platform::LaunchOptions gs;
    gs.arguments = {"/usr/bin/gs", "-q", "-dNODISPLAY", "-dNOPAUSE", "-dBATCH"};
    EXPECT_EQ(0, RunAndWait(gs, 0));
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
}

TEST(Probes, AProgramThatNeverEndsCountsAsStartedAndIsEnded)
{
    testutil::TempDir dir;
    const std::string endless = dir.WriteProgram("endless", "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 600\n");
    EXPECT_TRUE(ProbeGsExecutable(endless));
    const pid_t pid = std::stoi(testutil::ReadFile(endless + ".pid"));
    EXPECT_NE(0, kill(pid, 0)) << "the probed program was ended";
}

TEST(RunAndWait, GivesTheExitCode)
{
    platform::LaunchOptions launch;
    launch.arguments = {"/bin/sh", "-c", "exit 3"};
    EXPECT_EQ(3, RunAndWait(launch, 0));
    launch.arguments = {"/nonexistent/program"};
    EXPECT_EQ(-1, RunAndWait(launch, 0));
}
