// SPDX-License-Identifier: GPL-3.0-or-later
// The Ghostscript probes and the run of a program to its end.
#include "ghostscript/GsProcess.h"
#include "platform/Names.h"
#include "platform/Process.h"
#include "platform/SystemNames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#ifndef _WIN32
#include <unistd.h>
#endif

TEST(Probes, TellWhetherGhostscriptStarts)
{
    testutil::TempDir dir;
    const std::string gs = testutil::RealGs();
    // A folder with a space holding the real executable.
    const std::string spaced = dir.MakeDir("Ghost Script");
#ifndef _WIN32
    ASSERT_EQ(0, symlink(gs.c_str(), (testutil::PathIn(spaced, "gs")).c_str()));
#else
    std::filesystem::copy_file(gs, spaced + "\\gswin32c.exe");
#endif
    const std::string standIn = dir.WriteStandIn("it's $x %PATH%", "exit 7");

    EXPECT_TRUE(ProbeGsExecutable(gs));
    EXPECT_TRUE(ProbeGsExecutable(spaced + platform::PathDelim + platform::kGsExecutableName));
    EXPECT_TRUE(ProbeGsExecutable(standIn)) << "any program that starts, whatever it answers";
    EXPECT_FALSE(ProbeGsExecutable(dir / "missing" + platform::PathDelim + platform::kGsExecutableName));
    EXPECT_FALSE(ProbeGsExecutable(""));

    EXPECT_TRUE(ProbeGsOnPath());
    {
        const testutil::ScopedEnvironment path("PATH", dir.Path());
        EXPECT_FALSE(ProbeGsOnPath());
    }
    EXPECT_TRUE(ProbeGsOnPath());
}

TEST(Probes, OpenNoDisplayAndSucceedWithTheRealGhostscript)
{
    // A program that records the words it was started with.
    testutil::TempDir dir;
    const std::string recorder = dir.WriteStandIn("record", "lines " + (dir / "record.args"));
    ASSERT_TRUE(ProbeGsExecutable(recorder));
    EXPECT_EQ("-q\n-dNODISPLAY\n-dNOPAUSE\n-dBATCH\n", testutil::ReadFile(dir / "record.args"));
    // Without a display device Ghostscript also ends cleanly where there is no display at all.
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    testutil::SetEnvironment("DISPLAY", nullptr);
    platform::LaunchOptions gs;
    gs.arguments = {testutil::RealGs(), "-q", "-dNODISPLAY", "-dNOPAUSE", "-dBATCH"};
    EXPECT_EQ(0, RunAndWait(gs));
    if (display)
        testutil::SetEnvironment("DISPLAY", saved.c_str());
}

TEST(Probes, AProgramThatNeverEndsCountsAsStartedAndIsEnded)
{
    testutil::TempDir dir;
    const std::string endless = dir.WriteStandIn("endless", "pid " + (dir / "endless.pid") + "\nsleep 600");
    EXPECT_TRUE(ProbeGsExecutable(endless));
    const int pid = std::stoi(testutil::ReadFile(dir / "endless.pid"));
    EXPECT_FALSE(testutil::ProcessAlive(pid)) << "the probed program was ended";
}

TEST(RunAndWait, GivesTheExitCode)
{
    testutil::TempDir dir;
    platform::LaunchOptions launch;
    launch.arguments = {dir.WriteStandIn("three", "exit 3")};
    EXPECT_EQ(3, RunAndWait(launch));
#ifndef _WIN32
    launch.arguments = {"/bin/sh", "-c", "exit 3"};
    EXPECT_EQ(3, RunAndWait(launch));
#endif
    launch.arguments = {"/nonexistent/program"};
    EXPECT_EQ(-1, RunAndWait(launch));
}
