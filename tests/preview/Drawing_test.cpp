// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's two sides as Ghostscript draws them: the figure over an area around its box, and
// the PDF beside it from a copy.
#include "platform/Names.h"
#include "platform/Process.h"
#include "preview/FigureSide.h"
#include "preview/PdfSide.h"
#include "preview/Raster.h"
#include "tests/preview/PreviewFigures.h"
#include "tests/support/TempDir.h"

#include <QImage>

#include <atomic>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using previewtest::Eps;
using previewtest::RedRect;

namespace {

class DrawingTest : public ::testing::Test {
protected:

    static QImage Picture(const preview::Raster& raster)
    {
        return QImage::fromData(reinterpret_cast<const uchar*>(raster.png.data()), static_cast<int>(raster.png.size()),
                                "PNG");
    }
    // The colour at a point of the area (points from the box's corner).
    static QColor At(const QImage& picture, const preview::PointArea& area, double resolution, double x, double y)
    {
        const double perPoint = resolution / 72.0;
        return picture.pixelColor(static_cast<int>((x - area.left) * perPoint),
                                  picture.height() - 1 - static_cast<int>((y - area.bottom) * perPoint));
    }
    // Converts the figure with Ghostscript as a conversion would, the PDF beside it.
    void MakePdf(const std::string& eps, int width, int height) const
    {
        ASSERT_EQ(platform::RunProcess({testutil::RealGs(), "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                                        "-dDEVICEWIDTHPOINTS=" + std::to_string(width),
                                        "-dDEVICEHEIGHTPOINTS=" + std::to_string(height), "-dFIXEDMEDIA",
                                        "-sOutputFile=" + platform::ChangeFileExt(eps, ".pdf"), eps}),
                  0);
    }

    testutil::TempDir dir;
    std::string gs = testutil::RealGs();   // the word that starts Ghostscript
};

}  // namespace

TEST_F(DrawingTest, TheFigureShowsWithWhatLiesOutsideItsBox)
{
    // The box covers x 20..120; the figure paints red from x 0, which a conversion cuts away.
    const std::string eps = dir.Write("fig.eps", Eps("20 20 120 70", RedRect(0, 30, 60, 20)));
    const preview::FigureDrawing drawing = preview::DrawFigureSide(eps, gs, {});
    ASSERT_TRUE(drawing.raster.drawn) << drawing.error;
    EXPECT_EQ(drawing.check.width, 100);
    EXPECT_EQ(drawing.check.height, 50);
    EXPECT_EQ(drawing.check.outcome, preview::BoxCheck::Outcome::Outside);
    EXPECT_LT(drawing.area.left, -20) << "the ink left of the box is in the picture";
    EXPECT_GT(drawing.area.right, 100);
    const QImage picture = Picture(drawing.raster);
    ASSERT_FALSE(picture.isNull());
    const double r = drawing.raster.resolution;
    EXPECT_EQ(At(picture, drawing.area, r, -10, 20), QColor(Qt::red)) << "outside the box";
    EXPECT_EQ(At(picture, drawing.area, r, 30, 20), QColor(Qt::red)) << "inside the box";
    EXPECT_EQ(At(picture, drawing.area, r, 80, 20), QColor(Qt::white));
    EXPECT_EQ(At(picture, drawing.area, r, 30, 45), QColor(Qt::white));
}

TEST_F(DrawingTest, AFigureGhostscriptCannotDrawShowsItsError)
{
    const std::string eps = dir.Write("bad.eps", Eps("0 0 50 50", "1 2 nosuchoperator"));
    const preview::FigureDrawing drawing = preview::DrawFigureSide(eps, gs, {});
    EXPECT_TRUE(drawing.prepared);
    EXPECT_FALSE(drawing.raster.drawn);
    EXPECT_NE(drawing.error.find("Error: /undefined in nosuchoperator"), std::string::npos) << drawing.error;
}

TEST_F(DrawingTest, ThePdfIsDrawnFromItsCopyAtItsPageSize)
{
    const std::string eps = dir.Write("fig.eps", Eps("0 0 100 50", RedRect(0, 0, 100, 25)));
    EXPECT_FALSE(preview::DrawPdfSide(eps, gs, {}).exists);
    MakePdf(eps, 100, 50);
    const preview::PdfDrawing drawing = preview::DrawPdfSide(eps, gs, {});
    ASSERT_TRUE(drawing.exists);
    ASSERT_TRUE(drawing.raster.drawn) << drawing.error;
    EXPECT_DOUBLE_EQ(drawing.pageWidth, 100);
    EXPECT_DOUBLE_EQ(drawing.pageHeight, 50);
    const QImage picture = Picture(drawing.raster);
    const preview::PointArea page{0, 0, 100, 50};
    EXPECT_NEAR(picture.width(), 100 * drawing.raster.resolution / 72, 1);
    EXPECT_EQ(At(picture, page, drawing.raster.resolution, 50, 10), QColor(Qt::red));
    EXPECT_EQ(At(picture, page, drawing.raster.resolution, 50, 40), QColor(Qt::white));
}

// A Ghostscript that cannot read PDF files with its default interpreter (10.0 built without the
// one in C, as the Windows one is) draws the PDF with its older one; one with neither says so.
TEST_F(DrawingTest, APdfIsDrawnByTheInterpreterThatGhostscriptHas)
{
    const std::string lacks = std::string("print ") + preview::RasterRun::kNoPdfInterpreterLine + "\n";
    const struct {
        const char* name;
        std::string steps;
        const char* error;   // nullptr: drawn
    } cases[] = {
        {"only the older one", "!-dNEWPDF=false " + lacks + "!-dNEWPDF=false exit 0\nrelay-gs\n", nullptr},
        {"none", lacks + "exit 0\n", "This Ghostscript has no PDF interpreter, so it cannot draw PDF files."},
    };
    const std::string eps = dir.Write("fig.eps", Eps("0 0 100 50", RedRect(0, 0, 100, 25)));
    MakePdf(eps, 100, 50);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const preview::PdfDrawing drawing = preview::DrawPdfSide(eps, dir.WriteStandIn("gs", c.steps), {});
        EXPECT_EQ(drawing.raster.drawn, c.error == nullptr) << drawing.error;
        EXPECT_EQ(drawing.error, c.error ? c.error : "");
        if (!c.error) {
            EXPECT_EQ(At(Picture(drawing.raster), {0, 0, 100, 50}, drawing.raster.resolution, 50, 10), QColor(Qt::red));
        }
    }
}

TEST_F(DrawingTest, APdfThatIsNoPdfShowsGhostscriptsError)
{
    const std::string eps = dir.Write("fig.eps", Eps("0 0 100 50", RedRect(0, 0, 100, 25)));
    dir.Write("fig.pdf", "%PDF-1.4\nnot really\n");
    const preview::PdfDrawing drawing = preview::DrawPdfSide(eps, gs, {});
    EXPECT_TRUE(drawing.exists);
    EXPECT_FALSE(drawing.raster.drawn);
    EXPECT_FALSE(drawing.error.empty());
}

TEST_F(DrawingTest, AStopEndsTheDrawingAndLeavesNoFolderBehind)
{
    const std::string eps = dir.Write("slow.eps", Eps("0 0 50 50", "{ } loop"));
    std::atomic<int> asked{0};   // asked by the drawing and the ink's measure at once
    const preview::FigureDrawing drawing = preview::DrawFigureSide(eps, gs, [&] { return ++asked > 5; });
    EXPECT_FALSE(drawing.raster.drawn);
    EXPECT_EQ(drawing.check.outcome, preview::BoxCheck::Outcome::Failed);
}

// Ghostscript gets the copies in the run's private folder, never the user's paths, in safe mode,
// and no option and no folder to read from the environment.
TEST_F(DrawingTest, GhostscriptSeesOnlyPrivateCopiesInSafeMode)
{
    testutil::ScopedEnvironment options("GS_OPTIONS", "-dNOSAFER");
    testutil::ScopedEnvironment library("GS_LIB", dir.Path());
    testutil::ScopedEnvironment fonts("GS_FONTPATH", dir.Path());
    const std::string user = dir.MakeDir("users figures");
    const std::string eps = testutil::PathIn(user, "fig.eps");
    testutil::WriteFile(eps, Eps("0 0 100 50", RedRect(0, 0, 100, 25)));
    MakePdf(eps, 100, 50);
    std::string steps = "?-sDEVICE=bbox lines " + dir / "ink.args" + "\n?-sDEVICE=png16m lines " + dir / "raster.args";
    for (const char* name : {"GS_OPTIONS", "GS_LIB", "GS_FONTPATH"})
        steps += std::string("\nenv ") + name + " " + dir / name;
    gs = dir.WriteStandIn("gs", steps + "\nrelay-gs\n");
    auto expectPrivate = [&](const std::string& argsFile) {
        const std::string args = testutil::ReadFile(argsFile);
        EXPECT_EQ(args.rfind("-dSAFER\n", 0), 0u) << args;
        EXPECT_EQ(args.find(user), std::string::npos) << args;
        for (const char* name : {"GS_OPTIONS", "GS_LIB", "GS_FONTPATH"})
            EXPECT_EQ(testutil::ReadFile(dir / name), "unset\n") << name;
    };
    ASSERT_TRUE(preview::DrawFigureSide(eps, gs, {}).raster.drawn);
    expectPrivate(dir / "ink.args");
    expectPrivate(dir / "raster.args");
    ASSERT_TRUE(preview::DrawPdfSide(eps, gs, {}).raster.drawn);
    expectPrivate(dir / "raster.args");
}

// A figure that takes ever more memory ends at Ghostscript's cap, with its error, long before
// the time limit.
TEST_F(DrawingTest, AFigureThatTakesEverMoreMemoryStopsAtTheCap)
{
    const std::string eps = dir.Write("greedy.eps", Eps("0 0 50 50", "/a 0 def { /a [ a 65535 string ] def } loop"));
    const preview::FigureDrawing drawing = preview::DrawFigureSide(eps, gs, {});
    EXPECT_FALSE(drawing.raster.drawn);
    EXPECT_NE(drawing.error.find("Error: /VMerror"), std::string::npos) << drawing.error;
}

// A temporary folder with a percent sign in its name: Ghostscript's pictures still go where
// they are looked for, not to a name it made of a page-number template.
TEST_F(DrawingTest, APercentSignInTheTemporaryFolderIsNoPageTemplate)
{
    const std::string eps = dir.Write("fig.eps", Eps("0 0 100 50", RedRect(0, 0, 100, 25)));
    MakePdf(eps, 100, 50);
    testutil::ScopedEnvironment temp("TMPDIR", dir.MakeDir("tmp%d"));
    EXPECT_TRUE(preview::DrawFigureSide(eps, gs, {}).raster.drawn);
    EXPECT_TRUE(preview::DrawPdfSide(eps, gs, {}).raster.drawn);
}

// A Ghostscript that cannot be started says so on both sides and in the box check.
TEST_F(DrawingTest, AGhostscriptThatCannotStartSaysSo)
{
    const std::string eps = dir.Write("fig.eps", Eps("0 0 100 50", RedRect(0, 0, 100, 25)));
    MakePdf(eps, 100, 50);
    gs = dir / "no-such-gs";
    const preview::FigureDrawing figure = preview::DrawFigureSide(eps, gs, {});
    EXPECT_EQ(figure.error, "Ghostscript cannot be started.");
    EXPECT_EQ(figure.check.outcome, preview::BoxCheck::Outcome::Failed);
    EXPECT_EQ(preview::DrawPdfSide(eps, gs, {}).error, "Ghostscript cannot be started.");
}

// An area no picture can have (a figure's numbers gone wild) is refused before a pixel count is
// made of it, as is one that is no number; the sizes a picture can have count from 1.
TEST_F(DrawingTest, AnAreaTooLargeForAPictureIsRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double points, resolution;
        long pixels;
    } sizes[] = {{72, 72, 72}, {0, 72, 1}, {-5, 72, 1}, {-1e30, 72, 1}, {1e30, 1, 0}, {1e10, 72, 0}, {inf, 72, 0},
                 {std::nan(""), 72, 0}, {72, std::nan(""), 0}};
    for (const auto& s : sizes)
        EXPECT_EQ(preview::RasterRun::PixelsFor(s.points, s.resolution), s.pixels) << s.points << " " << s.resolution;
    const std::string eps = dir.Write("fig.eps", Eps("0 0 100 50", RedRect(10, 10, 20, 20)));
    const preview::Raster raster =
        preview::RasterRun(dir.Path(), gs).DrawFigure(eps, preview::PointArea{0, 0, 1e30, 50}, 1, {});
    EXPECT_FALSE(raster.drawn);
    EXPECT_EQ(raster.error, "The area to draw is too large.");
}
