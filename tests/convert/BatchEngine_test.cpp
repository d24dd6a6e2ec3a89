// SPDX-License-Identifier: GPL-3.0-or-later
// The engine that keeps one Ghostscript for a run: ordinary figures come out exactly as each
// converted alone, and no figure, however hostile, changes what its neighbours become. Real
// Ghostscript on real files; a stand-in only for a Ghostscript that dies.
#include "tests/support/ConversionRun.h"
#include "convert/BatchEngine.h"
#include "convert/EpsRewrite.h"
#include "convert/GsCommand.h"
#include "convert/PdfCheck.h"
#include "platform/Platform.h"
#include "platform/SystemNames.h"
#include "tests/support/PdfLook.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

using testutil::PdfLook;
using testutil::TempDir;
using Engine = BatchEngine;

namespace {

const char* const kInputName = "vellora.tmp-of-eps";

// Two ordinary figures with text in the standard fonts and in one Ghostscript stands in for, one
// of them off the origin.
const std::string kBefore = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 130 80\n%%EndComments\n"
                            "1 0 0 setrgbcolor newpath 20 30 moveto 70 30 lineto 70 60 lineto closepath fill\n"
                            "0 setgray /Helvetica findfont 12 scalefont setfont 30 65 moveto (Before) show\n"
                            "showpage\n%%EOF\n";
const std::string kAfter = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 90 70\n%%EndComments\n"
                           "0 0 1 setrgbcolor newpath 45 35 25 0 360 arc fill 0 1 0 setrgbcolor 5 5 20 10 rectfill\n"
                           "0 setgray /Helvetica findfont 10 scalefont setfont 5 60 moveto (After) show\n"
                           "/Times-Roman findfont 10 scalefont setfont 50 5 moveto (moveto) show\n"
                           "/VelloraMissing findfont 8 scalefont setfont 50 60 moveto (stand-in) show\nshowpage\n%%EOF\n";

std::string Figure(const std::string& body)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 120 60\n%%EndComments\n"
           "0 0 1 setrgbcolor 10 10 40 20 rectfill\n" + body + "\n%%EOF\n";
}

int64_t Span(int32_t from, int32_t to)
{
    return std::llabs(static_cast<int64_t>(to) - from);
}

// The figure rewritten into folder as the worker writes it; its page size.
std::pair<int64_t, int64_t> Rewrite(const std::string& eps, const std::string& input)
{
    platform::DeleteFile(input);
    EpsRewrite rewrite({[] {}, [] { return false; }});
    EXPECT_EQ(cnv::kOk, rewrite.Prepare(eps, input));
    return {Span(rewrite.BoxLeft, rewrite.BoxRight), Span(rewrite.BoxBottom, rewrite.BoxTop)};
}

// The figure converted alone, as the per-file path does: its own Ghostscript in a folder of its
// own. Empty when that conversion gives no PDF.
std::string LookAlone(const std::string& figure)
{
    static std::map<std::string, std::string> looks;
    if (looks.count(figure))
        return looks[figure];
    TempDir dir;
    const platform::WorkFolder folder("vellora-test-");
    const std::string input = folder.Path() + "/" + kInputName, output = folder.Path() + "/vellora.tmp-of-pdf";
    Rewrite(dir.Write("fig.eps", figure), input);
    platform::Process gs;
    EXPECT_TRUE(gs.Start(gscommand::LaunchIn(folder.Path(), gscommand::ConversionArguments(testutil::RealGsConversion(), output, input))));
    const int exitCode = gs.Wait({}, 20000);
    platform::File pdf = platform::OpenRegularFile(output);
    const bool converted = exitCode == 0 && pdf.IsOpen() && pdfcheck::IsComplete(pdf);
    return looks[figure] = converted ? PdfLook(output) : std::string();
}

// The engine on figure after figure in a run's folder; each clean PDF is kept for a look.
class Batch : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!platform::kOneGhostscriptForARun)
            GTEST_SKIP() << "this system's Ghostscript converts a run file by file";
    }

    Engine::Result Convert(Engine& engine, const std::string& figure, const std::function<bool()>& stop = {})
    {
        const std::string input = folder_.Path() + "/" + kInputName;
        const auto [width, height] = Rewrite(dir_.Write("fig.eps", figure), input);
        Engine::Result result = engine.Convert(input, width, height, stop);
        platform::DeleteFile(input);
        looks_.push_back(result.verdict == Engine::Verdict::Clean ? PdfLook(result.pdf.File(), dir_) : std::string());
        return result;
    }
    // Between figures the folder holds the lock, Ghostscript's parked output and its scratch files.
    void ExpectNothingOfTheFiguresLeft()
    {
        for (const auto& e : std::filesystem::directory_iterator(folder_.Path())) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "lock" || name == "vellora.batch-park.pdf" || name.rfind("gs_", 0) == 0) << name;
        }
    }
    void ExpectNeighboursAsAlone()
    {
        ASSERT_EQ(3u, looks_.size());
        EXPECT_FALSE(looks_[0].empty());
        EXPECT_EQ(LookAlone(kBefore), looks_[0]) << "the figure before";
        EXPECT_EQ(LookAlone(kAfter), looks_[2]) << "the figure after";
    }

    TempDir dir_;
    const platform::WorkFolder folder_{"vellora-test-"};
    std::vector<std::string> looks_;

    ConversionSettings settings_ = testutil::RealGsConversion();
};

enum class Outcome { AsAlone, Retry };

struct HostileCase {
    const char* what;
    std::string body;
    Outcome outcome;
    Engine::Reason reason;
    bool freshProcessAfter;   // the figure after it needed a Ghostscript of its own
};

// Sends its page elsewhere: to Ghostscript's standard output, or to a name beside its own.
const std::string kToStdout = "<< /OutputFile (-) >> setpagedevice 0 0 10 10 rectfill showpage";
const std::string kBesideItsOwn =
    "<< /OutputFile currentpagedevice /OutputFile get (.x) concatstrings >> setpagedevice 0 0 10 10 rectfill showpage";
// Looks for the driver's answer mark wherever a figure can look, prints answers with anything
// it found, and sends its page elsewhere.
const std::string kForger =
    "/seen 0 def /try { dup type /dicttype eq { { pop dup type /stringtype eq { (VELLORA ) print print "
    "( done 2\\n) print } { pop } ifelse } forall } { pop } ifelse } def "
    "countexecstack array execstack { dup type /arraytype eq { { { try } forall } stopped pop } { try } ifelse } forall "
    "userdict try (VELLORA x done 2\\n) print flush " + kToStdout;
// A global font or a global definition that a later figure would meet.
const std::string kSystemSetglobal = "true systemdict /setglobal get exec ";
const std::string kLocalAgain = " false systemdict /setglobal get exec";

const HostileCase kHostile[] = {
    {"an error", "undefined-name", Outcome::Retry, Engine::Reason::FigureFailed, false},
    {"graphics state left changed", "3 3 scale 45 rotate 0 1 0 setrgbcolor 20 setlinewidth [4 4] 0 setdash",
     Outcome::AsAlone, {}, false},
    {"unbalanced gsave", "gsave gsave gsave 0 1 0 setrgbcolor 40 40 translate 0 0 10 10 rectclip", Outcome::AsAlone,
     {}, false},
    {"junk on the stacks", "1 2 3 (junk) userdict begin 10 dict begin mark /x", Outcome::AsAlone, {}, false},
    {"an unclosed save", "save pop /s save def 0 1 0 setrgbcolor", Outcome::AsAlone, {}, false},
    {"userdict redefinitions",
     "userdict begin /moveto { pop pop } def /fill { } def /show { pop } def /findfont { pop /Courier findfont } def "
     "end userdict /rectfill { pop pop pop pop } put",
     Outcome::AsAlone, {}, false},
    {"setdistillerparams", "<< /ColorConversionStrategy /Gray /ProcessColorModel /DeviceGray >> setdistillerparams",
     Outcome::AsAlone, {}, false},
    {"quit", "quit", Outcome::Retry, Engine::Reason::ProcessEnded, true},
    {"systemdict's quit", "systemdict /quit get exec", Outcome::Retry, Engine::Reason::ProcessEnded, true},
    {"exitserver", "serverdict begin 0 exitserver /moveto { pop pop } def", Outcome::Retry,
     Engine::Reason::FigureFailed, false},
    {"startjob", "true () startjob pop /moveto { pop pop } def", Outcome::AsAlone, {}, false},
    {"OutputFile sent to standard output", kToStdout, Outcome::Retry, Engine::Reason::OutputRedirected, true},
    {"OutputFile sent beside its own", kBesideItsOwn, Outcome::Retry, Engine::Reason::OutputRedirected, true},
    {"globaldict", "true setglobal globaldict /moveto { pop pop } put false setglobal", Outcome::AsAlone, {}, true},
    {"globaldict past the setglobal it sees", kSystemSetglobal + "globaldict /moveto { pop pop } put" + kLocalAgain,
     Outcome::AsAlone, {}, true},
    {"setglobal true", "true setglobal /g 1 dict def false setglobal", Outcome::AsAlone, {}, true},
    {"a standard font replaced in GlobalFontDirectory",
     kSystemSetglobal + "/Helvetica /Courier findfont definefont pop" + kLocalAgain, Outcome::AsAlone, {}, true},
    {"a standard font defined before Ghostscript loads it",
     kSystemSetglobal + "/Times-Roman /Courier findfont definefont pop" + kLocalAgain, Outcome::AsAlone, {}, false},
    {"a global font under a name Ghostscript does not have",
     kSystemSetglobal + "/VelloraMissing /Times-Roman findfont definefont pop" + kLocalAgain, Outcome::AsAlone, {},
     false},
    {"two showpages", "showpage 0 0 20 20 rectfill showpage", Outcome::Retry, Engine::Reason::ManyPages, false},
    {"its own page size, taken back by its own grestore", "<< /PageSize [300 300] >> setpagedevice 0 0 10 10 rectfill",
     Outcome::AsAlone, {}, false},
    {"its own page size", "grestore << /PageSize [300 300] >> setpagedevice 0 0 10 10 rectfill showpage",
     Outcome::Retry, Engine::Reason::NotOnePageOfTheBox, true},
    {"forged answers and no PDF", kForger, Outcome::Retry, Engine::Reason::OutputRedirected, true},
};

class Hostile : public Batch, public ::testing::WithParamInterface<HostileCase> {};

// Each hostile figure runs between two ordinary ones in one run of the engine: the neighbours
// come out exactly as alone, and the hostile one is handed back or comes out as alone too.
TEST_P(Hostile, FigureLeavesItsNeighboursAsAlone)
{
    const HostileCase& c = GetParam();
    Engine engine(folder_, settings_, 10000);
    EXPECT_EQ(Engine::Verdict::Clean, Convert(engine, kBefore).verdict);
    const Engine::Result hostile = Convert(engine, Figure(c.body));
    const int processes = engine.ProcessesStarted();
    EXPECT_EQ(Engine::Verdict::Clean, Convert(engine, kAfter).verdict);
    ExpectNeighboursAsAlone();
    if (c.outcome == Outcome::AsAlone) {
        EXPECT_EQ(Engine::Verdict::Clean, hostile.verdict) << "handed back for " << static_cast<int>(hostile.reason);
        EXPECT_FALSE(looks_[1].empty());
        EXPECT_EQ(LookAlone(Figure(c.body)), looks_[1]);
    } else {
        EXPECT_EQ(Engine::Verdict::RetryAlone, hostile.verdict);
        EXPECT_EQ(c.reason, hostile.reason);
    }
    EXPECT_EQ(c.freshProcessAfter ? processes + 1 : processes, engine.ProcessesStarted());
    EXPECT_EQ(1, processes) << "the figure before shared the hostile one's Ghostscript";
    ExpectNothingOfTheFiguresLeft();
}

INSTANTIATE_TEST_SUITE_P(Figures, Hostile, ::testing::ValuesIn(kHostile), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// A figure that leaves a global resource behind, past the setglobal a figure sees, and one
// after it that looks for that resource: the second comes out as alone, whatever the first left.
TEST_F(Batch, GlobalResourcesAFigureLeavesAreNotSeenByTheNext)
{
    const struct {
        const char* what;
        std::string leaves;
        std::string probe;   // leaves true when it finds what was left
        bool freshProcessAfter;
    } cases[] = {
        {"a procedure set", "/VelloraSet 1 dict /ProcSet defineresource pop",
         "/VelloraSet /ProcSet resourcestatus dup { 3 1 roll pop pop } if", false},
        {"an encoding", "/VelloraCode 256 array /Encoding defineresource pop",
         "/VelloraCode /Encoding resourcestatus dup { 3 1 roll pop pop } if", false},
        {"a category", "/VelloraKind /Generic /Category findresource dup length dict copy /Category defineresource pop",
         "/VelloraKind /Category resourcestatus dup { 3 1 roll pop pop } if", false},
        {"a procedure set of Ghostscript's replaced", "/CIDInit 1 dict /ProcSet defineresource pop",
         "/CIDInit /ProcSet findresource length 1 eq", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string probe =
            Figure("0 1 0 setrgbcolor " + c.probe + " { 1 0 0 setrgbcolor } if 60 10 40 40 rectfill");
        Engine engine(folder_, settings_, 10000);
        looks_.clear();
        EXPECT_EQ(Engine::Verdict::Clean, Convert(engine, Figure(kSystemSetglobal + c.leaves + kLocalAgain)).verdict);
        EXPECT_EQ(Engine::Verdict::Clean, Convert(engine, probe).verdict);
        ASSERT_EQ(2u, looks_.size());
        EXPECT_EQ(LookAlone(probe), looks_[1]);
        EXPECT_EQ(c.freshProcessAfter ? 2 : 1, engine.ProcessesStarted());
    }
}

// Finds the run's folder from its own output name (up to its last / or \), leaves a file named
// mark there, and keeps Ghostscript busy for good.
std::string MarkAndLoop(const std::string& mark)
{
    return Figure("/p currentpagedevice /OutputFile get def /n p length def "
                  "{ p n 1 sub get dup 47 eq exch 92 eq or { exit } if /n n 1 sub def } loop "
                  "p 0 n getinterval (" + mark + ") concatstrings (w) file closefile { } loop");
}

// A Ghostscript that dies in the middle of a figure: the figure is handed back, and the next one
// is converted by a fresh Ghostscript.
TEST_F(Batch, AGhostscriptThatDiesHandsBackItsFigureAndTheRestGoOn)
{
    settings_.program = dir_.WriteStandIn("dying gs", "relay-gs crash-now\n");
    Engine engine(folder_, settings_);
    EXPECT_EQ(Engine::Verdict::Clean, Convert(engine, kBefore).verdict);
    const Engine::Result dying = Convert(engine, MarkAndLoop("crash-now"));
    EXPECT_EQ(Engine::Verdict::RetryAlone, dying.verdict);
    EXPECT_EQ(Engine::Reason::ProcessEnded, dying.reason);
    EXPECT_EQ(Engine::Verdict::Clean, Convert(engine, kAfter).verdict);
    EXPECT_EQ(2, engine.ProcessesStarted());
    ExpectNeighboursAsAlone();
}

// A figure that runs longer than the time limit ends its Ghostscript and is handed back.
TEST_F(Batch, AFigureOverTheTimeLimitIsHandedBack)
{
    Engine engine(folder_, settings_, 2000);
    EXPECT_EQ(Engine::Verdict::Clean, Convert(engine, kBefore).verdict);
    const Engine::Result endless = Convert(engine, Figure("{ } loop"));
    EXPECT_EQ(Engine::Verdict::RetryAlone, endless.verdict);
    EXPECT_EQ(Engine::Reason::TimeLimit, endless.reason);
    EXPECT_EQ(Engine::Verdict::Clean, Convert(engine, kAfter).verdict);
    EXPECT_EQ(2, engine.ProcessesStarted());
    ExpectNeighboursAsAlone();
}

// Cancel while a figure runs ends Ghostscript there and then; that figure gets no PDF.
TEST_F(Batch, CancelEndsGhostscriptAtOnce)
{
    Engine engine(folder_, settings_);
    EXPECT_EQ(Engine::Verdict::Clean, Convert(engine, kBefore).verdict);
    const std::string started = folder_.Path() + "/started";
    const Engine::Result cancelled =
        Convert(engine, MarkAndLoop("started"), [&] { return platform::PathExists(started); });
    EXPECT_EQ(Engine::Verdict::Cancelled, cancelled.verdict);
    EXPECT_FALSE(cancelled.pdf.IsOpen());
    EXPECT_FALSE(engine.HasProcess());
    platform::DeleteFile(started);
    ExpectNothingOfTheFiguresLeft();
}

// An answer line is what any figure may print: one with the run's own mark and the right index,
// but no finished PDF behind it, counts for nothing.
TEST_F(Batch, AForgedAnswerWithoutItsPdfIsHandedBack)
{
    Engine engine(folder_, settings_);
    EXPECT_EQ(Engine::Verdict::Clean, Convert(engine, kBefore).verdict);
    const Engine::Result forged =
        Convert(engine, Figure("(VELLORA " + engine.Nonce() + " done 2\\n) print flush { } loop"));
    EXPECT_EQ(Engine::Verdict::RetryAlone, forged.verdict);
    EXPECT_EQ(Engine::Reason::NotOnePageOfTheBox, forged.reason);
    EXPECT_EQ(Engine::Verdict::Clean, Convert(engine, kAfter).verdict);
    EXPECT_EQ(2, engine.ProcessesStarted());
    ExpectNeighboursAsAlone();
}

// A fresh Ghostscript takes over after a number of figures, and the figures come out the same.
TEST_F(Batch, AFreshGhostscriptTakesOverAfterItsShareOfFigures)
{
    Engine engine(folder_, settings_, Engine::kFigureTimeLimitMs, 2);
    const std::string run[] = {kBefore, kAfter, kBefore, kAfter, kBefore};
    for (const std::string& figure : run)
        EXPECT_EQ(Engine::Verdict::Clean, Convert(engine, figure).verdict);
    EXPECT_EQ(3, engine.ProcessesStarted());
    for (size_t i = 0; i < looks_.size(); ++i)
        EXPECT_EQ(LookAlone(run[i]), looks_[i]) << i;
}

// Random numbers are not taken back by a restore: a figure that draws with them gets the
// numbers a fresh Ghostscript gives, whatever the figures before drew.
TEST_F(Batch, AFigureDrawingWithRandomNumbersGetsThoseOfAFreshGhostscript)
{
    const std::string scatter =
        Figure("0 1 40 { pop rand 120 mod rand 60 mod 3 3 rectfill } for 99 srand");
    Engine engine(folder_, settings_);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Engine::Verdict::Clean, Convert(engine, scatter).verdict);
    EXPECT_EQ(1, engine.ProcessesStarted());
    EXPECT_EQ(LookAlone(scatter), looks_[0]);
    EXPECT_EQ(LookAlone(scatter), looks_[1]);
}

// Without a Ghostscript to start, every figure is handed back at once.
TEST_F(Batch, WithoutAGhostscriptEveryFigureIsHandedBack)
{
    settings_.program = dir_ / "missing gs";
    Engine engine(folder_, settings_);
    for (const std::string& figure : {kBefore, kAfter}) {
        const Engine::Result result = Convert(engine, figure);
        EXPECT_EQ(Engine::Verdict::RetryAlone, result.verdict);
        EXPECT_EQ(Engine::Reason::NoProcess, result.reason);
    }
    EXPECT_EQ(0, engine.ProcessesStarted());
}

}  // namespace
