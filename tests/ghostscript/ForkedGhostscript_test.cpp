// SPDX-License-Identifier: GPL-3.0-or-later
// The run's initialised Ghostscript that forks a copy for every figure: when a run uses it, that
// each copy writes what a fresh Ghostscript would, in its own folder only, and that its end or a
// cancel ends every copy. Real Ghostscript on real files.
#include "config/Settings.h"
#include "ghostscript/FigureGhostscript.h"
#include "ghostscript/ForkedGhostscript.h"
#include "ghostscript/GsCommand.h"
#include "gsfork/GsForkProtocol.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/UserFolders.h"
#include "platform/WorkFolder.h"
#include "tests/support/OnEachEngine.h"
#include "tests/support/PdfLook.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using testutil::PdfLook;
using testutil::TempDir;

namespace {

std::string Figure(const std::string& body)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 80 40\n<< /PageSize [80 40] >> setpagedevice\n" + body +
           "\n0 0 1 setrgbcolor 10 10 30 20 rectfill showpage\n";
}

class Forked : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testutil::ForkingBuilt())
            GTEST_SKIP() << "this build forks no figures";
    }
    std::unique_ptr<ForkedGhostscript> Start(const std::string& program,
                                             const std::string& parameters = kDefaultGsParameters)
    {
        const std::string init = run_.Path() + "/init";
        EXPECT_TRUE(platform::MakePrivateFolder(init));
        ConversionSettings settings;
        settings.program = program;
        settings.parameters = parameters;
        auto gs = ForkedGhostscript::Start(settings, init, FigureGhostscript::kMemoryLimitBytes, {});
        run_.RemoveEntry("init");
        return gs;
    }
    // A figure's own folder with its input written there.
    std::string FigureFolder(const std::string& name, const std::string& figure)
    {
        const std::string folder = run_.Path() + "/" + name;
        EXPECT_TRUE(platform::MakePrivateFolder(folder));
        testutil::WriteFile(folder + "/in.eps", figure);
        return folder;
    }

    TempDir dir_;
    const platform::WorkFolder run_{"vellora-test-"};
};

// Only the configured Ghostscript's own library is forked from, and only for plain options.
TEST_F(Forked, StartsOnlyForTheConfiguredGhostscriptAndPlainOptions)
{
    const struct {
        const char* what;
        std::string program;
        std::string parameters;
        bool forks;
    } cases[] = {
        {"the real Ghostscript", testutil::RealGs(), kDefaultGsParameters, true},
        {"another program that runs it", dir_.WriteStandIn("relay", "relay-gs\n"), kDefaultGsParameters, false},
        {"no program", dir_ / "missing gs", kDefaultGsParameters, false},
        {"code to run at the start", testutil::RealGs(), std::string(kDefaultGsParameters) + " -c 1", false},
        {"fixed paper", testutil::RealGs(), std::string(kDefaultGsParameters) + " -dFIXEDMEDIA", false},
        {"another device", testutil::RealGs(), "-q -sDEVICE=ps2write", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.forks, Start(c.program, c.parameters) != nullptr);
    }
}

// The run forks where its settings and its size let it.
TEST_F(Forked, ARunOfSeveralFilesOnTheDefaultEngineForks)
{
    const struct {
        ConversionEngine engine;
        int files;
        bool forks;
    } cases[] = {
        {ConversionEngine::Parallel, 2, true},
        {ConversionEngine::Parallel, 1000, true},
        {ConversionEngine::Parallel, 1, false},
        {ConversionEngine::Fresh, 5, false},
        {ConversionEngine::Single, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        const std::string init = run_.Path() + "/init";
        ASSERT_TRUE(platform::MakePrivateFolder(init));
        const ConversionSettings settings{testutil::RealGs(), kDefaultGsParameters, true, c.engine, 0};
        EXPECT_EQ(c.forks, FigureGhostscript(settings, c.files, 4, init, {}).Forked());
        run_.RemoveEntry("init");
    }
}

// A figure of the same box whose end is its own: without the page drawn and shown at the end.
std::string FigureEnding(const std::string& end)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 80 40\n<< /PageSize [80 40] >> setpagedevice\n"
           "0 0 1 setrgbcolor 10 10 30 20 rectfill " + end + "\n";
}

// Each copy writes the PDF a fresh Ghostscript writes with the same words, however it ends and
// whatever the figures before it did (or the helper did before forking it: the colour models and
// standard fonts it warmed up with, before and after the further warm-up a figure calls for, and
// a CMYK colour a figure reaches without naming it, before CMYK's warm-up); one that reaches into
// another figure's folder is refused there.
TEST_F(Forked, EachFigureAsAFreshGhostscriptInItsOwnFolderOnly)
{
    auto gs = Start(testutil::RealGs());
    ASSERT_TRUE(gs);
    const std::string other = FigureFolder("b", Figure(""));
    const struct {
        const char* what;
        std::string figure;
        int exit;
    } cases[] = {
        {"an image in four inks, not named", Figure("gsave 5 5 translate 10 10 scale 2 1 8 [2 0 0 1 0 0] "
                                                  "{ <00ff8010ff002040> } false 4 colorimage grestore"), 0},
        {"a fill in CMYK", Figure("0 0.5 1 0.1 setcmykcolor 5 5 20 20 rectfill"), 0},
        {"operators and fonts redefined",
         Figure("userdict /rectfill { pop pop pop pop } put Fontmap /Courier Fontmap /Times-Roman get put"), 0},
        {"another figure's folder written", Figure("(" + other + "/in.eps) (w) file closefile"), 1},
        {"text", Figure("/Courier findfont 10 scalefont setfont 5 5 moveto (Ok) show"), 0},
        {"its page never shown", FigureEnding(""), 0},
        {"a quit before its page is shown", FigureEnding("quit"), 0},
        {"a page put out when its device goes", Figure("<< /EndPage { exch pop 2 le } >> setpagedevice"), 0},
        {"the null device left in place", Figure("nulldevice"), 0},
        {"every colour model and standard fonts",
         Figure("0.3 setgray 2 2 8 8 rectfill 0 1 0.2 0 setcmykcolor 12 2 8 8 rectfill "
                "/Helvetica-Bold findfont 9 scalefont setfont 2 30 moveto (Ab) show /Symbol findfont 9 scalefont "
                "setfont (ab) show /ZapfDingbats findfont 9 scalefont setfont (a) show /Times-Italic findfont 9 "
                "scalefont setfont (Tx) show"),
         0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string folder = FigureFolder("f" + std::to_string(i), cases[i].figure);
        const std::optional<int> code = gs->Convert(folder, folder + "/in.eps", folder + "/out.pdf", {});
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(cases[i].exit, *code);
        const std::string fresh = dir_ / ("fresh" + std::to_string(i) + ".pdf");
        const ConversionSettings settings = config::ConversionSettingsOf(SettingsRecord(), testutil::RealGs());
        platform::Process alone;
        ASSERT_TRUE(alone.Start(
            gscommand::LaunchIn(folder, gscommand::ConversionArguments(settings, fresh, folder + "/in.eps"))));
        EXPECT_EQ(cases[i].exit, alone.Wait());
        if (cases[i].exit == 0) {
            EXPECT_EQ(PdfLook(fresh), PdfLook(folder + "/out.pdf"));
        }
    }
    EXPECT_EQ(Figure(""), testutil::ReadFile(other + "/in.eps"));
}

// Figures run at once, each in a process of its own; a cancel ends them all at once.
TEST_F(Forked, ACancelEndsEveryFigureAtOnce)
{
    auto gs = Start(testutil::RealGs());
    ASSERT_TRUE(gs);
    std::atomic<bool> cancel{false};
    std::vector<std::thread> threads;
    std::atomic<int> ended{0};
    for (int i = 0; i < 4; ++i) {
        const std::string folder = FigureFolder("f" + std::to_string(i), Figure("{ } loop"));
        threads.emplace_back([&, folder] {
            const auto code = gs->Convert(folder, folder + "/in.eps", folder + "/out.pdf", [&] { return cancel.load(); });
            EXPECT_FALSE(code.has_value());
            ++ended;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(0, ended.load()) << "endless figures run on";
    const auto start = std::chrono::steady_clock::now();
    cancel = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    const std::string folder = FigureFolder("later", Figure(""));
    EXPECT_FALSE(gs->Convert(folder, folder + "/in.eps", folder + "/out.pdf", {}).has_value())
        << "the helper is gone with its figures";
}

// A helper that answers what is no answer (words that are none, a last line cut before its line
// break, or nothing at all past the figure's time limit) is ended, and every figure goes on in a
// fresh process, each as a fresh Ghostscript converts it.
TEST_F(Forked, AHelperWhoseAnswerIsNoneIsEndedAndTheFiguresGoOnFresh)
{
    const struct {
        const char* mode;
        int timeoutSeconds;
    } cases[] = {{"garble", 0}, {"cut", 0}, {"mute", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string pid = dir_ / (std::string(c.mode) + ".pid");
        const std::string helper = dir_.WriteStandIn(std::string(c.mode) + " helper",
                                                     "pid " + pid + "\nrelay-helper " + ForkedGhostscript::HelperPath() +
                                                         " " + c.mode + "\n");
        const std::string init = run_.Path() + "/init";
        ASSERT_TRUE(platform::MakePrivateFolder(init));
        ConversionSettings settings = config::ConversionSettingsOf(SettingsRecord(), testutil::RealGs());
        settings.timeoutSeconds = c.timeoutSeconds;
        const auto start = std::chrono::steady_clock::now();
        const auto tooLong = [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(30); };
        FigureGhostscript gs(settings, 3, 2, init, tooLong, helper);
        gs.OnceStarted([this] { run_.RemoveEntry("init"); });
        ASSERT_TRUE(gs.Forked()) << "its ready line came through";
        for (int i = 0; i < 3; ++i) {
            const std::string folder = FigureFolder(std::string(c.mode) + std::to_string(i), Figure(""));
            const GhostscriptEnd end = gs.Convert(folder, folder + "/in.eps", folder + "/out.pdf", tooLong);
            EXPECT_EQ(0, end.exitCode) << "figure " << i;
            EXPECT_FALSE(tooLong()) << "figure " << i << " waited on the helper";
        }
        EXPECT_FALSE(testutil::ProcessAlive(std::stoi(testutil::ReadFile(pid)))) << "the helper was ended";
    }
}

// While a fork helper slow to start initialises, the first figures are converted by fresh
// processes on the cores its start leaves free, each as a fresh Ghostscript converts it, and the
// folder it initialises in stays; once it is ready the rest are forked (what a forked figure
// prints is left in its folder). A cancel while it starts ends it at once.
TEST_F(Forked, FiguresStartFreshWhileTheHelperIsSlowToStart)
{
    const std::string go = dir_ / "go", pid = dir_ / "helper.pid";
    const std::string helper = dir_.WriteStandIn("slow helper", "pid " + pid + "\nwait-for " + go + "\nrelay-helper " +
                                                                    ForkedGhostscript::HelperPath() + " pass\n");
    const ConversionSettings settings = config::ConversionSettingsOf(SettingsRecord(), testutil::RealGs());
    const std::string printed = std::string("/") + gsfork::kOutputName;
    {
        const std::string init = run_.Path() + "/init";
        ASSERT_TRUE(platform::MakePrivateFolder(init));
        FigureGhostscript gs(settings, 4, FigureGhostscript::kHelpersStarting + 2, init, {}, helper);
        std::atomic<bool> started{false};
        gs.OnceStarted([&] {
            run_.RemoveEntry("init");
            started = true;
        });
        std::vector<std::string> folders;
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i) {   // at once, as a run's figures go
            folders.push_back(FigureFolder("early" + std::to_string(i), Figure("(early) print")));
            threads.emplace_back([&, folder = folders.back()] {
                EXPECT_EQ(0, gs.Convert(folder, folder + "/in.eps", folder + "/out.pdf", {}).exitCode);
            });
        }
        for (std::thread& t : threads)
            t.join();
        EXPECT_FALSE(started) << "the helper waits still";
        EXPECT_TRUE(platform::PathExists(init));
        testutil::WriteFile(go, "");
        ASSERT_TRUE(gs.Forked());
        EXPECT_TRUE(started);
        EXPECT_FALSE(platform::PathExists(init));
        folders.push_back(FigureFolder("later", Figure("(later) print")));
        const std::string later = folders.back();
        EXPECT_EQ(0, gs.Convert(later, later + "/in.eps", later + "/out.pdf", {}).exitCode);
        EXPECT_EQ("later", testutil::ReadFile(later + printed)) << "forked";
        for (size_t i = 0; i < folders.size(); ++i) {
            SCOPED_TRACE(folders[i]);
            EXPECT_EQ(i + 1 < folders.size(), !platform::PathExists(folders[i] + printed)) << "fresh";
            const std::string fresh = dir_ / ("fresh" + std::to_string(i) + ".pdf");
            platform::Process alone;
            const std::string eps = folders[i] + "/in.eps";
            ASSERT_TRUE(alone.Start(gscommand::LaunchIn(folders[i], gscommand::ConversionArguments(settings, fresh, eps))));
            EXPECT_EQ(0, alone.Wait());
            EXPECT_EQ(PdfLook(fresh), PdfLook(folders[i] + "/out.pdf"));
        }
    }
    platform::DeleteFile(go);
    platform::DeleteFile(pid);
    const std::string init = run_.Path() + "/init";
    ASSERT_TRUE(platform::MakePrivateFolder(init));
    std::atomic<bool> cancel{false};
    const FigureGhostscript gs(settings, 4, 4, init, [&] { return cancel.load(); }, helper);
    while (testutil::ReadFile(pid).empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    cancel = true;
    EXPECT_FALSE(gs.Forked());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(testutil::ProcessAlive(std::stoi(testutil::ReadFile(pid)))) << "the helper was ended";
    run_.RemoveEntry("init");
}

// What each of the figures at once may take: together within three quarters of the memory
// available, each at most 2 GiB, fewer at once rather than each under 512 MiB.
TEST(FigureMemory, TheCapsTogetherStayWithinTheMemoryAvailable)
{
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    const struct {
        uint64_t available;
        int atOnce;
        uint64_t each;
        int running;
    } cases[] = {
        {64 * 1024 * kMiB, 15, 2048 * kMiB, 15},   // plenty: the most each may take
        {24 * 1024 * kMiB, 15, 1228 * kMiB, 15},   // 18 GiB shared by 15
        {2048 * kMiB, 15, 512 * kMiB, 3},          // short: three at once, 512 MiB each
        {400 * kMiB, 4, 300 * kMiB, 1},            // shorter still: one, with what there is
        {0, 6, 2048 * kMiB, 6},                    // not known: as before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available / kMiB);
        const FigureGhostscript::MemoryShare share = FigureGhostscript::ShareMemory(c.available, c.atOnce);
        EXPECT_EQ(c.running, share.atOnce);
        EXPECT_NEAR(static_cast<double>(c.each), static_cast<double>(share.bytesEach), static_cast<double>(kMiB));
        if (c.available > 0) {
            EXPECT_LE(share.bytesEach * static_cast<uint64_t>(share.atOnce), c.available / 4 * 3);
        }
    }
}

// Fifteen figures that allocate without end, run as many at once as 2 GiB of memory lets, each
// fail with their own VMerror, and the figures among them convert; where the system caps the
// files a process writes (POSIX), a figure that writes one past its cap fails too, and the file
// is no larger. On both ways of running figures at once.
TEST(FigureMemory, EndlessFiguresFailEachWithItsMessageAndTheOthersConvert)
{
    constexpr uint64_t kAvailable = uint64_t{2} << 30;
    for (const ConversionEngine engine : {ConversionEngine::Parallel, ConversionEngine::Fresh}) {
        if (engine == ConversionEngine::Parallel && !testutil::ForkingBuilt())
            continue;
        SCOPED_TRACE(engine == ConversionEngine::Parallel ? "forked" : "fresh");
        const platform::WorkFolder run("vellora-test-");
        ASSERT_TRUE(platform::MakePrivateFolder(run.Path() + "/init"));
        ConversionSettings settings = config::ConversionSettingsOf(SettingsRecord(), testutil::RealGs());
        settings.engine = engine;
        FigureGhostscript gs(settings, 21, 15, run.Path() + "/init", {}, ForkedGhostscript::HelperPath(), kAvailable);
        gs.OnceStarted([&run] { run.RemoveEntry("init"); });
        ASSERT_EQ(3, gs.Memory().atOnce);
        std::vector<std::thread> threads;
        for (int i = 0; i < 21; ++i) {
            threads.emplace_back([&, i] {
                const std::string folder = run.Path() + "/f" + std::to_string(i);
                ASSERT_TRUE(platform::MakePrivateFolder(folder));
#ifdef _WIN32
                const bool endless = i < 15, writer = false;
#else
                const bool endless = i < 15, writer = i == 20;
#endif
                testutil::WriteFile(folder + "/in.eps",
                                    Figure(endless  ? "/d 1000 dict def 0 { 1 add dup d exch 4194304 string put } loop"
                                           : writer ? "/s 1048576 string def /f (" + folder +
                                                          "/big) (w) file def 640 { f s writestring } repeat f closefile"
                                                    : ""));
                const GhostscriptEnd end = gs.Convert(folder, folder + "/in.eps", folder + "/out.pdf", {});
                if (endless) {
                    EXPECT_NE(0, end.exitCode) << i;
                    EXPECT_EQ(0u, end.firstError.rfind("Error: /VMerror", 0)) << i << ": " << end.firstError;
                } else if (writer) {
                    EXPECT_NE(0, end.exitCode);
                    EXPECT_LE(platform::FileSize(folder + "/big"), static_cast<int64_t>(gs.Memory().bytesEach));
                } else {
                    EXPECT_EQ(0, end.exitCode) << i;
                    EXPECT_GT(platform::FileSize(folder + "/out.pdf"), 0) << i;
                }
                run.RemoveEntry("f" + std::to_string(i));
            });
        }
        for (std::thread& t : threads)
            t.join();
    }
}

}  // namespace
