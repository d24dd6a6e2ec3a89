// SPDX-License-Identifier: GPL-3.0-or-later
// The settings record and its defaults.
#include "config/Settings.h"
#include "platform/Platform.h"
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
