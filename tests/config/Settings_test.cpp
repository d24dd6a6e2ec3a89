// SPDX-License-Identifier: GPL-3.0-or-later
// The settings record and its defaults.
#include "config/Settings.h"
#include "platform/Platform.h"
#include "platform/SystemNames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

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
#ifndef _WIN32
    EXPECT_EQ("/usr/bin/gs", fresh.GsExecutable);
#else
    EXPECT_EQ("c:\\gs\\gswin32c.exe", fresh.GsExecutable);
#endif
    EXPECT_EQ("", fresh.AppDir);
    EXPECT_EQ(ConversionEngine::Batch, fresh.Engine);
}

TEST(Settings, AppDirIsTheProgramsFolderWithItsDelimiter)
{
    const std::string saved = Settings.AppDir;
    InitAppDir();
    EXPECT_EQ(std::string(VELLORA_TEST_BIN) + platform::PathDelim + "config" + platform::PathDelim, Settings.AppDir);
    Settings.AppDir = saved;
}

// The word that starts Ghostscript: the bare name only when it started so at start-up.
TEST(Settings, TheProgramToRunIsTheBareNameOnlyWhenItStartedAtStartUp)
{
    SettingsRecord settings;
    settings.GsExecutable = "/opt/Ghost Script/gs";
    settings.GsOnPath = false;
    EXPECT_EQ("/opt/Ghost Script/gs", config::ProgramToRun(settings));
    settings.GsOnPath = true;
    EXPECT_EQ(platform::kGsExecutableName, config::ProgramToRun(settings));
    EXPECT_TRUE(config::ProgramStarts(settings)) << "no probe: the bare name started at start-up";
    settings.GsOnPath = false;
    settings.GsExecutable = testutil::TempDir() / "missing gs";
    EXPECT_FALSE(config::ProgramStarts(settings));
}

TEST(Settings, ARunTakesTheProgramParametersAttributesRuleAndEngine)
{
    SettingsRecord settings;
    settings.GsOnPath = false;
    settings.GsExecutable = "/g/gs";
    settings.GsParameters = "-q -r72";
    settings.PreserveAttributes = false;
    settings.Engine = ConversionEngine::Single;
    const ConversionSettings run = config::ConversionSettingsOf(settings);
    EXPECT_EQ("/g/gs", run.program);
    EXPECT_EQ("-q -r72", run.parameters);
    EXPECT_FALSE(run.preserveAttributes);
    EXPECT_EQ(ConversionEngine::Single, run.engine);
}
