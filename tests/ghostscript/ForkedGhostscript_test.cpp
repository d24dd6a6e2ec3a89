// SPDX-License-Identifier: GPL-3.0-or-later
// The run's initialised Ghostscript that forks a copy for every figure: when a run uses it, that
// each copy writes what a fresh Ghostscript would, in its own folder only, and that its end or a
// cancel ends every copy. Real Ghostscript on real files.
#include "config/Settings.h"
#include "ghostscript/FigureGhostscript.h"
#include "ghostscript/ForkedGhostscript.h"
#include "ghostscript/GsCommand.h"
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
// whatever the figures before it did; one that reaches into another figure's folder is refused
// there.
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
        {"operators and fonts redefined",
         Figure("userdict /rectfill { pop pop pop pop } put Fontmap /Courier Fontmap /Times-Roman get put"), 0},
        {"another figure's folder written", Figure("(" + other + "/in.eps) (w) file closefile"), 1},
        {"text", Figure("/Courier findfont 10 scalefont setfont 5 5 moveto (Ok) show"), 0},
        {"its page never shown", FigureEnding(""), 0},
        {"a quit before its page is shown", FigureEnding("quit"), 0},
        {"a page put out when its device goes", Figure("<< /EndPage { exch pop 2 le } >> setpagedevice"), 0},
        {"the null device left in place", Figure("nulldevice"), 0},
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

}  // namespace
