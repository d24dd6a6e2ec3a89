// SPDX-License-Identifier: GPL-3.0-or-later
// Converting without the window, in this process with the real Ghostscript: folders searched in
// the window's name order, errors one line each, --outfile under the commit rules, --newer, the
// configuration, and the exit status.
#include "cli/ConvertCommand.h"
#include "config/Settings.h"
#include "platform/Attributes.h"
#include "platform/Files.h"
#include "tests/support/CommandTest.h"
#include "tests/support/OnEachEngine.h"
#include "tests/support/PidLog.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using testutil::Lines;
using testutil::ReadFile;
using testutil::TempDir;

namespace {

const std::string kData = std::string(VELLORA_TEST_DATA) + "/convert/";

std::string Fixture(const std::string& name)
{
    return ReadFile(kData + name);
}

bool IsPdf(const std::string& path)
{
    return platform::FileExists(path) && ReadFile(path).rfind("%PDF-", 0) == 0;
}

using ConvertCommandTest = testutil::CommandTest;
using ConvertCommandRuns = testutil::OnEachEngine<ConvertCommandTest>;

}  // namespace

TEST_P(ConvertCommandRuns, AFolderIsSearchedInTheWindowsNameOrderItsSubFoldersOnlyWhenAsked)
{
    const std::string figs = dir_ / "figs";   // shown below the folder as named
    // EPS files under each of their names; PostScript files are not taken but counted.
    for (const char* name : {"b.eps", "A10.eps", "a2.eps", "sub/c.eps", "d.epsi", "E.EPSF", "p.ps", "sub/q.PS"})
        dir_.Write(std::string("figs/") + name, Fixture("halfred.eps"));
    dir_.Write("figs/notes.txt", "x");
    struct Case {
        bool recursive;
        std::vector<const char*> converted;
        const char* postScript;
        const char* summary;
    } cases[] = {
        {false, {"A10", "a2", "b", "d", "E"}, "vellora: 1 .ps file not taken; name it to convert it",
         "vellora: 5 converted, 0 up to date, 0 failed"},
        {true, {"A10", "a2", "b", "d", "E", "sub/c"}, "vellora: 2 .ps files not taken; name them to convert them",
         "vellora: 6 converted, 0 up to date, 0 failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recursive);
        // b named twice: converted once
        std::vector<std::string> words = {figs, testutil::PathIn(figs, "b.eps")};
        if (c.recursive)
            words.insert(words.begin(), "--recursive");
        ASSERT_EQ(convertcommand::kAllConverted, Convert(words, true));
        const std::string shown = out_.str();
        size_t last = 0;
        EXPECT_EQ(c.postScript, Lines(shown).front());
        for (const char* name : c.converted) {
            EXPECT_TRUE(IsPdf(dir_ / ("figs/" + std::string(name) + ".pdf"))) << name;
            const size_t at = shown.find(testutil::PathIn(figs, std::string(name) + "."));
            EXPECT_NE(std::string::npos, at) << name;
            EXPECT_LE(last, at) << name << " in the name order";
            last = at;
        }
        EXPECT_EQ(c.summary, Lines(shown).back().substr(Lines(shown).back().rfind('\r') + 1));
        EXPECT_EQ(c.recursive, platform::FileExists(dir_ / "figs/sub/c.pdf"));
        EXPECT_FALSE(platform::PathExists(dir_ / "figs/p.pdf"));
        std::filesystem::remove(testutil::FsPath(dir_ / "figs/sub/c.pdf"));
    }
    EXPECT_EQ(convertcommand::kAllConverted, Convert({"--quiet", figs}, true));
    EXPECT_EQ("", out_.str()) << "quiet: errors only";
}

TEST_P(ConvertCommandRuns, EachErrorIsOneLineNamingTheFigureAndItsCauseAndTheStatusIsOne)
{
    const std::string good = dir_.Write("good.eps", Fixture("halfred.eps"));
    const std::string broken = dir_.Write("broken.eps", Fixture("broken.eps"));
    const std::string nobox = dir_.Write("nobox.eps", Fixture("nobox.eps"));
    const std::string notes = dir_.Write("notes.txt", "x");
    const std::string missing = dir_ / "missing.eps";
    const std::string twin = dir_.Write("good.ps", Fixture("halfred.eps"));   // its PDF is good.pdf too
    const std::string wider = dir_.Write("wider.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 80 40\n"
                                                      "<< /PageSize [80.4 40] >> setpagedevice showpage\n");
    EXPECT_EQ(convertcommand::kSomeFailed, Convert({good, broken, missing, nobox, notes, twin, wider}));
    const std::vector<std::string> expected = {
        "vellora: " + missing + ": no such file or folder",
        "vellora: " + notes + ": not named as a figure (.eps, .epsi, .epsf, .ps)",
        "vellora: " + twin + ": its PDF " + (dir_ / "good.pdf") + " is that of " + good + " already",
        "vellora: " + broken + ": Ghostscript could not convert the file",
        "vellora: " + nobox + ": Cannot find bounding box in the file",
        "vellora: " + wider + ": Ghostscript did not make one page of the bounding box of the file",
    };
    const std::vector<std::string> lines = Lines(out_.str());
    ASSERT_EQ(expected.size(), lines.size()) << out_.str();
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(0u, lines[i].rfind(expected[i], 0)) << lines[i];
    EXPECT_TRUE(IsPdf(dir_ / "good.pdf"));
    EXPECT_FALSE(platform::PathExists(dir_ / "broken.pdf"));
}

#ifndef _WIN32
// A figure's name may hold line breaks and colons here: its line names it once, followed by the
// cause in the program's own words, whatever the name holds.
TEST_F(ConvertCommandTest, AFigureWhoseNameHoldsLineBreaksGetsItsCauseWhole)
{
    const std::string odd = dir_.Write("no\rbox:\n.eps", Fixture("nobox.eps"));
    EXPECT_EQ(convertcommand::kSomeFailed, Convert({odd}));
    EXPECT_EQ("vellora: " + odd + ": Cannot find bounding box in the file\n", out_.str());
}
#endif

INSTANTIATE_TEST_SUITE_P(Engines, ConvertCommandRuns, ::testing::ValuesIn(testutil::kEngines), testutil::EngineName);

// The PDF goes where --outfile says, under the rules of every commit: never onto the figure
// itself, nor onto another figure, nor onto a folder, and a folder given with it is a usage error.
TEST_F(ConvertCommandTest, OutfileNamesThePdfUnderTheCommitRules)
{
    const std::string fig = dir_.Write("fig.eps", Fixture("halfred.eps"));
    const std::string folder = dir_.MakeDir("a-folder.pdf");
    const std::string other = dir_.Write("others/other.eps", Fixture("halfred.eps"));
    const std::string dos = dir_.Write("others/dos.pdf", Fixture("dospreview.eps"));
    dir_.MakeDir("out");
    EXPECT_EQ(convertcommand::kAllConverted, Convert({"--outfile=" + (dir_ / "out/x.pdf"), fig})) << out_.str();
    EXPECT_EQ("", out_.str());
    EXPECT_TRUE(IsPdf(dir_ / "out/x.pdf"));
    EXPECT_FALSE(platform::PathExists(dir_ / "fig.pdf"));

    // why: the system's reason follows on the line, in the system's words.
    struct Case {
        std::string outfile;
        std::string input;
        int status;
        std::string line;
        bool why;
    } cases[] = {
        {fig, fig, convertcommand::kSomeFailed, "vellora: " + fig + ": Cannot write the file", false},
        {dir_ / "no-folder/y.pdf", fig, convertcommand::kSomeFailed,
         "vellora: " + fig + ": Cannot write the file: " + (dir_ / "no-folder/y.pdf"), true},
        {folder, fig, convertcommand::kSomeFailed, "vellora: " + fig + ": Cannot write the file: " + folder, false},
        // Another figure is no PDF to replace, whatever its name.
        {other, fig, convertcommand::kSomeFailed,
         "vellora: " + fig + ": Cannot write the file: " + other + ": It holds PostScript, not a PDF, and stays as it is.",
         false},
        {dos, fig, convertcommand::kSomeFailed,
         "vellora: " + fig + ": Cannot write the file: " + dos + ": It holds PostScript, not a PDF, and stays as it is.",
         false},
        {dir_ / "y.pdf", dir_.Path(), convertcommand::kUsageError, "vellora: --outfile takes a single figure, not a folder",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outfile);
        EXPECT_EQ(c.status, Convert({"--outfile", c.outfile, c.input}));
        const std::string line = Lines(out_.str()).front();
        if (c.why) {
            EXPECT_EQ(c.line + ": ", line.substr(0, c.line.size() + 2));
            EXPECT_GT(line.size(), c.line.size() + 2) << "a reason follows";
        } else {
            EXPECT_EQ(c.line, line);
        }
    }
    EXPECT_EQ(Fixture("halfred.eps"), ReadFile(fig)) << "the figure is only read";
    EXPECT_EQ(Fixture("halfred.eps"), ReadFile(other));
    EXPECT_EQ(Fixture("dospreview.eps"), ReadFile(dos));
    EXPECT_TRUE(platform::DirectoryExists(folder));
    EXPECT_FALSE(platform::PathExists(dir_ / "y.pdf"));
}

TEST_F(ConvertCommandTest, NewerSkipsOnlyTheFiguresWhosePdfIsNewer)
{
    namespace fs = std::filesystem;
    const std::string fresh = dir_.Write("fresh.eps", Fixture("halfred.eps"));
    const std::string stale = dir_.Write("stale.eps", Fixture("halfred.eps"));
    const auto now = fs::last_write_time(testutil::FsPath(fresh));
    for (const auto& [name, when] : {std::pair{"fresh.pdf", now + std::chrono::seconds(5)},
                                     std::pair{"stale.pdf", now - std::chrono::seconds(5)}}) {
        dir_.Write(name, "an earlier PDF");
        fs::last_write_time(testutil::FsPath(dir_ / name), when);
    }
    EXPECT_EQ(convertcommand::kAllConverted, Convert({"--newer", fresh, stale}, true));
    EXPECT_EQ("vellora: 1 converted, 1 up to date, 0 failed", Lines(out_.str()).back().substr(Lines(out_.str()).back().rfind('\r') + 1));
    EXPECT_EQ("an earlier PDF", ReadFile(dir_ / "fresh.pdf"));
    EXPECT_TRUE(IsPdf(dir_ / "stale.pdf"));

    EXPECT_EQ(convertcommand::kAllConverted, Convert({fresh, "--quiet"}, true));
    EXPECT_EQ("", out_.str()) << "quiet: nothing but errors";
    EXPECT_TRUE(IsPdf(dir_ / "fresh.pdf")) << "without --newer every figure is converted";
}

// The configuration named is read, or nothing is converted; its parameters reach Ghostscript,
// and the safe mode stays on whatever they say. A value the system would cut is said, and the
// built-in one used, as the window does.
TEST_F(ConvertCommandTest, TheConfigurationNamedIsReadAndItsParametersChecked)
{
    using namespace std::string_literals;
    const std::string fig = dir_.Write("fig.eps", Fixture("halfred.eps"));
    const std::string missing = dir_ / "none.config";
    const std::string cut = dir_.Write("cut.config", "[vellora]\r\nparameters=-q -dDELAYSAFER\0x\r\nghostscript="s +
                                                         testutil::RealGs() + "\r\n");
    const std::string noSafer =
        "vellora: configuration: The parameter \"-dNOSAFER\" switches off Ghostscript's safe mode and cannot be used!";
    const std::string gs = testutil::RealGs();
    // version: the PDF's header, when converted.
    struct Case {
        std::string config;
        int status;
        std::string line;
        std::string version;
    } cases[] = {
        {missing, convertcommand::kUsageError, "vellora: " + missing + ": cannot read the configuration file", ""},
        {dir_.Write("unsafe.config", "[vellora]\r\nparameters=-dNOSAFER -sDEVICE=pdfwrite\r\nghostscript=" + gs + "\r\n"),
         convertcommand::kUsageError, noSafer, ""},
        {dir_.Write("running.config", "[vellora]\r\nparameters=-q -- other.ps\r\nghostscript=" + gs + "\r\n"),
         convertcommand::kUsageError,
         "vellora: configuration: The parameter \"--\" makes Ghostscript run a file and cannot be used!", ""},
        // Written by any editor of this system: its values count as those of a CR LF file do.
        {dir_.Write("lf-unsafe.config", "[vellora]\nparameters=-dNOSAFER -sDEVICE=pdfwrite\nghostscript=" + gs + "\n"),
         convertcommand::kUsageError, noSafer, ""},
        {dir_.Write("lf.config", "[vellora]\nparameters=-q -dNOPAUSE -dBATCH -dCompatibilityLevel=1.4 -sDEVICE=pdfwrite\nghostscript=" + gs + "\n"),
         convertcommand::kAllConverted, "", "%PDF-1.4"},
        {dir_.Write("plain.config", "[vellora]\r\nparameters=-q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite\r\nghostscript=" + gs + "\r\n"),
         convertcommand::kAllConverted, "", "%PDF-1.7"},
        // No parameters in the file: the built-in ones, whose PDFs pdfTeX takes without a warning.
        {dir_.Write("builtin.config", "[vellora]\r\nghostscript=" + gs + "\r\n"), convertcommand::kAllConverted, "",
         "%PDF-1.5"},
        {cut, convertcommand::kAllConverted,
         "vellora: " + cut + ": The value of \"parameters\" in the configuration file \"" + cut +
             "\" holds a byte that cannot be passed to Ghostscript; the built-in value is used instead.",
         "%PDF-1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        config_ = c.config;
        EXPECT_EQ(c.status, Convert({fig}));
        EXPECT_EQ(c.line, out_.str().empty() ? "" : Lines(out_.str()).front());
        EXPECT_EQ(c.version, IsPdf(dir_ / "fig.pdf") ? ReadFile(dir_ / "fig.pdf").substr(0, 8) : "");
        std::filesystem::remove(testutil::FsPath(dir_ / "fig.pdf"));
    }
}

// As cp copies attributes only with -p: a read-only EPS gives a writable PDF unless the option
// asks for its attributes. Such a PDF is then kept by the next run, whose line says why.
TEST_F(ConvertCommandTest, AttributesAreCopiedOnlyWithTheOption)
{
    const std::string fig = dir_.Write("fig.eps", Fixture("halfred.eps"));
    const std::string pdf = dir_ / "fig.pdf";
    ASSERT_TRUE(platform::SetFileAttributes(fig, platform::faReadOnly | platform::faArchive));
    EXPECT_EQ(convertcommand::kAllConverted, Convert({fig})) << out_.str();
    EXPECT_FALSE(platform::IsWriteProtected(pdf));
    EXPECT_EQ(convertcommand::kAllConverted, Convert({"--preserve-attributes", fig})) << out_.str();
    EXPECT_TRUE(platform::IsWriteProtected(pdf));

    EXPECT_EQ(convertcommand::kSomeFailed, Convert({fig}));
    const std::string line = Lines(out_.str()).front();
    EXPECT_EQ(0u, line.rfind("vellora: " + fig + ": Cannot write the file: " + pdf + ": ", 0)) << line;
    EXPECT_NE(std::string::npos, line.find(": The PDF is read-only because it took the attributes of its EPS")) << line;
    for (const std::string& path : {fig, pdf})
        platform::SetFileAttributes(path, platform::faNormal);
}

// The configuration's engine and jobs reach the run as the window's do; --jobs takes the place of
// the configuration's count.
TEST_F(ConvertCommandTest, TheConfigurationsEngineAndJobsHoldUnlessAnOptionSaysOtherwise)
{
    const std::string state = dir_.MakeDir("state");
    const std::string gs = dir_.WriteStandIn("slow gs", testutil::SlowNotedGsSteps(state + "/log"));
    config_ = dir_.Write("jobs.config", testutil::ConfigText(gs, "engine=fresh\r\njobs=1\r\n"));
    const std::string figures = dir_.MakeDir("figures");
    for (int i = 0; i < 3; ++i)
        dir_.Write("figures/f" + std::to_string(i) + ".eps", Fixture("halfred.eps"));
    const struct {
        std::vector<std::string> options;
        int most;
    } cases[] = {{{}, 1}, {{"--jobs=2"}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "the configuration's" : c.options.front());
        platform::DeleteFile(state + "/log");
        std::vector<std::string> words = c.options;
        words.push_back(figures);
        EXPECT_EQ(convertcommand::kAllConverted, Convert(words)) << out_.str();
        const testutil::PidLog log = testutil::ReadPidLog(state + "/log");
        EXPECT_EQ(3u, log.processes);
        EXPECT_EQ(c.most, log.mostAtOnce);
        for (int i = 0; i < 3; ++i)
            platform::DeleteFile(dir_ / ("figures/f" + std::to_string(i) + ".pdf"));
    }
}

// --timeout, else the configuration's timeout=, ends the Ghostscript of a figure that runs past it,
// with a line naming the figure, and the run goes on with the next one.
TEST_F(ConvertCommandTest, TheTimeoutEndsAFigureThatNeverEndsAndTheRunGoesOn)
{
    const std::string endless = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{ } loop\n";
    const std::string first = dir_.Write("first.eps", endless), second = dir_.Write("second.eps", endless);
    const std::string limited = dir_.Write("limited.config", testutil::ConfigText(testutil::RealGs(), "timeout=1\r\n"));
    const std::string generous = dir_.Write("generous.config", testutil::ConfigText(testutil::RealGs(), "timeout=600\r\n"));
    const struct {
        std::string config;
        std::vector<std::string> options;
    } cases[] = {{config_, {"--timeout=1"}}, {limited, {}}, {generous, {"--timeout", "1"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        config_ = c.config;
        std::vector<std::string> words = c.options;
        words.insert(words.end(), {first, second});
        EXPECT_EQ(convertcommand::kSomeFailed, Convert(words));
        const std::vector<std::string> expected = {
            "vellora: " + first + ": Ghostscript did not finish the file within the time limit of 1 s",
            "vellora: " + second + ": Ghostscript did not finish the file within the time limit of 1 s",
        };
        EXPECT_EQ(expected, Lines(out_.str()));
        EXPECT_EQ("first.eps\ngenerous.config\nlimited.config\nsecond.eps\ntest.config\n", testutil::ListNames(dir_.Path()));
    }
}
