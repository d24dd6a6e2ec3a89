// SPDX-License-Identifier: GPL-3.0-or-later
// The settings record and its defaults.
#include "config/Settings.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/SystemNames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    EXPECT_EQ("-q -dNOPAUSE -dBATCH -dDOINTERPOLATE -dUseFlateCompression=true -sDEVICE=pdfwrite -r600 "
              "-dCompatibilityLevel=1.5",
              fresh.GsParameters);
    EXPECT_EQ(fresh.GsParameters, StoredSettings().GsParameters) << "a new configuration's";
#ifndef _WIN32
    EXPECT_EQ("/usr/bin/gs", fresh.GsExecutable);
#else
    EXPECT_EQ("c:\\gs\\gswin32c.exe", fresh.GsExecutable);
#endif
    EXPECT_EQ("", fresh.AppDir);
    EXPECT_EQ(ConversionEngine::Parallel, fresh.Engine);
}

TEST(Settings, AppDirIsTheProgramsFolderWithItsDelimiter)
{
    const std::string saved = Settings.AppDir;
    InitAppDir();
    EXPECT_EQ(std::string(VELLORA_TEST_BIN) + platform::PathDelim + "config" + platform::PathDelim, Settings.AppDir);
    Settings.AppDir = saved;
}

// The configured executable runs when it starts, whatever is on the search path; the bare name
// only when it does not, and nothing when neither starts. Found or probed, the choice is the
// same, and only the probe starts the executable to see.
TEST(Settings, TheProgramToRunIsTheConfiguredExecutableWhenItStarts)
{
    const testutil::TempDir dir;
    const std::string starts = dir / "starts";
    const std::string wrapper = dir.WriteStandIn("wrapper", "note-last " + starts + "\n");
    const std::string missing = dir / "missing" + platform::PathDelim + platform::kGsExecutableName;
    const struct {
        std::string configured;
        bool onPath;
        std::string program;
    } cases[] = {
        {wrapper, true, wrapper},
        {wrapper, false, wrapper},
        {missing, true, platform::kGsExecutableName},
        {missing, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured + (c.onPath ? " with" : " without") + " Ghostscript on the path");
        SettingsRecord settings;
        settings.GsExecutable = c.configured;
        settings.GsOnPath = c.onPath;
        std::filesystem::remove(testutil::FsPath(starts));
        EXPECT_EQ(c.program, FindGhostscript(config::GsCandidatesOf(settings)));
        EXPECT_FALSE(platform::PathExists(starts)) << "nothing was started";
        EXPECT_EQ(c.program, ProbeGhostscript(config::GsCandidatesOf(settings)));
        EXPECT_EQ(c.configured == wrapper ? "-dBATCH\n" : "", testutil::ReadFile(starts)) << "started once to see";
    }
}

TEST(Settings, ARunTakesTheProgramParametersAttributesRuleEngineJobsAndTimeout)
{
    SettingsRecord settings;
    const testutil::TempDir dir;
    settings.GsOnPath = false;
    settings.GsExecutable = dir.WriteStandIn("g gs", "");
    settings.GsParameters = "-q -r72";
    settings.PreserveAttributes = false;
    settings.Engine = ConversionEngine::Single;
    settings.Jobs = 3;
    settings.Timeout = 20;
    const ConversionSettings run =
        config::ConversionSettingsOf(settings, ProbeGhostscript(config::GsCandidatesOf(settings)));
    EXPECT_EQ(settings.GsExecutable, run.program);
    EXPECT_EQ("-q -r72", run.parameters);
    EXPECT_FALSE(run.preserveAttributes);
    EXPECT_EQ(ConversionEngine::Single, run.engine);
    EXPECT_EQ(3, run.jobs);
    EXPECT_EQ(20, run.timeoutSeconds);
}
