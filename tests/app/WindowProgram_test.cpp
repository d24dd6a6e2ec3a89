// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' program apart from the program: the program's folder seen from it (where the
// configuration beside the program is), and the program started where the windows' program is
// missing.
#include "app/WindowProgram.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// An install's windows' program in libexec/vellora/ belongs to the program in the bin/ beside it;
// anywhere else, or without that program, its folder is its own.
TEST(WindowProgram, TheProgramsFolderIsTheBinBesideAnInstallsLibexec)
{
    testutil::TempDir dir;
    dir.Write("usr/bin/vellora", "");
    dir.Write("usr/libexec/vellora/vellora-window", "");
    dir.Write("opt/libexec/vellora/vellora-window", "");   // no bin/vellora beside it
    dir.Write("build/app/vellora-window", "");
    dir.Write("usr/lib/vellora/vellora-window", "");
    const struct {
        const char* program;
        const char* folder;
    } cases[] = {
        {"usr/libexec/vellora/vellora-window", "usr/bin/"},
        {"opt/libexec/vellora/vellora-window", "opt/libexec/vellora/"},
        {"build/app/vellora-window", "build/app/"},
        {"usr/lib/vellora/vellora-window", "usr/lib/vellora/"},
        {"usr/bin/vellora", "usr/bin/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dir / c.folder, ProgramFolderOf(dir / c.program)) << c.program;
}

#ifndef _WIN32
// A program without its windows' program says so and fails, instead of opening nothing; its
// command line still answers.
TEST(WindowProgram, AProgramWithoutItsWindowsProgramSaysSo)
{
    testutil::TempDir dir;
    const std::string program = dir.MakeDir("bin") + "/vellora";
    std::filesystem::copy_file(VELLORA_PROGRAM, program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    int status = -1;
    const std::string said = testutil::Shell(testutil::ShellPath(program) + " -platform offscreen 2>&1", &status);
    EXPECT_EQ(2, status);
    EXPECT_EQ("vellora: the window's program vellora-window is missing beside vellora and in ../libexec/vellora/\n", said);
    EXPECT_EQ(0u, testutil::Shell(testutil::ShellPath(program) + " --version", &status).rfind("vellora ", 0));
    EXPECT_EQ(0, status);
}
#endif
