// SPDX-License-Identifier: GPL-3.0-or-later
// vellora --convert --watch with the real Ghostscript: the watch runs on this thread while a
// second one changes real files the ways people and programs change them, and waits for each PDF
// to follow (never for a time). Each version of a figure is a square of a side of its own, which
// its PDF's page tells. A real interrupt to a real program ends it with nothing left behind.
#include "cli/ConvertCommand.h"
#include "cli/WatchCommand.h"
#include "config/Settings.h"
#include "formats/PdfCheck.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "tests/support/ConfigText.h"
#include "tests/support/OnEachEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using testutil::FsPath;
using testutil::PathIn;
using testutil::TempDir;

namespace {

namespace fs = std::filesystem;

// A figure whose box is a square of side points, filled.
std::string Square(int side)
{
    const std::string s = std::to_string(side);
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " + s + " " + s + "\n%%EndComments\n0 0 " + s + " " + s +
           " rectfill\nshowpage\n%%EOF\n";
}

bool PdfOfSide(const std::string& pdf, int side)
{
    platform::File file = platform::OpenRegularFile(pdf);
    return file.IsOpen() && pdfcheck::IsSinglePageOfBox(file, side, side);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Converted(const std::string& shown)
{
    return "vellora: " + shown + ": converted";
}

// A PDF beside the figure, newer than it: the figure is up to date.
void WriteNewerPdf(const std::string& figure)
{
    const std::string pdf = platform::ChangeFileExt(figure, ".pdf");
    testutil::WriteFile(pdf, "%PDF- an earlier PDF");
    fs::last_write_time(FsPath(pdf), fs::last_write_time(FsPath(figure)) + std::chrono::seconds(5));
}

class WatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Settings;
        config_ = dir_.Write("test.config", testutil::ConfigText(testutil::RealGs()));
    }
    void TearDown() override { Settings = saved_; }
    void UseEngine(ConversionEngine engine)
    {
        const char* names[] = {"default", "fresh", "single"};
        engineOption_ = std::string("--engine=") + names[static_cast<int>(engine)];
    }

    // Runs vellora --convert --watch with these words on this thread while person acts on
    // another, from the moment the watch watches (its first run is over); the watch is stopped
    // once person is done. What it wrote is in out_.
    int Watch(std::vector<std::string> words, const std::function<void()>& person)
    {
        words.insert(words.begin(), {"--watch", "--config=" + config_});
        if (!engineOption_.empty())
            words.insert(words.begin(), engineOption_);
        const ConvertOptionsParse parsed = ParseConvertOptions(words);
        EXPECT_EQ(ConvertOptionsParse::Outcome::Run, parsed.outcome) << parsed.error;
        EXPECT_TRUE(parsed.options.watch);
        watchEnded_ = false;
        std::atomic<bool> personDone{false};
        std::thread acting;
        const auto stopped = [&] {
            if (!acting.joinable())
                acting = std::thread([&] {
                    person();
                    personDone = true;
                });
            return personDone.load();
        };
        out_.str("");
        const int status = RunWatchCommand(parsed.options, {out_, false, 0}, stopped);
        watchEnded_ = true;
        if (acting.joinable())
            acting.join();
        return status;
    }

    // Waits until done says yes: at most a minute, which no change on a loaded machine takes;
    // false at once when the watch ended.
    bool Eventually(const std::function<bool()>& done) const
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            if (watchEnded_ || std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Waits until the watch has ended without being stopped; false after a minute.
    bool EndsByItself() const
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!watchEnded_ && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return watchEnded_;
    }

    TempDir dir_;
    std::string config_;
    std::string engineOption_;   // empty: the configuration's engine
    std::ostringstream out_;
    std::atomic<bool> watchEnded_{false};

private:
    SettingsRecord saved_;
};

using WatchRuns = testutil::OnEachEngine<WatchTest>;

}  // namespace

// The first run converts only what is out of date, and a figure renamed away and back is as it
// was; then every figure follows each change made to it, with one line per conversion: a write
// at once, a write in pieces (nothing is taken while the writer holds it open), an editor's save
// by a rename over it, a save after a backup by rename, figures in a new folder, and a figure
// deleted (its PDF stays). The program's own PDFs bring no conversion.
TEST_P(WatchRuns, EachFigureFollowsItsChangesTheWaysTheyAreMade)
{
    const std::string figs = dir_.MakeDir("figs");
    const std::string a = dir_.Write("figs/a.eps", Square(10));
    WriteNewerPdf(a);
    const std::string b = dir_.Write("figs/b.eps", Square(11));
    const auto pdf = [](const std::string& figure) { return platform::ChangeFileExt(figure, ".pdf"); };
    const std::string c = PathIn(figs, "c.eps"), d = PathIn(figs, "d.eps"), s = PathIn(figs, "s.eps");
    const std::string m = PathIn(figs, "new/m.eps"), n = PathIn(figs, "new/deeper/n.eps");
    const int status = Watch({"-r", figs}, [&] {
        EXPECT_TRUE(Eventually([&] { return PdfOfSide(pdf(b), 11); })) << "out of date at the start";

        fs::rename(FsPath(a), FsPath(a + ".away"));
        fs::rename(FsPath(a + ".away"), FsPath(a));
        testutil::WriteFile(s, Square(15));   // converted after a is back
        EXPECT_TRUE(Eventually([&] { return PdfOfSide(pdf(s), 15); }));
        EXPECT_FALSE(PdfOfSide(pdf(a), 10)) << "a figure back as it was is not converted again";

        testutil::WriteFile(a, Square(20));
        EXPECT_TRUE(Eventually([&] { return PdfOfSide(pdf(a), 20); })) << "written at once";

        {
            const std::string whole = Square(21);
            std::ofstream writer(FsPath(a), std::ios::binary | std::ios::trunc);
            writer << whole.substr(0, whole.size() / 2) << std::flush;
            // c is converted after a's first piece has been quiet longer than it takes
            testutil::WriteFile(c, Square(30));
            EXPECT_TRUE(Eventually([&] { return PdfOfSide(pdf(c), 30); }));
            EXPECT_TRUE(PdfOfSide(pdf(a), 20)) << "a figure still being written is not taken";
            writer << whole.substr(whole.size() / 2);
        }
        EXPECT_TRUE(Eventually([&] { return PdfOfSide(pdf(a), 21); })) << "written in pieces";

        testutil::WriteFile(a + ".tmp", Square(22));
        fs::rename(FsPath(a + ".tmp"), FsPath(a));
        EXPECT_TRUE(Eventually([&] { return PdfOfSide(pdf(a), 22); })) << "renamed over";

        fs::rename(FsPath(a), FsPath(a + "~"));
        testutil::WriteFile(a, Square(23));
        fs::remove(FsPath(a + "~"));
        EXPECT_TRUE(Eventually([&] { return PdfOfSide(pdf(a), 23); })) << "saved after a backup";

        dir_.Write("figs/new/deeper/n.eps", Square(40));   // the folders made as it goes
        dir_.Write("figs/new/m.eps", Square(41));
        EXPECT_TRUE(Eventually([&] { return PdfOfSide(pdf(n), 40) && PdfOfSide(pdf(m), 41); })) << "a new folder";

        fs::remove(FsPath(b));
        testutil::WriteFile(d, Square(50));   // converted after the deletion has been seen
        EXPECT_TRUE(Eventually([&] { return PdfOfSide(pdf(d), 50); }));
        EXPECT_TRUE(PdfOfSide(pdf(b), 11)) << "a deleted figure's PDF stays";
    });
    EXPECT_EQ(convertcommand::kAllConverted, status) << out_.str();
    const std::vector<std::string> expected = {Converted(b), Converted(s), Converted(a), Converted(c), Converted(a),
                                               Converted(a), Converted(a), Converted(n), Converted(m), Converted(d)};
    EXPECT_EQ(expected, Lines(out_.str()));
}

INSTANTIATE_TEST_SUITE_P(Engines, WatchRuns, ::testing::ValuesIn(testutil::kEngines), testutil::EngineName);

// A figure changed while it converts is converted again once the change has settled: the PDF
// ends as the last version, whichever version the conversion under way read.
TEST_F(WatchTest, AFigureChangedWhileItConvertsIsConvertedAgain)
{
    const std::string started = dir_ / "started", gate = dir_ / "gate";
    // Without the server, whose start would look at the stand-in first: it starts only to convert.
    config_ = dir_.Write("gated.config", testutil::ConfigText(dir_.WriteStandIn("gated gs", "touch " + started +
                                                                                           "\nwait-for " + gate +
                                                                                           "\nrun-gs\n"),
                                                              "server=off\r\n"));
    const std::string fig = dir_.Write("fig.eps", Square(10));
    WriteNewerPdf(fig);
    const std::string pdf = dir_ / "fig.pdf";
    const int status = Watch({fig}, [&] {
        testutil::WriteFile(fig, Square(20));
        EXPECT_TRUE(Eventually([&] { return platform::PathExists(started); }));
        testutil::WriteFile(fig, Square(30));
        testutil::WriteFile(gate, "");
        EXPECT_TRUE(Eventually([&] { return PdfOfSide(pdf, 30); }));
    });
    EXPECT_EQ(convertcommand::kAllConverted, status);
    EXPECT_EQ((std::vector<std::string>{Converted(fig), Converted(fig)}), Lines(out_.str()));
}

// The options hold for every conversion of the watch as they do for a run, and its errors are
// a run's: --outfile for a figure that is not there yet, --quiet, a folder's sub-folders only
// with --recursive, --check-box. A watched folder that goes is said to go.
TEST_F(WatchTest, EachConversionKeepsTheOptionsAndErrorsOfARun)
{
    const std::string figs = dir_.MakeDir("figs");
    const std::string good = PathIn(figs, "good.eps"), bad = PathIn(figs, "bad.eps");
    const std::string later = PathIn(figs, "later.eps"), outfile = dir_ / "out.pdf";
    const std::string nobox = testutil::ReadFile(std::string(VELLORA_TEST_DATA) + "/convert/nobox.eps");
    struct Case {
        std::vector<std::string> words;
        std::function<void()> act;
        std::vector<std::string> lines;
        int status;
    } cases[] = {
        {{"--outfile=" + outfile, later},
         [&] {
             testutil::WriteFile(later, Square(12));
             EXPECT_TRUE(Eventually([&] { return PdfOfSide(outfile, 12); }));
             EXPECT_FALSE(platform::PathExists(platform::ChangeFileExt(later, ".pdf")));
         },
         {"vellora: " + later + ": no such file or folder", Converted(later)},
         convertcommand::kAllConverted},
        {{"--quiet", figs},
         [&] {
             testutil::WriteFile(bad, nobox);
             dir_.Write("figs/sub/deeper.eps", Square(13));
             testutil::WriteFile(good, Square(14));   // after the others have had their turn
             EXPECT_TRUE(Eventually([&] { return PdfOfSide(platform::ChangeFileExt(good, ".pdf"), 14); }));
             EXPECT_FALSE(platform::PathExists(PathIn(figs, "sub/deeper.pdf"))) << "not without --recursive";
         },
         {"vellora: " + bad + ": Cannot find bounding box in the file"},
         convertcommand::kSomeFailed},
        {{"--check-box", figs},
         [&] {
             testutil::WriteFile(good, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n0 0 30 10 rectfill\n");
             EXPECT_TRUE(Eventually([&] { return PdfOfSide(platform::ChangeFileExt(good, ".pdf"), 10); }));
         },
         {Converted(good), "vellora: " + good + ": the drawing extends past its box: right 20 pt"},
         convertcommand::kAllConverted},
        // The folder itself goes: the watch says so, and ends when it has nothing left.
        {{figs},
         [&] {
             fs::rename(FsPath(figs), FsPath(dir_ / "away"));
             EXPECT_TRUE(EndsByItself());
         },
         {"vellora: " + figs + ": the folder is gone; it is no longer watched", "vellora: nothing left to watch"},
         convertcommand::kAllConverted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        fs::remove_all(FsPath(dir_ / "away"));
        fs::remove_all(FsPath(figs));
        dir_.MakeDir("figs");
        EXPECT_EQ(c.status, Watch(c.words, c.act)) << out_.str();
        EXPECT_EQ(c.lines, Lines(out_.str()));
    }
}

// What a run refuses ends the watch before it watches: a wrong configuration or --outfile for a
// folder (status 2); nothing that can be watched (status 1).
TEST_F(WatchTest, WhatARunRefusesEndsItBeforeItWatches)
{
    const std::string figs = dir_.MakeDir("figs");
    const std::string missing = dir_ / "no-folder";
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string line;
    } cases[] = {
        {{"--config=" + (dir_ / "none.config"), figs}, convertcommand::kUsageError,
         "vellora: " + (dir_ / "none.config") + ": cannot read the configuration file"},
        {{"--outfile=" + (dir_ / "x.pdf"), figs}, convertcommand::kUsageError,
         "vellora: --outfile takes a single figure, not a folder"},
        {{missing, PathIn(missing, "fig.eps")}, convertcommand::kSomeFailed, "vellora: nothing to watch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        EXPECT_EQ(c.status, Watch(c.words, [] {}));
        const std::vector<std::string> lines = Lines(out_.str());
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), c.line)) << out_.str();
    }
    EXPECT_TRUE(ParseConvertOptions({"-w", figs}).options.watch);
}

#ifndef _WIN32
namespace {

// The program started as a job of bash's own (its process group, which takes interrupts as a
// terminal's job does), with its private folders under work; then, once ready says yes, the
// interrupt; then the status, and every process still running in its group (one that has ended
// and waits for the system to reap it runs no more). What it wrote is in the file err. A program
// that does not end is killed after a minute, and says so by its status.
std::string InterruptedProgram(const std::string& words, const std::string& work, const std::string& ready,
                               const std::string& interrupt, const std::string& err)
{
    const std::string script = "set -m; TMPDIR=" + testutil::ShellWord(work) + " " +
                               testutil::ShellPath(VELLORA_PROGRAM) + " --convert --watch " + words + " 2>" +
                               testutil::ShellWord(err) + " & pid=$!; n=0; while ! { " + ready +
                               "; } && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done; " + interrupt +
                               "; { sleep 60; kill -KILL $pid; } >/dev/null 2>&1 & guard=$!; wait $pid; "
                               "echo \"status $?\"; kill $guard; "
                               "ps -eo pgid=,stat=,args= | awk -v g=$pid '$1 == g && $2 !~ /^Z/'";
    return testutil::Shell("bash -c " + testutil::ShellWord(script) + " 2>/dev/null");
}

using WatchInterrupts = testutil::OnEachEngine<WatchTest>;

}  // namespace

// An interrupt in the middle of a conversion ends the watch as it ends a run: every Ghostscript
// of it ended, the private folder gone, the figures without a PDF, the status 1. So it does sent
// to the program alone and to its whole process group, as Ctrl+C on a terminal sends it.
TEST_P(WatchInterrupts, AnInterruptDuringAConversionLeavesNoGhostscriptAndNoPrivateFolder)
{
    const std::string work = dir_.MakeDir("tmp");
    const std::string figs = dir_.MakeDir("figs");
    for (const char* name : {"figs/e1.eps", "figs/e2.eps"})
        dir_.Write(name, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{ } loop\n");
    const std::string err = dir_ / "err";
    for (const char* interrupt : {"kill -INT $pid", "kill -INT -$pid"}) {
        SCOPED_TRACE(interrupt);
        const std::string said = InterruptedProgram(
            engineOption_ + " --config=" + testutil::ShellPath(config_) + " " + testutil::ShellPath(figs), work,
            "[ $(pgrep -g $pid | wc -l) -ge 2 ]", interrupt, err);   // a Ghostscript is under way
        EXPECT_EQ("status 1\n", said) << "nothing is left in the program's process group";
        EXPECT_EQ("vellora: interrupted: 2 of 2 figures not converted", Lines(testutil::ReadFile(err)).back());
        EXPECT_EQ("", testutil::ListNames(work)) << "the private folder is gone";
        EXPECT_FALSE(platform::PathExists(dir_ / "figs/e1.pdf"));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, WatchInterrupts, ::testing::ValuesIn(testutil::kEngines), testutil::EngineName);

// Ctrl+C while the watch waits for changes ends it at once, with nothing of a conversion left and
// the status 0 when every figure is converted.
TEST_F(WatchTest, CtrlCWhileItWaitsEndsItWithNothingLeft)
{
    const std::string work = dir_.MakeDir("tmp");
    const std::string fig = dir_.Write("fig.eps", Square(10));
    const std::string err = dir_ / "err";
    const std::string said =
        InterruptedProgram("--config=" + testutil::ShellPath(config_) + " " + testutil::ShellPath(fig), work,
                           "[ -e " + testutil::ShellPath(dir_ / "fig.pdf") + " ]", "kill -INT -$pid", err);
    EXPECT_EQ("status 0\n", said);
    EXPECT_TRUE(PdfOfSide(dir_ / "fig.pdf", 10));
    EXPECT_EQ("", testutil::ListNames(work));
    EXPECT_EQ(Converted(fig), Lines(testutil::ReadFile(err)).front());
}
#endif
