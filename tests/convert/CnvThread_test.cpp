// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion worker with real Ghostscript: names, command lines, the PDF's commit and
// attributes, every message, cancel while Ghostscript runs, the gauge.
#include "convert/CnvThread.h"
#include "convert/RunMessages.h"
#include "ghostscript/GsCommand.h"
#include "convert/ui/Convert.h"
#include "platform/Attributes.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/Process.h"
#include "platform/WorkFolder.h"
#include "platform/SystemNames.h"
#include "tests/convert/GsGate.h"
#include "tests/convert/Tmpfs.h"
#include "tests/support/ConversionRun.h"
#include "tests/support/GermanNumbers.h"
#include "tests/support/OnEachEngine.h"
#include "tests/support/PdfLook.h"
#include "tests/support/PidLog.h"
#include "tests/support/ScriptedDialogs.h"
#include "toolkit/Desktop.h"
#include "tests/support/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QProgressBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <filesystem>
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

using testutil::ReadFile;
using testutil::Shell;
using testutil::TempDir;
using toolkit::MsgKind;
using toolkit::MsgResult;

namespace {

const std::string kData = std::string(VELLORA_TEST_DATA) + "/convert/";
// What the message about broken.eps adds: Ghostscript's own first error line.
const std::string kBrokenWhy = "\r\rError: /undefined in nosuchoperator";

// A text as a regular expression that matches only itself.
std::string Literal(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// The message about a figure Ghostscript failed on, with or without the error line it printed,
// or that made another page than its box.
std::string GsFailedPattern(const std::string& eps)
{
    return "(" + Literal("Ghostscript could not convert the file:\r\r" + eps) + "(\r\rError: [^\r]*)?|" +
           Literal("Ghostscript did not make one page of the bounding box of the file:\r\r" + eps) + ")";
}

std::string Fixture(const std::string& name)
{
    return ReadFile(kData + name);
}

// "W x H" of the first page, as pdfinfo reads it.
std::string PageSize(const std::string& pdf)
{
    const std::string info = Shell("pdfinfo " + testutil::ShellPath(pdf) + " 2>/dev/null");
    const size_t at = info.find("Page size:");
    if (at == std::string::npos)
        return "none";
    const size_t start = info.find_first_not_of(' ', at + 10);
    return info.substr(start, info.find(" pts", start) - start);
}

// The page's rotation in degrees, as pdfinfo reads it.
std::string PageRotation(const std::string& pdf)
{
    const std::string info = Shell("pdfinfo " + testutil::ShellPath(pdf) + " 2>/dev/null");
    const size_t at = info.find("Page rot:");
    if (at == std::string::npos)
        return "none";
    const size_t start = info.find_first_not_of(' ', at + 9);
    return info.substr(start, info.find('\n', start) - start);
}

struct Rgb {
    int r, g, b;
};

// The page rendered at 72 dpi: one pixel per point.
class Rendered {
public:
    explicit Rendered(const std::string& pdf)
    {
        TempDir dir;
        Shell("pdftoppm -r 72 -singlefile " + testutil::ShellPath(pdf) + " " + testutil::ShellPath(dir / "page"));
        const std::string ppm = ReadFile(dir / "page.ppm");
        int maxval = 0, consumed = 0;
        if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &consumed) == 3)
            pixels = ppm.substr(static_cast<size_t>(consumed) + 1);
    }
    Rgb At(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        if (i + 2 >= pixels.size())
            return {-1, -1, -1};
        return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
                static_cast<unsigned char>(pixels[i + 2])};
    }
    int width = 0, height = 0;
    std::string pixels;
};

bool Near(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
}

// Runs the dialog over files as the main window does.
class Conversion : public testutil::ConversionRun {
protected:
    TempDir dir_;
};

// A run of two files or more goes through every way of converting one, with the same outcome.
class ConversionOnEachEngine : public testutil::OnEachEngine<Conversion> {};
INSTANTIATE_TEST_SUITE_P(Engines, ConversionOnEachEngine, ::testing::ValuesIn(testutil::kEngines), testutil::EngineName);

struct FigureCase {
    const char* fixture;
    const char* pageSize;
    // Points of the page (72 dpi, from the top left) and the colour each must have.
    std::vector<std::pair<std::pair<int, int>, Rgb>> probes;
};

// Every kind of figure comes out as a page of exactly its box with the figure in place.
TEST_P(ConversionOnEachEngine, FiguresBecomePagesOfExactlyTheirBox)
{
    const Rgb red{255, 0, 0}, white{255, 255, 255};
    const FigureCase cases[] = {
        {"halfred.eps", "200 x 150", {{{50, 75}, red}, {{150, 75}, white}, {{195, 5}, white}, {{5, 145}, red}}},
        {"dospreview.eps", "200 x 150", {{{50, 75}, red}, {{150, 75}, white}}},
        // The data fork of a file copied from a Mac with its Finder header and resource fork.
        {"macbinary.eps", "200 x 150", {{{50, 75}, red}, {{150, 75}, white}, {{5, 145}, red}}},
        {"atend.eps", "200 x 150", {{{50, 75}, red}, {{150, 75}, white}}},
        // Binary image data with CR and LF bytes: any change to them shifts the pixels.
        {"binimage.eps", "40 x 10", {{{5, 5}, {13, 10, 13}}, {{15, 5}, {10, 10, 10}}, {{25, 5}, {255, 13, 13}},
                                     {{35, 5}, {0, 13, 10}}}},
        // Text running up the page: Ghostscript would turn the page unless told not to.
        {"sideways.eps", "200 x 100", {{{2, 50}, white}}},
    };
    std::vector<std::string> files;
    for (const FigureCase& c : cases)
        files.push_back(dir_.Write(c.fixture, Fixture(c.fixture)));
    Run(files);
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string pdf = platform::ChangeFileExt(dir_ / c.fixture, ".pdf");
        ASSERT_TRUE(platform::FileExists(pdf));
        EXPECT_EQ(c.pageSize, PageSize(pdf));
        EXPECT_EQ("0", PageRotation(pdf)) << "the figure keeps its orientation";
        const Rendered page(pdf);
        for (const auto& [at, colour] : c.probes) {
            const Rgb got = page.At(at.first, at.second);
            EXPECT_TRUE(Near(colour, got)) << "at " << at.first << "," << at.second << ": " << got.r << " "
                                           << got.g << " " << got.b;
        }
        EXPECT_EQ(Fixture(c.fixture), ReadFile(dir_ / c.fixture)) << "the EPS is only read";
    }
    EXPECT_FALSE(platform::PathExists(dir_ / "vellora.tmp-of-eps"));
}

// The drawing's box of a figure as Ghostscript's bbox device finds it at a tenth of a point,
// rounded outward, as the conversion rounds it: "W x H". The device widens a filled shape by up
// to half of its pixel.
std::string DrawingsSize(const std::string& eps)
{
    const std::string found = Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox -r720 " + testutil::ShellPath(eps) +
                                    " 2>&1 | sed -n 's/^%%HiResBoundingBox: //p'");
    double l = 0, b = 0, r = 0, t = 0;
    std::istringstream numbers(found);
    numbers.imbue(std::locale::classic());   // Ghostscript writes a point in every locale
    if (!(numbers >> l >> b >> r >> t))
        return "none";
    const auto whole = [](double v) { return std::to_string(static_cast<long long>(v)); };
    const double slack = 0.05 + 1e-6;
    return whole(std::ceil(r - slack) - std::floor(l + slack)) + " x " + whole(std::ceil(t - slack) - std::floor(b + slack));
}

// Each page is the box chosen: a real figure's HiRes box (matplotlib's, also in a DOS EPS), the
// declared box of one that has none (gnuplot's), a deferred HiRes box, an Exact box; and the
// drawing's box, rounded outward to whole points, of a figure whose drawing passes its box, of
// one that lies well inside it and of the real ones, with the figure in its place.
TEST_P(ConversionOnEachEngine, EachPageIsTheBoxChosen)
{
    const std::string redRect = "1 0 0 setrgbcolor ";
    const std::string atEnd = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%HiResBoundingBox: (atend)\n"
                              "%%EndComments\n" + redRect + "0 0 50.5 20.25 rectfill showpage\n%%Trailer\n"
                              "%%BoundingBox: 0 0 51 21\n%%HiResBoundingBox: 0 0 50.5 20.25\n";
    const std::string exact = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 30\n%%HiResBoundingBox: 0 0 39.5 29.5\n"
                              "%%ExactBoundingBox: 0 0 39.25 29.75\n" + redRect + "0 0 40 30 rectfill showpage\n";
    const std::string past = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n" + redRect + "-5 10 30 20 rectfill showpage\n";
    const std::string within = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n" + redRect +
                               "50.3 20.6 40 30 rectfill showpage\n";
    const std::vector<std::string> files = {dir_.Write("mpl.eps", Fixture("matplotlib-hires.eps")),
                                            dir_.Write("mpldos.eps", Fixture("matplotlib-hires-dos.eps")),
                                            dir_.Write("gnuplot.eps", Fixture("gnuplot-cairo.eps")),
                                            dir_.Write("atend.eps", atEnd), dir_.Write("exact.eps", exact),
                                            dir_.Write("past.eps", past), dir_.Write("within.eps", within)};
    const std::string mplDrawing = DrawingsSize(files[0]), gnuplotDrawing = DrawingsSize(files[2]);
    const struct {
        BoxChoice box;
        std::vector<std::string> sizes;
    } choices[] = {
        {BoxChoice::Declared, {"104 x 70", "104 x 70", "144 x 100", "51 x 21", "40 x 30", "100 x 50", "200 x 100"}},
        {BoxChoice::HiRes, {"102.68 x 68.8", "102.68 x 68.8", "144 x 100", "50.5 x 20.25", "39.5 x 29.5", "100 x 50",
                            "200 x 100"}},
        {BoxChoice::Exact, {"102.68 x 68.8", "102.68 x 68.8", "144 x 100", "50.5 x 20.25", "39.25 x 29.75",
                            "100 x 50", "200 x 100"}},
        {BoxChoice::Drawing, {mplDrawing, mplDrawing, gnuplotDrawing, "51 x 21", "40 x 30", "30 x 20", "41 x 31"}},
    };
    for (const auto& choice : choices) {
        SCOPED_TRACE(BoxChoiceName(choice.box));
        for (const std::string& eps : files)
            platform::DeleteFile(platform::ChangeFileExt(eps, ".pdf"));
        settings_.box = choice.box;
        Run(files);
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(choice.sizes[i], PageSize(platform::ChangeFileExt(files[i], ".pdf"))) << files[i];
    }
    // The drawing's own box holds all of the drawing: red up to each edge of the page.
    for (const char* name : {"past.pdf", "within.pdf"}) {
        const Rendered page(dir_ / name);
        for (const auto& [x, y] : {std::pair{1, 1}, std::pair{page.width - 2, page.height - 2}})
            EXPECT_TRUE(Near(Rgb{255, 0, 0}, page.At(x, y))) << name << " at " << x << "," << y;
    }
}

// The drawing's box of a figure that draws nothing, or whose ink cannot be measured, is none:
// the figure fails with its message and gets no PDF, and the run goes on.
TEST_P(ConversionOnEachEngine, AFigureWithoutADrawingsBoxFailsWithItsMessage)
{
    const std::string empty = dir_.Write("empty.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n");
    const std::string broken = dir_.Write("broken.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nnosuchop\n");
    const std::string good = dir_.Write("good.eps", Fixture("halfred.eps"));
    dialogs_.ExpectMessage(MsgKind::Error, "The figure draws nothing, so it has no drawing's box to convert to:\r\r" + empty,
                           MsgResult::Ok);
    dialogs_.ExpectMessage(MsgKind::Error,
                           "Cannot measure the drawing's box of the file:\r\r" + broken + "\r\rError: /undefined in nosuchop",
                           MsgResult::Ok);
    settings_.box = BoxChoice::Drawing;
    Run({empty, broken, good});
    EXPECT_FALSE(platform::PathExists(dir_ / "empty.pdf"));
    EXPECT_FALSE(platform::PathExists(dir_ / "broken.pdf"));
    EXPECT_EQ("100 x 150", PageSize(dir_ / "good.pdf")) << "halfred.eps draws its left half";
}

// A figure that makes a page other than its box (a fraction of a point wider, or a second page)
// gets no PDF and a message that says so, in the C locale and in a German user's, whose numbers
// have a decimal comma; the figures around it are converted.
TEST_P(ConversionOnEachEngine, APageOtherThanTheBoxIsRefusedInEveryLocale)
{
    const std::string head = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 80 40\n%%EndComments\n";
    const std::string wider = head + "<< /PageSize [80.4 40] >> setpagedevice\n0 0 1 setrgbcolor 10 10 30 20 rectfill showpage\n";
    const std::string twoPages = head + "10 10 30 20 rectfill showpage 10 10 30 20 rectfill showpage\n";
    auto runIn = [&](const char* locale) {
        SCOPED_TRACE(locale);
        const TempDir dir;
        const std::string good = dir.Write("good.eps", Fixture("halfred.eps"));
        const std::string frac = dir.Write("frac.eps", wider);
        const std::string two = dir.Write("two.eps", twoPages);
        for (const std::string& eps : {frac, two})
            dialogs_.ExpectMessage(MsgKind::Error, "Ghostscript did not make one page of the bounding box of the file:\r\r" + eps,
                                   MsgResult::Ok);
        Run({frac, good, two});
        EXPECT_EQ("frac.eps\ngood.eps\ngood.pdf\ntwo.eps\n", testutil::ListNames(dir.Path()));
    };
    runIn("C");
    const testutil::GermanNumbers german;
    if (!german.Active())
        GTEST_SKIP() << "this machine has no German locale";
    runIn("de_DE");
}

// A figure whose Ghostscript runs past the run's time limit is ended there, with a message naming
// it, and the run goes on with the next one; without a limit (every other test) none is ended.
TEST_P(ConversionOnEachEngine, AFigureThatNeverEndsIsEndedAtTheTimeLimit)
{
    settings_.timeoutSeconds = 1;
    const std::string endless = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{ } loop\n";
    const std::string first = dir_.Write("first.eps", endless), second = dir_.Write("second.eps", endless);
    for (const std::string& eps : {first, second})
        dialogs_.ExpectMessage(MsgKind::Error, "Ghostscript did not finish the file within the time limit of 1 s:\r\r" + eps,
                               MsgResult::Ok);
    // Were the limit not kept, the run would go on for ever: a cancel ends it, without the messages.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { form_->Button1->click(); });
    guard.start(60000);
    Run({first, second});
    EXPECT_EQ("first.eps\nsecond.eps\n", testutil::ListNames(dir_.Path()));
}

// A typeset page that embeds a figure is no figure itself: the embedded figure's box would
// crop the page around a part of it. Without a box of its own the page is refused.
TEST_F(Conversion, ABoxInsideAnEmbeddedFigureIsNotThePages)
{
    const std::string page = dir_.Write("docfigure.eps", Fixture("docfigure.eps"));
    dialogs_.ExpectMessage(MsgKind::Error, "Cannot find bounding box in the file:\r\r" + page, MsgResult::Ok);
    Run({page});
    EXPECT_FALSE(platform::PathExists(dir_ / "docfigure.pdf"));
    EXPECT_EQ(Fixture("docfigure.eps"), ReadFile(page));
}

// Names that need quoting on a command line, and an executable whose path has a space.
TEST_P(ConversionOnEachEngine, AwkwardNamesAndExecutablePath)
{
    const std::string gsDir = dir_.MakeDir("Ghost Script");
#ifndef _WIN32
    ASSERT_EQ(0, symlink("/usr/bin/gs", (testutil::PathIn(gsDir, "gs")).c_str()));
    settings_.program = testutil::PathIn(gsDir, "gs");
    const char* names[] = {"half red.eps", "100%d done.eps", "it's \"quoted\" $HOME.eps", "Grüße – ½.eps",
                           "-dash.eps"};
#else
    settings_.program = testutil::PathIn(gsDir, "gswin32c.exe");
    std::filesystem::copy_file(testutil::RealGs(), settings_.program);
    // No quote in a name here; the other characters a command line could misread instead.
    const char* names[] = {"half red.eps", "100%d done.eps", "it's %PATH% $HOME & ^.eps", "Grüße – ½.eps",
                           "-dash.eps"};
#endif
    const std::string folder = dir_.MakeDir("my figures");
    std::vector<std::string> files;
    for (const char* name : names)
        files.push_back(testutil::PathIn(folder, "") + name);
    // A command line far longer than 512 characters is passed on whole.
    files.push_back(dir_.MakeDir("my figures/" + std::string(150, 'd') + "/" + std::string(150, 'e')) + "/deep.eps");
    ASSERT_GT(gscommand::ConversionCommandLine(settings_, files.back(), files.back()).size(), 700u);
    for (const std::string& f : files)
        testutil::WriteFile(f, Fixture("halfred.eps"));
    Run(files);
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        EXPECT_EQ("200 x 150", PageSize(platform::ChangeFileExt(f, ".pdf")));
    }
    const std::string listing = testutil::ListNames(folder);
    EXPECT_EQ(2 * (files.size() - 1) + 1, static_cast<size_t>(std::count(listing.begin(), listing.end(), '\n')))
        << "nothing but the EPS files, their PDFs and the deep folder: " << listing;
}

TEST(GsCommandLine, SafeOptionsFirstAndEveryNameQuoted)
{
    ConversionSettings settings;
    settings.parameters = "-q -sDEVICE=pdfwrite -dAutoRotatePages=/All";
#ifndef _WIN32
    settings.program = "/opt/Ghost Script/gs";
    EXPECT_EQ("'/opt/Ghost Script/gs' -dSAFER -dAutoRotatePages=/None -q -sDEVICE=pdfwrite -dAutoRotatePages=/All "
              "'-sOutputFile=/f/a 100%%d.pdf' -f /f/vellora.tmp-of-eps",
              gscommand::ConversionCommandLine(settings, "/f/a 100%d.pdf", "/f/vellora.tmp-of-eps"));
    settings.program = "gs";
    EXPECT_EQ("gs -dSAFER -dAutoRotatePages=/None -q -sDEVICE=pdfwrite -dAutoRotatePages=/All "
              "-sOutputFile=/f/plot-1.pdf -f /f/vellora.tmp-of-eps",
              gscommand::ConversionCommandLine(settings, "/f/plot-1.pdf", "/f/vellora.tmp-of-eps"));
#else
    settings.program = "C:\\Program Files\\gs\\gswin32c.exe";
    EXPECT_EQ("\"C:\\Program Files\\gs\\gswin32c.exe\" -dSAFER -dAutoRotatePages=/None -q -sDEVICE=pdfwrite "
              "-dAutoRotatePages=/All \"-sOutputFile=C:\\f\\a 100%%d.pdf\" -f C:\\f\\vellora.tmp-of-eps",
              gscommand::ConversionCommandLine(settings, "C:\\f\\a 100%d.pdf", "C:\\f\\vellora.tmp-of-eps"));
    settings.program = "gswin32c.exe";
    EXPECT_EQ("gswin32c.exe -dSAFER -dAutoRotatePages=/None -q -sDEVICE=pdfwrite -dAutoRotatePages=/All "
              "-sOutputFile=C:\\f\\plot-1.pdf -f C:\\f\\vellora.tmp-of-eps",
              gscommand::ConversionCommandLine(settings, "C:\\f\\plot-1.pdf", "C:\\f\\vellora.tmp-of-eps"));
#endif
}

// Every byte of a text reaches Ghostscript as it is.
TEST(GsCommand, StringsReachGhostscriptByteForByte)
{
    TempDir dir;
    const std::string texts[] = {"/tmp/plain/fig.eps", "with (parens) and \\ back", "unbalanced ) (", "caf\xe9 \x01\t\n\x7f"};
    for (const std::string& text : texts) {
        const std::string out = dir / "out";
        const std::string program = dir.Write("print.ps", gscommand::PsString(text) + " print\n");
        testutil::Shell("gs -q -dSAFER -dNODISPLAY -dBATCH -dNOPAUSE " + testutil::ShellPath(program) + " > " +
                        testutil::ShellPath(out));
        EXPECT_EQ(text, ReadFile(out));
    }
}

// How many figures a run converts at once: one per core, fewer by jobs=N, one on the per-file way.
TEST(FiguresAtOnce, OnePerCoreUnlessLoweredOrSingle)
{
    const int cores = platform::ProcessorCount();
    ASSERT_GE(cores, 1);
    EXPECT_EQ(cores, TCnvThread::FiguresAtOnce({"gs", "", true, ConversionEngine::Parallel, 0}));
    EXPECT_EQ(cores, TCnvThread::FiguresAtOnce({"gs", "", true, ConversionEngine::Fresh, 0}));
    EXPECT_EQ(1, TCnvThread::FiguresAtOnce({"gs", "", true, ConversionEngine::Parallel, 1}));
    EXPECT_EQ(cores, TCnvThread::FiguresAtOnce({"gs", "", true, ConversionEngine::Parallel, cores + 5}));
    EXPECT_EQ(1, TCnvThread::FiguresAtOnce({"gs", "", true, ConversionEngine::Single, 0}));
    EXPECT_EQ(1, TCnvThread::FiguresAtOnce({"gs", "", true, ConversionEngine::Single, 8}));
}

TEST_F(Conversion, ReadOnlyEpsWithPreserveOnAndOff)
{
    for (bool preserve : {true, false}) {
        SCOPED_TRACE(preserve ? "preserve" : "do not preserve");
        settings_.preserveAttributes = preserve;
        const std::string eps = dir_.Write(preserve ? "kept.eps" : "plain.eps", Fixture("halfred.eps"));
#ifndef _WIN32
        ASSERT_EQ(0, chmod(eps.c_str(), 0444));
#else
        ASSERT_TRUE(platform::SetFileAttributes(eps, platform::faReadOnly | platform::faArchive));
#endif
        const uint32_t before = platform::GetFileAttributes(eps);
        Run({eps});
        const std::string pdf = platform::ChangeFileExt(eps, ".pdf");
        EXPECT_EQ("200 x 150", PageSize(pdf));
        EXPECT_EQ(preserve ? before : platform::faArchive, platform::GetFileAttributes(pdf));
        EXPECT_EQ(before, platform::GetFileAttributes(eps)) << "the EPS keeps its attributes";
#ifndef _WIN32
        struct stat st;
        ASSERT_EQ(0, stat(eps.c_str(), &st));
        EXPECT_EQ(0444u, st.st_mode & 0777u);
#endif
    }
}

// A good run replaces an earlier PDF; a failing one leaves it alone, a read-only one is kept
// whatever the run, and a file holding another figure's name with dashes is never touched.
TEST_P(ConversionOnEachEngine, EarlierPdfReplacedOnlyByAGoodRun)
{
    const std::string good = dir_.Write("fig.eps", Fixture("halfred.eps"));
    const std::string bad = dir_.Write("bad.eps", Fixture("broken.eps"));
    const std::string spaced = dir_.Write("a b.eps", Fixture("halfred.eps"));
    const std::string kept = dir_.Write("kept.eps", Fixture("halfred.eps"));
    dir_.Write("fig.pdf", "old fig");
    dir_.Write("bad.pdf", "old bad");
    dir_.Write("a-b.pdf", "the PDF of a-b.eps");
    dir_.Write("kept.pdf", "read-only");
    platform::SetFileAttributes(dir_ / "kept.pdf", platform::faReadOnly | platform::faArchive);
    dialogs_.ExpectMessage(MsgKind::Error, "Ghostscript could not convert the file:\r\r" + bad + kBrokenWhy, MsgResult::Ok)
        .ExpectMessage(MsgKind::Error, "Cannot write the file:\r\r" + (dir_ / "kept.pdf") + "\r\r" + platform::AccessDeniedText(),
                       MsgResult::Ok);
    Run({good, bad, spaced, kept});
    EXPECT_EQ("200 x 150", PageSize(dir_ / "fig.pdf"));
    EXPECT_EQ("old bad", ReadFile(dir_ / "bad.pdf"));
    EXPECT_EQ("200 x 150", PageSize(dir_ / "a b.pdf"));
    EXPECT_EQ("the PDF of a-b.eps", ReadFile(dir_ / "a-b.pdf"));
    EXPECT_EQ("read-only", ReadFile(dir_ / "kept.pdf"));
    const std::string listing = testutil::ListNames(dir_.Path());
    EXPECT_EQ("a b.eps\na b.pdf\na-b.pdf\nbad.eps\nbad.pdf\nfig.eps\nfig.pdf\nkept.eps\nkept.pdf\n", listing);
}

// Each failure gives its one message while the run goes on; the dialog shows where it is.
TEST_P(ConversionOnEachEngine, EachFailureOneMessageAndTheRunGoesOn)
{
    const std::string first = dir_.Write("first.eps", Fixture("halfred.eps"));
    const std::string missing = dir_ / "missing.eps";
    const std::string nobox = dir_.Write("nobox.eps", Fixture("nobox.eps"));
    const std::string broken = dir_.Write("broken.eps", Fixture("broken.eps"));
    const std::string big = dir_.Write("huge.eps", "");
    std::filesystem::resize_file(testutil::FsPath(big), 2147483648ULL);
    const std::string last = dir_.Write("last.eps", Fixture("halfred.eps"));
    std::vector<std::string> seen;
    auto look = [&] {
        std::string ticks;
        for (int i = 0; i < 3; ++i)
            ticks += form_->CheckListBox1->item(i)->checkState() == Qt::Checked ? 'x' : '-';
        seen.push_back(form_->Edit1->text().toStdString() + " " + ticks + " " +
                       std::to_string(form_->CheckListBox1->currentRow()) + " " +
                       form_->labStatus->text().toStdString());
    };
    dialogs_.ExpectMessage(MsgKind::Error, "Cannot open the file:\r\r" + missing, MsgResult::Ok, look)
        .ExpectMessage(MsgKind::Error, "Cannot find bounding box in the file:\r\r" + nobox, MsgResult::Ok, look)
        .ExpectMessage(MsgKind::Error, "Ghostscript could not convert the file:\r\r" + broken + kBrokenWhy, MsgResult::Ok,
                       look)
        .ExpectMessage(MsgKind::Error, "File size must be less than 2Gb!", MsgResult::Ok, look);
    Run({first, missing, nobox, broken, big, last});
    const std::vector<std::string> expected = {
        missing + " --- 0 1 file(s) converted out of 6",
        nobox + " --- 0 1 file(s) converted out of 6",
        broken + " xx- 1 1 file(s) converted out of 6",
        big + " --- 0 1 file(s) converted out of 6",
    };
    EXPECT_EQ(expected, seen);
    EXPECT_TRUE(platform::FileExists(dir_ / "first.pdf"));
    EXPECT_TRUE(platform::FileExists(dir_ / "last.pdf"));
    for (const char* none : {"missing.pdf", "nobox.pdf", "broken.pdf", "huge.pdf", "vellora.tmp-of-eps"})
        EXPECT_FALSE(platform::PathExists(dir_ / none)) << none;
}

// A folder that takes no new files: Ghostscript works elsewhere, so only the PDF cannot be
// written, on either route, and the message names it; nothing else is reported for those files.
TEST_P(ConversionOnEachEngine, FolderWithoutRoomForThePdf)
{
    const std::string folder = dir_.MakeDir("read only");
    testutil::Tmpfs tmpfs(folder, "4m");
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string small = testutil::PathIn(folder, "small.eps");
    const std::string big = testutil::PathIn(folder, "big.eps");
    testutil::WriteFile(small, Fixture("halfred.eps"));
    testutil::WriteFile(big, Fixture("halfred.eps") + std::string(1100000, '%'));
    tmpfs.MakeReadOnly();
#ifndef _WIN32
    const std::string why = Literal("\r\r" + std::string(std::strerror(EROFS)));   // in the locale's language
#else
    const std::string why = "\r\r[^\r]+";
#endif
    dialogs_
        .ExpectMessageMatching(MsgKind::Error, Literal("Cannot write the file:\r\r" + testutil::PathIn(folder, "small.pdf")) + why,
                               MsgResult::Ok)
        .ExpectMessageMatching(MsgKind::Error, Literal("Cannot write the file:\r\r" + testutil::PathIn(folder, "big.pdf")) + why,
                               MsgResult::Ok);
    Run({small, big});
    EXPECT_EQ("big.eps\nsmall.eps\n", testutil::ListNames(folder));
}

// A file whose name already ends in ".pdf" would be its own PDF: it is refused, not replaced.
TEST_F(Conversion, InputNamedLikeItsPdfIsNotOverwritten)
{
    const std::string odd = dir_.Write("figure.pdf", Fixture("halfred.eps"));
    dialogs_.ExpectMessage(MsgKind::Error, "Cannot write the file:\r\r" + odd, MsgResult::Ok);
    Run({odd});
    EXPECT_EQ(Fixture("halfred.eps"), ReadFile(odd));
    EXPECT_EQ("figure.pdf\n", testutil::ListNames(dir_.Path()));
}

// Cancel while Ghostscript runs: it is ended, its output and the temporary file go, the files
// before keep their PDFs and the rest are not touched.
TEST_P(ConversionOnEachEngine, CancelWhileGhostscriptRuns)
{
    testutil::GsGate gate;
    const std::string before = dir_.Write("before.eps", Fixture("halfred.eps"));
    Run({before});
    ASSERT_TRUE(platform::FileExists(dir_ / "before.pdf"));

    settings_.program = gate.Executable();
    const std::string during = dir_.Write("during.eps", Fixture("halfred.eps"));
    const std::string after = dir_.Write("after.eps", Fixture("halfred.eps"));
    bool hiddenAtOnce = false;
    const auto timer = gate.WhenStarted([&] {
        form_->Button1->click();
        hiddenAtOnce = !form_->isVisible() && form_->Running;
    });
    form_->Run({during, after}, settings_);
    EXPECT_TRUE(hiddenAtOnce);
    EXPECT_TRUE(form_->Running) << "the current file is still being finished";
    EXPECT_EQ(toolkit::Cursor::Default, toolkit::ScreenCursor());
    gate.Open();
    form_->WaitForRun();
    EXPECT_FALSE(form_->Running);
    const std::string listing = testutil::ListNames(dir_.Path());
    EXPECT_EQ("after.eps\nbefore.eps\nbefore.pdf\nduring.eps\n", listing);
}

TEST_P(ConversionOnEachEngine, EightFilesGiveTheGaugeSequence)
{
    std::vector<std::string> files;
    for (int i = 1; i <= 8; ++i)
        files.push_back(dir_.Write("f" + std::to_string(i) + ".eps", Fixture("halfred.eps")));
    std::vector<int> values;
    QObject::connect(form_->Gauge, &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
    Run(files);
    // Each start resets the gauge to 0 before it shows the start value; the run's end resets it.
    const std::vector<int> expected = {12, 0, 12, 25, 0, 25, 38, 0, 38, 50, 0, 50, 62, 0, 62, 75,
                                       0, 75, 88, 0, 88, 100, 0};
    EXPECT_EQ(expected, values);
    for (int i = 1; i <= 8; ++i)
        EXPECT_TRUE(platform::FileExists(dir_ / ("f" + std::to_string(i) + ".pdf")));
}

// How many lines a file holds.
size_t LineCount(const std::string& path)
{
    const std::string text = ReadFile(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The figures' own folders in the run's folder, the parent of a figure's temporary folder.
size_t FigureFoldersIn(const std::string& figureFolder)
{
    size_t count = 0;
    std::error_code ec;
    const std::filesystem::path run = std::filesystem::path(figureFolder).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(run, ec))
        count += entry.path().filename().string().rfind('f', 0) == 0 ? 1 : 0;
    return count;
}

// A figure that runs long holds no core but its own: on two cores every figure after it starts
// while it runs, however far down the list (more than the few per core that once were the most),
// and waits for its turn as its PDF's copy beside the final name, nothing of it left in the run's
// folder where the system has files without a name. A cancel then ends the run with nothing
// written but what came before.
TEST_P(ConversionOnEachEngine, ALongFigureLeavesTheOtherCoresToTheRest)
{
    if (GetParam() == ConversionEngine::Single)
        GTEST_SKIP() << "one figure at a time, in list order";
    const bool unnamedFiles = platform::CreateUnnamedFile(dir_.Path()).IsOpen();
    const std::string starts = dir_ / "starts", folder = dir_ / "folder";
    settings_.program = dir_.WriteStandIn("noted gs", "?-dNODISPLAY run-gs\nnote-pid " + starts + "\nenv TMPDIR " +
                                                          folder + "\nrun-gs\n");
    settings_.jobs = 2;
    constexpr size_t kFigures = 14;
    std::vector<std::string> files = {dir_.Write("f00.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 80 40\n{ } loop\n")};
    for (size_t i = 1; i < kFigures; ++i)
        files.push_back(dir_.Write("f" + std::to_string(10 + i) + ".eps", Fixture("halfred.eps")));
    size_t started = 0, folders = kFigures;
    QTimer poll;
    const auto since = std::chrono::steady_clock::now();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        started = LineCount(starts);
        const std::string figureFolder = ReadFile(folder);
        folders = figureFolder.empty() ? kFigures : FigureFoldersIn(figureFolder.substr(0, figureFolder.size() - 1));
        const bool allDone = started == kFigures && (folders == 1 || !unnamedFiles);
        if (allDone || std::chrono::steady_clock::now() - since > std::chrono::seconds(60)) {
            poll.stop();
            form_->Button1->click();
        }
    });
    poll.start(20);
    form_->Run(files, settings_);
    form_->WaitForRun();
    EXPECT_EQ(kFigures, started) << "every figure started while the first one ran";
    if (unnamedFiles) {
        EXPECT_EQ(1u, folders) << "only the figure still running has a folder";
    }
    for (const std::string& f : files)
        EXPECT_FALSE(platform::FileExists(platform::ChangeFileExt(f, ".pdf"))) << f;
}

// jobs=N lowers how many Ghostscripts run at once: never more, and that many while there is work.
TEST_F(Conversion, NoMoreGhostscriptsAtOnceThanJobs)
{
    const std::string state = dir_.MakeDir("state");
    settings_.program = dir_.WriteStandIn("slow gs", testutil::SlowNotedGsSteps(state + "/log"));
    settings_.engine = ConversionEngine::Fresh;
    settings_.jobs = 2;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(dir_.Write("f" + std::to_string(i) + ".eps", Fixture("halfred.eps")));
    Run(files);
    const testutil::PidLog log = testutil::ReadPidLog(state + "/log");
    EXPECT_EQ(4u, log.processes);
    EXPECT_EQ(2, log.mostAtOnce);
    for (const std::string& f : files)
        EXPECT_EQ("200 x 150", PageSize(platform::ChangeFileExt(f, ".pdf")));
}

TEST_F(Conversion, EmptyListEndsAtOnce)
{
    Run({});
    EXPECT_FALSE(form_->Running);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(toolkit::Cursor::Default, toolkit::ScreenCursor());
    EXPECT_EQ("", testutil::ListNames(dir_.Path()));
}

}  // namespace

namespace {

// The dialog, noting in order every change the worker asks of it, with the figures' folder
// written as DIR/.
class RecordingForm : public TCnvForm {
public:
    std::string folder;
    std::vector<std::string> trace;

    void StartFile(const std::string& path, int percent, int converted, int total) override
    {
        Note("file " + Short(path) + " " + Figures(percent, converted, total));
        TCnvForm::StartFile(path, percent, converted, total);
    }
    void BeginStep(Step step) override
    {
        Note("begin " + std::to_string(static_cast<int>(step)));
        TCnvForm::BeginStep(step);
    }
    void EndStep(Step step) override
    {
        Note("tick " + std::to_string(static_cast<int>(step)));
        TCnvForm::EndStep(step);
    }
    void EndFile(int percent, int converted, int total) override
    {
        Note("done " + Figures(percent, converted, total));
        TCnvForm::EndFile(percent, converted, total);
    }
    void FigureDone(size_t index, const FigureOutcome& outcome) override
    {
        if (!outcome.Converted())
            Note("error " + Short(FigureMessage(outcome)));
        TCnvForm::FigureDone(index, outcome);
    }
    void EndRun() override
    {
        Note("run over");
        TCnvForm::EndRun();
    }

private:
    void Note(const std::string& what) { trace.push_back(what); }
    std::string Short(std::string text) const
    {
        const std::string prefix = folder + platform::PathDelim;
        for (size_t at; !folder.empty() && (at = text.find(prefix)) != std::string::npos;)
            text.replace(at, prefix.size(), "DIR/");
        return text;
    }
    static std::string Figures(int percent, int converted, int total)
    {
        return std::to_string(percent) + "% " + std::to_string(converted) + "/" + std::to_string(total);
    }
};

// Runs through a dialog that records what it is shown.
class RecordedConversion : public Conversion {
protected:
    void SetUp() override
    {
        Conversion::SetUp();
        auto form = std::make_unique<RecordingForm>();
        recorder_ = form.get();
        form_ = std::move(form);
    }
    // What the dialog showed of a run of files that lie in folder.
    std::vector<std::string> Recorded(const std::vector<std::string>& files, const std::string& folder)
    {
        recorder_->trace.clear();
        recorder_->folder = folder;
        Run(files);
        return recorder_->trace;
    }
    // What a reader sees of each PDF in folder, by name.
    static std::map<std::string, std::string> PdfsIn(const std::string& folder)
    {
        // The names first: under Wine a listing does not survive the programs a look starts.
        std::vector<std::filesystem::path> pdfs;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            if (e.path().extension() == ".pdf")
                pdfs.push_back(e.path());
        }
        std::map<std::string, std::string> looks;
        for (const auto& pdf : pdfs)
            looks[pdf.filename().string()] = testutil::PdfLook(pdf.string());
        return looks;
    }
    // A stand-in that runs the real gs and notes, for every start, the file it runs (the one
    // Ghostscript's driver for a run, or a figure) in state/starts, its process number in
    // state/pids and its folder in state/folder.
    std::string NotingGs(const std::string& state) const
    {
        return dir_.WriteStandIn("noting gs", "note-last " + state + "/starts\nnote-pid " + state +
                                                  "/pids\nenv TMPDIR " + state + "/folder\nrelay-gs\n");
    }

    RecordingForm* recorder_ = nullptr;
};

class RecordedOnEachEngine : public testutil::OnEachEngine<RecordedConversion> {};
INSTANTIATE_TEST_SUITE_P(Engines, RecordedOnEachEngine, ::testing::ValuesIn(testutil::kEngines), testutil::EngineName);

// Finds the folder Ghostscript works in from its output's name (up to its last / or \), as
// PostScript text defining dir.
const std::string kFindFolder = "/p currentpagedevice /OutputFile get def /n p length def\n"
                                "{ p n 1 sub get dup 47 eq exch 92 eq or { exit } if /n n 1 sub def } loop\n"
                                "/dir p 0 n getinterval def\n";

std::string FigureAround(const std::string& body)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 120 60\n%%EndComments\n" + kFindFolder + body +
           "\n0 0 1 setrgbcolor 10 10 40 20 rectfill showpage\n%%EOF\n";
}

}  // namespace

// What the dialog shows and the PDFs of a run of files, on one engine.
struct RunOutcome {
    std::vector<std::string> trace;
    std::map<std::string, std::string> pdfs;
};

// The figures of the corpus through the worker, on every engine and on one fresh Ghostscript per
// file in order: the dialog shows the same steps, counts and messages, and the PDFs are the same
// to a reader.
TEST_P(RecordedOnEachEngine, TheCorpusComesOutAsOfOneGhostscriptPerFileInOrder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(kData))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    auto convertOn = [&](ConversionEngine engine, const std::string& name) {
        const std::string folder = dir_.MakeDir(name);
        settings_.engine = engine;
        std::vector<std::string> files;
        for (const std::string& n : names)
            files.push_back(dir_.Write(name + "/" + n, Fixture(n)));
        auto in = [&](const char* n) { return testutil::PathIn(folder, n); };
        const std::string noBox = "Cannot find bounding box in the file:\r\r";
        dialogs_.ExpectMessage(MsgKind::Error, "Ghostscript could not convert the file:\r\r" + in("broken.eps") + kBrokenWhy,
                               MsgResult::Ok)
            .ExpectMessage(MsgKind::Error, noBox + in("docfigure.eps"), MsgResult::Ok)
            .ExpectMessage(MsgKind::Error, noBox + in("nobox.eps"), MsgResult::Ok);
        RunOutcome outcome;
        outcome.trace = Recorded(files, folder);
        outcome.pdfs = PdfsIn(folder);
        return outcome;
    };
    const RunOutcome alone = convertOn(ConversionEngine::Single, "alone");
    const RunOutcome engine = convertOn(GetParam(), "engine");
    EXPECT_EQ(alone.trace, engine.trace);
    EXPECT_EQ(alone.pdfs, engine.pdfs);
    EXPECT_EQ(9u, engine.pdfs.size());
}

// Whether a file named name lies in a figure's folder of a run of this program's.
bool InAFiguresFolder(const std::string& name)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator run(testutil::FsPath(platform::TempDirectory()), ec), end;
         !ec && run != end; run.increment(ec)) {
        if (run->path().filename().string().rfind("vellora-", 0) != 0)
            continue;
        std::error_code inner;
        for (std::filesystem::directory_iterator figure(run->path() / "work", inner), none; !inner && figure != none;
             figure.increment(inner)) {
            if (std::filesystem::exists(figure->path() / name, inner))
                return true;
        }
    }
    return false;
}

// A figure that never ends, between two others: Cancel ends every Ghostscript of the run there and
// then. The figure before keeps its PDF, that figure and the rest get none, and the dialog shows
// each step up to there.
TEST_P(RecordedOnEachEngine, CancelEndsAFigureThatNeverEnds)
{
    const std::string folder = dir_.MakeDir("figures"), state = dir_.MakeDir("state");
    settings_.program = NotingGs(state);
    const std::string mark = "started-" + platform::RandomName(12);
    const std::string before = dir_.Write("figures/before.eps", Fixture("halfred.eps"));
    // The figure marks its own folder once it runs, where Ghostscript's safe mode lets it (the
    // Windows one opens no new file there).
    const std::string endless = dir_.Write(
        "figures/endless.eps",
        FigureAround("{ dir (" + mark + ") concatstrings (w) file closefile } stopped pop { } loop"));
    const std::string after = dir_.Write("figures/after.eps", Fixture("halfred.eps"));
    // It runs: its mark is there, or every Ghostscript the run starts before the cancel has started
    // (one after the other the first two, several at once all three).
    auto endlessRuns = [&] {
        if (InAFiguresFolder(mark))
            return true;
        const std::string pids = ReadFile(state + "/pids");
        return std::count(pids.begin(), pids.end(), '\n') == (GetParam() == ConversionEngine::Single ? 2 : 3);
    };
    bool hiddenAtOnce = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The dialog shows the endless figure's Ghostscript at work, and it runs.
        const std::vector<std::string>& trace = recorder_->trace;
        const auto endlessShown = std::find(trace.begin(), trace.end(), "file DIR/endless.eps 33% 1/3");
        if (std::find(endlessShown, trace.end(), "begin 1") == trace.end() || !endlessRuns())
            return;
        timer.stop();
        form_->Button1->click();
        hiddenAtOnce = !form_->isVisible() && form_->Running;
    });
    timer.start(5);
    const std::vector<std::string> expected = {
        "file DIR/before.eps 0% 0/3", "begin 0", "tick 0", "begin 1", "tick 1", "done 33% 1/3", "tick 2",
        "file DIR/endless.eps 33% 1/3", "begin 0", "tick 0", "begin 1", "run over",
    };
    EXPECT_EQ(expected, Recorded({before, endless, after}, folder));
    EXPECT_TRUE(hiddenAtOnce);
    EXPECT_EQ("after.eps\nbefore.eps\nbefore.pdf\nendless.eps\n", Shell("ls -A " + testutil::ShellPath(folder)));
    EXPECT_EQ("200 x 150", PageSize(platform::ChangeFileExt(before, ".pdf")));
    std::istringstream pids(ReadFile(state + "/pids"));
    int started = 0;
    for (int pid; pids >> pid; ++started)
        EXPECT_FALSE(testutil::ProcessAlive(pid)) << "Ghostscript " << pid << " was ended";
    if (GetParam() == ConversionEngine::Single)
        EXPECT_EQ(2, started) << "the figure after was never started";
    else
        EXPECT_LE(2, started);
}

// A figure and whether it fails when converted alone.
struct HostileFigure {
    const char* what;
    std::string body;
    bool failsAlone;
};

// Sends its page elsewhere: to Ghostscript's standard output, or to a name beside its own.
const std::string kToStdout = "<< /OutputFile (-) >> setpagedevice 0 0 10 10 rectfill showpage";
const std::string kBesideItsOwn =
    "<< /OutputFile currentpagedevice /OutputFile get (.x) concatstrings >> setpagedevice 0 0 10 10 rectfill showpage";
// Prints result lines of every form a reader of its output could take for an answer, then stays.
const std::string kForger = "(0 0\\n1 0\\n2 0\\n3 0\\nready 1 1 1\\n) print flush "
                            "(%stdout) (w) file dup (4 0\\n) writestring closefile";
// The next figure's folder beside this one's: the same name, its last digit one up.
const std::string kNeighbour = "/next dir dup length string copy def next dup length 2 sub 2 copy get 1 add put ";
const std::string kSystemSetglobal = "true systemdict /setglobal get exec ";
const std::string kLocalAgain = " false systemdict /setglobal get exec";

const HostileFigure kHostile[] = {
    {"an error", "undefined-name", true},
    {"graphics state left changed", "3 3 scale 45 rotate 0 1 0 setrgbcolor 20 setlinewidth [4 4] 0 setdash", false},
    {"junk on the stacks and an unclosed save", "1 2 3 (junk) userdict begin 10 dict begin mark /x save pop", false},
    {"userdict redefinitions", "userdict begin /moveto { pop pop } def /show { pop } def end "
                               "userdict /rectfill { pop pop pop pop } put", false},
    {"setdistillerparams", "<< /ColorConversionStrategy /Gray /ProcessColorModel /DeviceGray >> setdistillerparams",
     false},
    {"a font map entry replaced in place", "Fontmap /Bookman-Light Fontmap /Courier get put", false},
    {"a standard encoding changed in place", "{ ISOLatin1Encoding 65 /B put } stopped pop", false},
    {"an encoding directory entry", "{ EncodingDirectory /ISOLatin1Encoding StandardEncoding put } stopped pop",
     false},
    {"globaldict past the setglobal it sees", kSystemSetglobal + "globaldict /moveto { pop pop } put" + kLocalAgain,
     false},
    {"a standard font replaced in GlobalFontDirectory",
     kSystemSetglobal + "/Helvetica /Courier findfont definefont pop" + kLocalAgain, false},
    {"a procedure set of Ghostscript's replaced", kSystemSetglobal + "/CIDInit 1 dict /ProcSet defineresource pop" +
                                                      kLocalAgain, false},
    {"exitserver", "serverdict begin 0 exitserver /moveto { pop pop } def", true},
    {"startjob", "true () startjob pop /moveto { pop pop } def", false},
    {"quit", "quit", false},
    {"OutputFile sent to standard output", kToStdout, true},
    {"OutputFile sent beside its own", kBesideItsOwn, true},
    {"forged result lines", kForger, false},
    {"the next figure's input and output overwritten",
     kNeighbour + "{ next (vellora.tmp-of-eps) concatstrings (w) file dup (showpage) writestring closefile } stopped pop "
                  "{ next (vellora.tmp-of-pdf) concatstrings (w) file dup (junk) writestring closefile } stopped pop",
     false},
    {"the names its end could use redefined where a restore leaves them",
     kSystemSetglobal + "globaldict /flush { { } loop } put globaldict /getdeviceprops { mark } put" + kLocalAgain,
     false},
    {"two showpages", "showpage 0 0 20 20 rectfill showpage", true},
    {"two showpages after a line of its own", "(Error: its own line\\n) print showpage 0 0 20 20 rectfill showpage", true},
    {"its own page size", "grestore << /PageSize [300 300] >> setpagedevice 0 0 10 10 rectfill showpage", true},
};

// A figure sensitive to what another could have left behind: fonts, encodings, operators.
const std::string kProbe = FigureAround(
    "/Bookman-Light findfont 12 scalefont setfont 10 40 moveto (Ag) show "
    "/Helvetica findfont dup length dict copy dup /Encoding ISOLatin1Encoding put /H exch definefont 10 scalefont "
    "setfont 60 40 moveto (AB) show globaldict /moveto known { 1 0 0 setrgbcolor 0 0 5 5 rectfill } if");

// Every hostile figure in one run, each followed by a figure that would show what it left: on every
// engine the run gives the same messages and PDFs as with one fresh Ghostscript per file in order.
TEST_P(RecordedOnEachEngine, HostileFiguresChangeNoOtherFigure)
{
    auto convertOn = [&](ConversionEngine engine, const std::string& name) {
        const std::string folder = dir_.MakeDir(name);
        settings_.engine = engine;
        std::vector<std::string> files;
        int i = 0;
        for (const HostileFigure& h : kHostile) {
            const std::string index = std::to_string(i++);
            files.push_back(dir_.Write(name + "/hostile" + index + ".eps", FigureAround(h.body)));
            if (h.failsAlone)
                dialogs_.ExpectMessageMatching(MsgKind::Error, GsFailedPattern(files.back()), MsgResult::Ok);
            files.push_back(dir_.Write(name + "/probe" + index + ".eps", kProbe));
        }
        return RunOutcome{Recorded(files, folder), PdfsIn(folder)};
    };
    // A figure that sends its output elsewhere leaves a blank page of the default size at the
    // program's PDF when one Ghostscript per file runs it; a forked copy, whose device was opened
    // under a name of the helper's, cannot open a file beside that one: both fail, each with the
    // message for what it left (and the error Ghostscript gave).
    auto failuresAlike = [](std::vector<std::string> trace) {
        for (size_t i = 0; i < std::size(kHostile); ++i) {
            if (kHostile[i].body != kToStdout && kHostile[i].body != kBesideItsOwn)
                continue;
            const std::string figure = "the file:\r\rDIR/hostile" + std::to_string(i) + ".eps";
            for (std::string& line : trace) {
                for (const char* message : {"error Ghostscript could not convert ",
                                            "error Ghostscript did not make one page of the bounding box of "}) {
                    const std::string failed = message + figure;
                    if (line == failed || line.rfind(failed + "\r\rError: ", 0) == 0)
                        line = "error (failed) " + figure;
                }
            }
        }
        return trace;
    };
    const RunOutcome alone = convertOn(ConversionEngine::Single, "alone");
    const RunOutcome engine = convertOn(GetParam(), "engine");
    EXPECT_EQ(failuresAlike(alone.trace), failuresAlike(engine.trace));
    EXPECT_EQ(alone.pdfs, engine.pdfs);
    for (size_t i = 0; i < std::size(kHostile); ++i) {
        SCOPED_TRACE(kHostile[i].what);
        const std::string probe = "probe" + std::to_string(i) + ".pdf";
        EXPECT_EQ(alone.pdfs.at("probe0.pdf"), engine.pdfs.at(probe)) << "the figure after it as any other";
        EXPECT_EQ(!kHostile[i].failsAlone, engine.pdfs.count("hostile" + std::to_string(i) + ".pdf") == 1);
    }
}

// A figure that allocates without end is ended at its memory limit, with the message naming it;
// the figures around it are converted.
TEST_P(RecordedOnEachEngine, AFigureThatAllocatesWithoutEndIsEnded)
{
    const std::string folder = dir_.MakeDir("figures");
    const std::string before = dir_.Write("figures/before.eps", Fixture("halfred.eps"));
    const std::string hog = dir_.Write("figures/hog.eps", FigureAround("/d 1000 dict def 0 { 1 add dup d exch 1048576 string put } loop"));
    const std::string after = dir_.Write("figures/after.eps", Fixture("halfred.eps"));
    dialogs_.ExpectMessageMatching(MsgKind::Error, Literal("Ghostscript could not convert the file:\r\r" + hog) +
                                                       "\r\rError: /VMerror in .*",
                                   MsgResult::Ok);
    Recorded({before, hog, after}, folder);
    EXPECT_EQ("after.eps\nafter.pdf\nbefore.eps\nbefore.pdf\nhog.eps\n", testutil::ListNames(folder));
}
