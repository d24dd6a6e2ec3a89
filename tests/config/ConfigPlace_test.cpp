// SPDX-License-Identifier: GPL-3.0-or-later
// Where the configuration file lives: beside the program where that works, else in the user's
// configuration folder; and the folders the configuration dialog's file dialogs start in.
#include "config/ConfigPlace.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>

namespace {

const std::string kApp = "/opt/vellora/";

#ifndef _WIN32
// The per-user folder follows the XDG rules, which only POSIX systems have.

std::string PasswordDatabaseHome()
{
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

struct PlaceCase {
    const char* what;
    bool hasConfig, writable, installBinFolder;
    bool systemHasUserFolders;
    const char* xdg;    // XDG_CONFIG_HOME; nullptr: not set
    const char* home;   // HOME
    std::string expected;
};

TEST(ConfigPlace, BesideTheProgramWhereItWorksElseInTheUsersConfigurationFolder)
{
    const std::string beside = kApp + "vellora.config";
    const PlaceCase cases[] = {
        {"a portable copy's first start", false, true, false, true, "/x/cfg", "/home/u", beside},
        {"a portable copy's saved file", true, true, false, true, "/x/cfg", "/home/u", beside},
        {"a file put beside an installed program", true, false, true, true, "/x/cfg", "/home/u", beside},
        {"a folder the user cannot write", false, false, false, true, "/x/cfg", "/home/u", "/x/cfg/vellora/vellora.config"},
        {"the install's bin folder, which root can write", false, true, true, true, "/x/cfg", "/home/u",
         "/x/cfg/vellora/vellora.config"},
        {"the install's bin folder for a user", false, false, true, true, "/x/cfg/", "/home/u",
         "/x/cfg/vellora/vellora.config"},
        {"XDG_CONFIG_HOME not set", false, false, true, true, nullptr, "/home/u", "/home/u/.config/vellora/vellora.config"},
        {"XDG_CONFIG_HOME empty", false, false, true, true, "", "/home/u/", "/home/u/.config/vellora/vellora.config"},
        {"XDG_CONFIG_HOME relative", false, false, true, true, "cfg", "/home/u", "/home/u/.config/vellora/vellora.config"},
        {"HOME relative too", false, false, true, true, "cfg", "u", PasswordDatabaseHome() + "/.config/vellora/vellora.config"},
        {"a system without users' configuration folders", false, false, true, false, "/x/cfg", "/home/u", beside},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdg ? c.xdg : "");
        testutil::ScopedEnvironment home("HOME", c.home);
        if (!c.xdg)
            unsetenv("XDG_CONFIG_HOME");
        ConfigPlaceFacts facts = ConfigPlaceFactsOf(kApp);
        facts.hasConfig = c.hasConfig;
        facts.writable = c.writable;
        facts.installBinFolder = c.installBinFolder;
        if (!c.systemHasUserFolders)
            facts.userConfigFolder.clear();
        EXPECT_EQ(c.expected, ChooseConfigPath(facts));
    }
}

TEST(ConfigPlace, FactsAreReadFromTheProgramsFolder)
{
    testutil::TempDir app;
    const std::string dir = app.Path() + "/";
    ConfigPlaceFacts facts = ConfigPlaceFactsOf(dir);
    EXPECT_EQ(dir, facts.appDir);
    EXPECT_FALSE(facts.hasConfig);
    EXPECT_TRUE(facts.writable);
    EXPECT_FALSE(facts.installBinFolder);
    EXPECT_EQ(dir + "vellora.config", StartConfigPath(dir));

    app.Write("vellora.config", "[vellora]\r\n");
    EXPECT_TRUE(ConfigPlaceFactsOf(dir).hasConfig);
    EXPECT_FALSE(ConfigPlaceFactsOf(dir + "missing/").writable);

    for (const std::string installed : {VELLORA_TEST_INSTALL_BINDIR, VELLORA_TEST_PACKAGE_BINDIR}) {
        SCOPED_TRACE(installed);
        if (!std::filesystem::is_directory(installed))
            continue;
        EXPECT_TRUE(IsInstallBinFolder(installed + "/"));
        EXPECT_TRUE(IsInstallBinFolder(installed + "/../" + std::filesystem::path(installed).filename().string()))
            << "known by the folder, not by its name";
        EXPECT_TRUE(ConfigPlaceFactsOf(installed + "/").installBinFolder);
    }
}

// Open starts where the file is or would be; Save makes the user's folder first, so that a file
// saved under the program's name lands where the next start looks for it.
TEST(ConfigPlace, TheFileDialogsStartInTheConfigurationsFolderOrTheNearestOneAbove)
{
    testutil::TempDir temp;
    const std::string base = temp / "config";
    testutil::ScopedEnvironment xdg("XDG_CONFIG_HOME", base);
    const std::string own = base + "/vellora/";
    const std::string elsewhere = temp / "gone/away/other.config";
    struct Case {
        const char* what;
        std::string configPath, open, save;
        bool ownMadeBySave;
    } cases[] = {
        {"an existing folder", temp / "kept.config", temp.Path() + "/", temp.Path() + "/", false},
        {"the user's folder, not there yet", own + "vellora.config", temp.Path() + "/", own, true},
        {"another folder that is gone", elsewhere, temp.Path() + "/", temp.Path() + "/", false},
        {"no folder at all", "vellora.config", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(base);
        EXPECT_EQ(c.open, OpenDialogFolder(c.configPath));
        EXPECT_FALSE(std::filesystem::exists(base)) << "opening makes nothing";
        EXPECT_EQ(c.save, MakeSaveDialogFolder(c.configPath));
        EXPECT_EQ(c.ownMadeBySave, std::filesystem::is_directory(own));
        EXPECT_FALSE(std::filesystem::exists(temp / "gone"));
    }
}

#else

// Each user's configuration folder on Windows is the roaming application data folder. A copy of
// the program in a folder of its own keeps its configuration beside it; an installed one, under
// Program Files, keeps it in that folder, also where the user may write to Program Files, unless
// a configuration lies beside it already.
TEST(ConfigPlace, OnWindowsAnInstalledProgramKeepsItsConfigurationInTheUsersFolder)
{
    const std::string appData = std::getenv("APPDATA") ? std::getenv("APPDATA") : "";
    ASSERT_FALSE(appData.empty());
    testutil::TempDir portable;
    const std::string dir = platform::IncludeTrailingPathDelimiter(portable.Path());
    const ConfigPlaceFacts facts = ConfigPlaceFactsOf(dir);
    EXPECT_EQ(appData, facts.userConfigFolder);
    EXPECT_FALSE(facts.installBinFolder);
    EXPECT_EQ(dir + "vellora.config", StartConfigPath(dir));

    const std::string programs = std::getenv("ProgramFiles") ? std::getenv("ProgramFiles") : "";
    ASSERT_FALSE(programs.empty());
    const std::string installed = programs + "\\vellora-test-" + platform::RandomName(8) + "\\";
    if (!std::filesystem::create_directory(testutil::FsPath(installed)))
        GTEST_SKIP() << "Program Files takes no new folder from this user";
    const std::string inUsersFolder = appData + "\\vellora\\vellora.config";
    for (const std::string& named : {installed, platform::LowerAscii(installed), platform::ShortPathName(installed)}) {
        SCOPED_TRACE(named);
        EXPECT_TRUE(IsInstallBinFolder(named));
        EXPECT_EQ(inUsersFolder, StartConfigPath(named));
    }
    EXPECT_FALSE(IsInstallBinFolder(programs + "X\\")) << "a folder whose name only begins so";
    testutil::WriteFile(installed + "vellora.config", "[vellora]\r\n");
    EXPECT_EQ(installed + "vellora.config", StartConfigPath(installed));
    std::filesystem::remove_all(testutil::FsPath(installed));
}

#endif

}  // namespace
