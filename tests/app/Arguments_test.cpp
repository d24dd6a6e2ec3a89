// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: what is the program's, what is Qt's, what is a figure or folder; and the real
// program answering --help, --version and a bad option with no display at all.
#include "app/Arguments.h"
#include "platform/Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Action = ProgramArguments::Action;
using Words = std::vector<std::string>;

namespace {

// The shell command that starts the real program with nothing to show it on: no display and no
// Qt platform chosen. Under Wine the Windows program is started by Wine on the Linux side.
std::string Program()
{
    const std::string clean = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u WINEQT_QPA_PLATFORM ";
    return testutil::UnderWine() ? clean + "wine " + testutil::ShellPath(VELLORA_PROGRAM)
                                 : clean + testutil::ShellPath(VELLORA_PROGRAM);
}

// The program names itself "vellora" on every system, as its messages about files do.
const std::string kName = "vellora";

// text with NAME replaced by the program's name.
std::string Named(const std::string& text)
{
    std::string out = text;
    for (size_t at = out.find("NAME"); at != std::string::npos; at = out.find("NAME", at + kName.size()))
        out.replace(at, 4, kName);
    return out;
}

// A console program's text output: CR LF ends its lines on Windows, LF elsewhere.
std::string WithLf(std::string text)
{
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

}  // namespace

TEST(Arguments, TellTheProgramsOptionsQtsOptionsAndPathsApart)
{
    struct Case {
        Words args;   // after the program's name
        Action action;
        Words qt;     // after the program's name
        Words paths;
        std::string error;
    } cases[] = {
        {{}, Action::Run, {}, {}, ""},
        {{"a.eps", "figures/", "b.EPS"}, Action::Run, {}, {"a.eps", "figures/", "b.EPS"}, ""},
        {{"--help"}, Action::Help, {}, {}, ""},
        {{"a.eps", "-h", "--bogus"}, Action::Help, {}, {"a.eps"}, ""},
        {{"--version"}, Action::Version, {}, {}, ""},
        {{"-platform", "offscreen", "a.eps", "--style", "fusion", "-reverse"}, Action::Run,
         {"-platform", "offscreen", "--style", "fusion", "-reverse"}, {"a.eps"}, ""},
        {{"-style=fusion", "-display", ":1", "-qwindowgeometry", "400x300+0+0", "f.eps"}, Action::Run,
         {"-style=fusion", "-display", ":1", "-qwindowgeometry", "400x300+0+0"}, {"f.eps"}, ""},
        {{"--", "-platform", "--help", "-x.eps"}, Action::Run, {}, {"-platform", "--help", "-x.eps"}, ""},
        {{"-", "a.eps"}, Action::Run, {}, {"-", "a.eps"}, ""},
        {{"-x"}, Action::Fail, {}, {}, "unknown option '-x'"},
        {{"a.eps", "--verbose"}, Action::Fail, {}, {"a.eps"}, "unknown option '--verbose'"},
        {{"-style"}, Action::Fail, {}, {}, "option '-style' needs a value"},
        {{"-platform=offscreen"}, Action::Fail, {}, {}, "unknown option '-platform=offscreen'"},
    };
    for (const Case& c : cases) {
        Words args = {"/usr/bin/vellora"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        const ProgramArguments parsed = ParseArguments(args);
        EXPECT_EQ(c.action, parsed.action);
        Words qt = {"/usr/bin/vellora"};
        qt.insert(qt.end(), c.qt.begin(), c.qt.end());
        EXPECT_EQ(qt, parsed.qtArguments);
        EXPECT_EQ(c.paths, parsed.paths);
        EXPECT_EQ(c.error, parsed.error);
    }
}

// The real program, without DISPLAY or a chosen Qt platform: these answers need no window.
TEST(Arguments, TheProgramAnswersWithoutADisplay)
{
    struct Case {
        const char* args;
        int exitCode;
        const char* stdoutStart;   // empty: nothing on standard output
        const char* stderrText;
    } cases[] = {
        {"--help", 0, "Usage: NAME [OPTION]... [FILE.eps | FOLDER]...\n", ""},
        {"-h", 0, "Usage: NAME ", ""},
        {"--version", 0, "vellora 3.0\n", ""},
        {"--frobnicate a.eps", 2, "", "NAME: unknown option '--frobnicate'\nTry 'NAME --help' for more information.\n"},
        {"-style", 2, "", "NAME: option '-style' needs a value\nTry 'NAME --help' for more information.\n"},
    };
    testutil::TempDir temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        int status = -1;
        const std::string errPath = temp / "stderr";
        const std::string out = WithLf(testutil::Shell(Program() + " " + c.args + " 2>" + testutil::ShellPath(errPath), &status));
        EXPECT_EQ(c.exitCode, status);
        EXPECT_EQ(0u, out.rfind(Named(c.stdoutStart), 0)) << out;
        if (!*c.stdoutStart) {
            EXPECT_EQ("", out);
        } else {
            EXPECT_EQ('\n', out.back()) << "the last line ends, so that the shell's prompt starts a line of its own";
        }
        EXPECT_EQ(Named(c.stderrText), WithLf(testutil::ReadFile(errPath)));
    }
}

// Without a display the program starts only when Qt gets the -platform given to the program.
TEST(Arguments, QtsOwnOptionsReachQt)
{
    testutil::TempDir temp;
    int status = -1;
    const std::string prefix = "cd " + testutil::ShellPath(temp.Path()) + " && timeout 2 " + Program();
    const std::string log = testutil::Shell(prefix + " -platform offscreen 2>&1", &status);
    EXPECT_EQ(124, status) << "still running when stopped: " << log;
#ifndef _WIN32
    // Windows' own platform needs no display to start on. Without one the window's program says
    // so in a line, and how to convert instead, rather than aborting in Qt.
    const std::string said = testutil::Shell(prefix + " 2>&1", &status);
    EXPECT_EQ(2, status) << said;
    EXPECT_EQ("vellora: no display to show the window on; to convert without one: vellora --convert FILE.eps|FOLDER...\n", said);
#endif
}

// The real program converts with no display at all: off a terminal it writes nothing but its
// errors, one line each, and its status tells how it went.
TEST(Arguments, TheProgramConvertsWithoutADisplay)
{
    testutil::TempDir temp;
    const std::string config = temp.Write("gs.config", "[vellora]\r\nghostscript=" + testutil::RealGs() + "\r\n");
    const std::string good = temp.Write("fig.epsi", testutil::ReadFile(std::string(VELLORA_TEST_DATA) + "/convert/halfred.eps"));
    const std::string bad = temp.Write("nobox.eps", testutil::ReadFile(std::string(VELLORA_TEST_DATA) + "/convert/nobox.eps"));
    struct Case {
        std::string args;
        int exitCode;
        std::string stderrText;
        const char* pdf;
    } cases[] = {
        {testutil::ShellWord(good), 0, "", "fig.pdf"},
        {"--outfile=" + testutil::ShellWord(temp / "out.pdf") + " " + testutil::ShellWord(good), 0, "", "out.pdf"},
        {testutil::ShellWord(bad), 1, "vellora: " + bad + ": Cannot find bounding box in the file\n", nullptr},
        {"--jobs", 2, "NAME: option '--jobs' needs a value\nTry 'NAME --help' for more information.\n", nullptr},
    };
    // The program's own paths are handed to it, as its messages name them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        int status = -1;
        const std::string errPath = temp / "stderr";
        const std::string out = testutil::Shell(Program() + " --convert --config=" + testutil::ShellWord(config) + " " +
                                                    c.args + " 2>" + testutil::ShellPath(errPath),
                                                &status);
        EXPECT_EQ(c.exitCode, status);
        EXPECT_EQ("", out);
        EXPECT_EQ(c.exitCode == 2 ? Named(c.stderrText) : c.stderrText, WithLf(testutil::ReadFile(errPath)));
        if (c.pdf) {
            EXPECT_EQ(0u, testutil::ReadFile(temp / c.pdf).rfind("%PDF-", 0)) << c.pdf;
        }
    }
}

// A wildcard given to the program: on Windows, where cmd.exe leaves it to the program, every figure
// it matches is converted; on POSIX the shell has had its turn, and the word names a file.
TEST(Arguments, TheProgramExpandsWildcardsWhereTheSystemLeavesItToIt)
{
    testutil::TempDir temp;
    const std::string config = temp.Write("gs.config", "[vellora]\r\nghostscript=" + testutil::RealGs() + "\r\n");
    const std::string figure = testutil::ReadFile(std::string(VELLORA_TEST_DATA) + "/convert/halfred.eps");
    temp.Write("w1.eps", figure);
    temp.Write("w2.EPS", figure);
    const std::string pattern = temp / "w*.eps";
    int status = -1;
    const std::string errPath = temp / "stderr";
    testutil::Shell(Program() + " --convert --config=" + testutil::ShellWord(config) + " " + testutil::ShellWord(pattern) +
                        " 2>" + testutil::ShellPath(errPath),
                    &status);
#ifdef _WIN32
    EXPECT_EQ(0, status) << testutil::ReadFile(errPath);
    EXPECT_EQ("", WithLf(testutil::ReadFile(errPath)));
    EXPECT_EQ("gs.config\nstderr\nw1.eps\nw1.pdf\nw2.EPS\nw2.pdf\n", testutil::ListNames(temp.Path()));
#else
    EXPECT_EQ(1, status);
    EXPECT_EQ("vellora: " + pattern + ": no such file or folder\n", testutil::ReadFile(errPath));
    EXPECT_EQ("gs.config\nstderr\nw1.eps\nw2.EPS\n", testutil::ListNames(temp.Path()));
#endif
}

#ifndef _WIN32
// Without Ghostscript on the search path or at the configured place nothing is tried: one line
// says what is missing and where it was looked for.
TEST(Arguments, TheProgramSaysOnceWhenThereIsNoGhostscript)
{
    testutil::TempDir temp;
    const std::string config = temp.Write("nogs.config", "[vellora]\r\nghostscript=" + (temp / "no-gs") + "\r\n");
    const std::string fig = temp.Write("fig.eps", testutil::ReadFile(std::string(VELLORA_TEST_DATA) + "/convert/halfred.eps"));
    int status = -1;
    const std::string said = testutil::Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH=" +
                                                 testutil::ShellWord(temp.Path()) + " " + testutil::ShellPath(VELLORA_PROGRAM) +
                                                 " --convert --config=" +
                                                 testutil::ShellWord(config) + " " + testutil::ShellWord(fig) + " 2>&1",
                                             &status);
    EXPECT_EQ(1, status);
    EXPECT_EQ("vellora: cannot start Ghostscript: " + (temp / "no-gs") + " is not found; put gs on $PATH or configure its path\n", said);
    EXPECT_FALSE(platform::PathExists(temp / "fig.pdf"));
}

// A request to end the program ends the run as Cancel does: Ghostscript is ended, the figure
// gets no PDF, the private folder goes, and the line and the status say so.
TEST(Arguments, AnInterruptEndsTheConversionProperly)
{
    testutil::TempDir temp;
    const std::string work = temp.MakeDir("tmp");
    const std::string started = temp / "started";
    const std::string gs = temp.WriteStandIn("slow-gs", "touch " + started + "\nsleep 20\n");
    // Without the server, whose start would look at the stand-in first: it starts only to convert.
    const std::string config = temp.Write("slow.config", "[vellora]\r\nghostscript=" + gs + "\r\nserver=off\r\n");
    const std::string fig = temp.Write("fig.eps", testutil::ReadFile(std::string(VELLORA_TEST_DATA) + "/convert/halfred.eps"));
    const std::string run = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH=" + testutil::ShellWord(temp / "no-bin") +
                            " TMPDIR=" + testutil::ShellWord(work) + " " + testutil::ShellPath(VELLORA_PROGRAM) +
                            " --convert --config=" + testutil::ShellWord(config) + " " + testutil::ShellWord(fig);
    const std::string said = testutil::Shell(
        "(" + run + " & pid=$!; n=0; while [ ! -e " + testutil::ShellWord(started) + " ] && [ $n -lt 100 ]; do sleep 0.1; "
        "n=$((n+1)); done; kill -TERM $pid; wait $pid; echo \"status $?\") 2>&1");
    EXPECT_EQ("vellora: interrupted: 1 of 1 figures not converted\nstatus 1\n", said);
    EXPECT_TRUE(platform::PathExists(started)) << "Ghostscript was under way";
    EXPECT_FALSE(platform::PathExists(temp / "fig.pdf"));
    EXPECT_EQ("", testutil::ListNames(work)) << "the private folder is gone";
}
#endif
