// SPDX-License-Identifier: GPL-3.0-or-later
// Ghostscript for a run's figures: when the run keeps one Ghostscript, and when it gives it up
// for the rest of the run. Real Ghostscript on real files; every figure comes out as alone.
#include "convert/EpsRewrite.h"
#include "convert/GhostscriptRun.h"
#include "platform/Platform.h"
#include "platform/SystemNames.h"
#include "tests/support/ConversionRun.h"
#include "tests/support/PdfLook.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using testutil::PdfLook;
using testutil::TempDir;

namespace {

std::string Figure(int width, int height)
{
    const std::string w = std::to_string(width), h = std::to_string(height);
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 5 5 " + std::to_string(5 + width) + " " +
           std::to_string(5 + height) + "\n%%EndComments\n0 0 1 setrgbcolor 10 10 " + w + " 2 div " + h +
           " 2 div rectfill\nshowpage\n%%EOF\n";
}

class GhostscriptRunTest : public ::testing::Test {
protected:
    // The run's settings with this engine.
    ConversionSettings On(ConversionEngine engine) const
    {
        ConversionSettings settings = settings_;
        settings.engine = engine;
        return settings;
    }

    // The figure rewritten into the run's folder as the worker writes it, then converted; what a
    // reader sees of the PDF, empty when there is none.
    std::string Convert(GhostscriptRun& run, const platform::WorkFolder& folder, const std::string& figure)
    {
        run.ClearFolder();
        const std::string input = folder.Path() + "/vellora.tmp-of-eps";
        EpsRewrite rewrite({[] {}, [] { return false; }});
        EXPECT_EQ(cnv::kOk, rewrite.Prepare(dir_.Write("fig.eps", figure), input));
        const int64_t width = std::llabs(static_cast<int64_t>(rewrite.BoxRight) - rewrite.BoxLeft);
        const int64_t height = std::llabs(static_cast<int64_t>(rewrite.BoxTop) - rewrite.BoxBottom);
        FigurePdf pdf = run.Convert(input, folder.Path() + "/vellora.tmp-of-pdf", width, height, {});
        return pdf.IsOpen() ? PdfLook(pdf.File(), dir_) : std::string();
    }

    TempDir dir_;
    ConversionSettings settings_ = testutil::RealGsConversion();
};

// One Ghostscript for the run only where it can pay: a run of several files, the engine not
// switched off, and a system whose Ghostscript can take figures in turn.
TEST_F(GhostscriptRunTest, OneGhostscriptForARunOfSeveralFilesUnlessSwitchedOff)
{
    const struct {
        ConversionEngine engine;
        int files;
        bool batched;
    } cases[] = {
        {ConversionEngine::Batch, 2, true},
        {ConversionEngine::Batch, 1000, true},
        {ConversionEngine::Batch, 1, false},
        {ConversionEngine::Single, 5, false},
    };
    const platform::WorkFolder folder("vellora-test-");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.files) + (c.engine == ConversionEngine::Batch ? " batch" : " single"));
        EXPECT_EQ(c.batched && platform::kOneGhostscriptForARun, GhostscriptRun(folder, c.files, On(c.engine)).Batched());
    }
}

// Settings or a Ghostscript that make the one Ghostscript fail on every figure: it is given up,
// at once when it cannot start, else after a few figures in a row, and the figures come out as
// alone throughout.
TEST_F(GhostscriptRunTest, ARunWhoseFiguresKeepFailingInOneGhostscriptGoesOnFileByFile)
{
    if (!platform::kOneGhostscriptForARun)
        GTEST_SKIP() << "this system's Ghostscript converts a run file by file";
    const struct {
        const char* what;
        std::string parameters;
        std::string executable;
        std::vector<bool> batchedAfter;   // after each figure
        const char* pageSize;             // of each PDF; empty: no PDF
    } cases[] = {
        {"every page on Ghostscript's own paper", std::string(kDefaultGsParameters) + " -dFIXEDMEDIA -sPAPERSIZE=a4",
         testutil::RealGs(), {true, true, false, false}, "Page size:       595 x 842 pts (A4)"},
        {"no Ghostscript to start", kDefaultGsParameters, dir_ / "missing gs", {false, false}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings_.parameters = c.parameters;
        settings_.program = c.executable;
        const platform::WorkFolder batchFolder("vellora-test-"), aloneFolder("vellora-test-");
        GhostscriptRun batch(batchFolder, 10, On(ConversionEngine::Batch));
        GhostscriptRun alone(aloneFolder, 10, On(ConversionEngine::Single));
        for (size_t i = 0; i < c.batchedAfter.size(); ++i) {
            const std::string figure = Figure(60 + 10 * static_cast<int>(i), 40);
            const std::string look = Convert(alone, aloneFolder, figure);
            EXPECT_EQ(look, Convert(batch, batchFolder, figure)) << i;
            EXPECT_TRUE(*c.pageSize ? look.find(c.pageSize) != std::string::npos : look.empty()) << look;
            EXPECT_EQ(c.batchedAfter[i], batch.Batched()) << i;
        }
    }
}

// A figure that marks the folder it runs in and ends Ghostscript, so that the one Ghostscript
// hands it back: blue where it finds no mark of an earlier try, red where it does.
const std::string kMarksItsFolder =
    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 30\n%%EndComments\n"
    "/p currentpagedevice /OutputFile get def /n p length def\n"
    "{ p n 1 sub get dup 47 eq exch 92 eq or { exit } if /n n 1 sub def } loop\n"
    "/mark p 0 n getinterval (mark) concatstrings def\n"
    "mark status { pop pop pop pop 1 0 0 } { 0 0 1 } ifelse setrgbcolor mark (w) file closefile\n"
    "0 0 40 30 rectfill showpage quit\n%%EOF\n";

// Redone alone, a figure finds nothing of its try in the one Ghostscript, as on the per-file path.
TEST_F(GhostscriptRunTest, AFigureRedoneAloneFindsNothingOfItsTry)
{
    if (!platform::kOneGhostscriptForARun)
        GTEST_SKIP() << "this system's Ghostscript converts a run file by file";
    const platform::WorkFolder batchFolder("vellora-test-"), aloneFolder("vellora-test-");
    GhostscriptRun batch(batchFolder, 10, On(ConversionEngine::Batch));
    GhostscriptRun alone(aloneFolder, 10, On(ConversionEngine::Single));
    const std::string look = Convert(alone, aloneFolder, kMarksItsFolder);
    EXPECT_NE(std::string::npos, look.find("Page size:       40 x 30 pts")) << look;
    EXPECT_EQ(look, Convert(batch, batchFolder, kMarksItsFolder));
}

}  // namespace
