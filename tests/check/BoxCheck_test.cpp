// SPDX-License-Identifier: GPL-3.0-or-later
// The box check with the real Ghostscript: where the ink falls against the declared box, each
// figure in a Ghostscript of its own, forked or fresh, whatever the figures before it printed or
// left behind; and the answers as the program reads them.
#include "check/BoxCheck.h"
#include "tests/preview/PreviewFigures.h"
#include "tests/support/OnEachEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using previewtest::Eps;
using previewtest::RedRect;
using preview::BoxCheck;

namespace {

struct CheckCase {
    const char* name;
    std::string eps;
    BoxCheck::Outcome outcome;
    std::string text;   // the report's text after "fig.eps: "; empty: none
};

const CheckCase kCases[] = {
    {"InkInside", Eps("20 20 120 70", RedRect(30, 30, 50, 20)), BoxCheck::Outcome::Inside, ""},
    {"PastLeftAndTop", Eps("20 20 120 70", RedRect(8, 30, 50, 43)), BoxCheck::Outcome::Outside,
     "the drawing extends past its box: left 12 pt, top 3 pt"},
    {"PastRightAndBottom", Eps("0 0 100 50", RedRect(50, -7, 70, 20)), BoxCheck::Outcome::Outside,
     "the drawing extends past its box: right 20 pt, bottom 7 pt"},
    {"WithinTolerance", Eps("0 0 100 50", "1 0 0 setrgbcolor -0.5 -0.5 101 51 rectfill"), BoxCheck::Outcome::Inside,
     ""},
    {"MuchLargerThanItsDrawing", Eps("0 0 18204 15850", RedRect(9000, 7000, 2, 2)), BoxCheck::Outcome::MuchLarger,
     "the box is much larger than its drawing: 18204 x 15850 pt around 2 x 2 pt"},
    {"DrawsNothing", Eps("0 0 100 50", "% nothing"), BoxCheck::Outcome::Empty, "the figure draws nothing"},
    {"GhostscriptError", Eps("0 0 100 50", RedRect(0, 0, 10, 10) + " nosuchoperator"), BoxCheck::Outcome::Failed,
     "the box could not be checked: Error: /undefined in nosuchoperator"},
    {"NoBox", "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\nshowpage\n", BoxCheck::Outcome::Failed,
     "the box could not be checked: The file has no bounding box."},
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string ExpectedText(const std::string& name, const CheckCase& c)
{
    return c.text.empty() ? "" : name + ": " + c.text;
}

class BoxCheckTest : public ::testing::TestWithParam<CheckCase> {
protected:
    testutil::TempDir dir;
};

// The same checks on each way a figure gets its Ghostscript.
class BoxChecks : public ::testing::Test {
protected:
    void UseEngine(ConversionEngine engine) { engine_ = engine; }
    std::vector<BoxCheck> Check(const std::vector<std::string>& paths) const
    {
        return preview::CheckBoxes(paths, testutil::RealGs(), engine_);
    }
    testutil::TempDir dir;

private:
    ConversionEngine engine_ = ConversionEngine::Parallel;
};

class BoxChecksOnEachEngine : public testutil::OnEachEngine<BoxChecks> {};

}  // namespace

TEST_P(BoxCheckTest, TellsWhereTheInkFallsAgainstTheBox)
{
    const CheckCase& c = GetParam();
    const std::string path = dir.Write("fig.eps", c.eps);
    const std::vector<BoxCheck> checks = preview::CheckBoxes({path}, testutil::RealGs());
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].outcome, c.outcome) << checks[0].error;
    EXPECT_EQ(preview::BoxCheckText("fig.eps", checks[0]), ExpectedText("fig.eps", c));
}

INSTANTIATE_TEST_SUITE_P(Figures, BoxCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Many figures at once: each is checked as the rows above find it alone, even after one that
// ends its Ghostscript itself. What is expected is each row's own text, which its row asserts
// for the figure alone: were it taken from a check run once more here, a Ghostscript that failed
// to start for that check (Wine fails a start now and then under load) would stand as the
// expectation.
TEST_P(BoxChecksOnEachEngine, ManyFiguresAreEachCheckedAsAlone)
{
    std::vector<std::string> paths;
    for (const CheckCase& c : kCases)
        paths.push_back(dir.Write(std::string(c.name) + ".eps", c.eps));
    paths.insert(paths.begin() + 3, dir.Write("quits.eps", Eps("0 0 10 10", RedRect(0, 0, 5, 5) + " quit")));
    const std::vector<BoxCheck> checks = Check(paths);
    ASSERT_EQ(checks.size(), paths.size());
    EXPECT_EQ(checks[3].outcome, BoxCheck::Outcome::Failed);
    for (size_t i = 0, k = 0; i < checks.size(); ++i) {
        if (i == 3)
            continue;
        EXPECT_EQ(checks[i].outcome, kCases[k].outcome) << paths[i];
        EXPECT_EQ(preview::BoxCheckText("f", checks[i]), ExpectedText("f", kCases[k])) << paths[i];
        ++k;
    }
}

// A figure prints answers for others and for itself (the forms the check has read, marked as it
// could guess) and leaves procedures for whoever comes next; another sets the page up its own
// way: the figures after them are checked as alone, and the first one's answer is its own ink.
TEST_P(BoxChecksOnEachEngine, NothingAFigurePrintsOrLeavesCountsForAnother)
{
    const std::string forger = Eps(
        "0 0 100 50",
        "userdict /vellora.I known { [ /ink vellora.I /Index get 1 add /empty ] vellora.I /Say get exec } if\n"
        "(VELLORA 0000000000000000 ink empty) = (VELLORA ink 1 empty) = flush\n"
        "userdict /vellora.After { (VELLORA x ink empty) = flush } put\n"
        "currentglobal true setglobal globaldict /vellora.After { (VELLORA x ink empty) = } put setglobal\n" +
            RedRect(-9, 0, 20, 20));
    const std::string planter =
        Eps("0 0 100 50", "<< /EndPage { pop pop false } /Install { 5000 5000 translate } >> setpagedevice");
    const std::string past = Eps("0 0 100 50", RedRect(-5, 0, 10, 10));
    const std::vector<BoxCheck> checks = Check({dir.Write("forger.eps", forger), dir.Write("planter.eps", planter),
                                                dir.Write("a.eps", past), dir.Write("b.eps", past)});
    ASSERT_EQ(checks.size(), 4u);
    if (GetParam() == ConversionEngine::Parallel) {
        EXPECT_TRUE(preview::InkRun(testutil::RealGs(), ConversionEngine::Parallel, 2).Forked());
    }
    EXPECT_EQ(preview::BoxCheckText("f", checks[0]), "f: the drawing extends past its box: left 9 pt");
    for (size_t i = 2; i < 4; ++i)
        EXPECT_EQ(preview::BoxCheckText("f", checks[i]), "f: the drawing extends past its box: left 5 pt") << i;
}

// Figures by the dozen, several at once: each checked once, in the order named.
TEST_P(BoxChecksOnEachEngine, ManyFiguresComeBackInTheOrderNamed)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 24; ++i) {
        const std::string eps = i % 2 ? Eps("0 0 40 40", RedRect(-5, 0, 10, 10)) : Eps("0 0 40 40", RedRect(5, 5, 10, 10));
        paths.push_back(dir.Write("f" + std::to_string(i) + ".eps", eps));
    }
    const std::vector<BoxCheck> checks = Check(paths);
    ASSERT_EQ(checks.size(), paths.size());
    for (size_t i = 0; i < checks.size(); ++i)
        EXPECT_EQ(preview::BoxCheckText("f", checks[i]), i % 2 ? "f: the drawing extends past its box: left 5 pt" : "")
            << i;
}

INSTANTIATE_TEST_SUITE_P(Engines, BoxChecksOnEachEngine, ::testing::ValuesIn(testutil::kEngines),
                         testutil::EngineName);

TEST(BoxCheckText, NamesTheSidesInOrderWithWholePoints)
{
    preview::Ink ink;
    ink.kind = preview::Ink::Kind::Drawn;
    ink.left = -2.4;
    ink.bottom = -0.9;   // within the tolerance
    ink.right = 103.6;
    ink.top = 61;
    const BoxCheck check = preview::CompareBox(100, 50, ink);
    EXPECT_EQ(check.outcome, BoxCheck::Outcome::Outside);
    EXPECT_EQ(preview::OverhangText(check), "left 2 pt, top 11 pt, right 4 pt");
}

// Where a box counts as much larger than its drawing, and where a drawing lies well inside it:
// the Preview offers its own box for both.
TEST(BoxCheckText, MuchLargerAndWellInsideHaveTheirThresholds)
{
    const struct {
        double width, height, left, bottom, right, top;
        BoxCheck::Outcome outcome;
        bool wellInside;
    } cases[] = {
        {100, 50, 1, 1, 99, 49, BoxCheck::Outcome::Inside, false},       // a margin of a point
        {100, 50, 20, 1, 99, 49, BoxCheck::Outcome::Inside, true},       // 20 pt free on the left
        {30, 30, 3.5, 0, 30, 30, BoxCheck::Outcome::Inside, false},      // not more than 4 pt
        {800, 50, 0, 0, 79, 50, BoxCheck::Outcome::MuchLarger, true},    // over ten times as wide
        {60, 50, 0, 0, 5, 50, BoxCheck::Outcome::Inside, true},          // twelve times, but under an inch more
        {100, 50, -5, 0, 100, 50, BoxCheck::Outcome::Outside, false},
    };
    for (const auto& c : cases) {
        preview::Ink ink;
        ink.kind = preview::Ink::Kind::Drawn;
        ink.left = c.left;
        ink.bottom = c.bottom;
        ink.right = c.right;
        ink.top = c.top;
        const BoxCheck check = preview::CompareBox(c.width, c.height, ink);
        EXPECT_EQ(check.outcome, c.outcome) << c.width << " " << c.left << " " << c.right;
        EXPECT_EQ(check.LiesWellInside(), c.wellInside) << c.width << " " << c.left << " " << c.right;
    }
}

// An answer counts only with its mark and with numbers that stand for ink on the page: no
// number too large for the page, none below it, no infinity and no NaN, no box turned inside out.
TEST(InkAnswers, OnlyAMarkedAnswerWithinThePageCounts)
{
    const std::string mark = "M0123456789abcde";
    const double reach = preview::InkRun::kReach;
    const struct {
        std::string line;
        bool taken;
    } cases[] = {
        {"VELLORA " + mark + " ink 20100.0 20000 20400.5 20300", true},
        {"VELLORA " + mark + " ink empty", true},
        {"VELLORA other ink empty", false},
        {"VELLORA " + mark + " ink 0 0 1e30 1", false},
        {"VELLORA " + mark + " ink 0 0 1e10 1", false},
        {"VELLORA " + mark + " ink 0 0 inf 1", false},
        {"VELLORA " + mark + " ink nan 0 1 1", false},
        {"VELLORA " + mark + " ink -1 0 1 1", false},
        {"VELLORA " + mark + " ink 5 0 1 1", false},
        {"VELLORA " + mark + " ink 0 0 1", false},
        {"VELLORA " + mark + " ink 0 0 1 1 1", false},
        {"VELLORA " + mark + " ink 0 0 1 1x", false},
        {"VELLORA " + mark + " ink empty 1", false},
        {"VELLORA " + mark + " ink 1 empty", false},   // the form of an earlier version, with an index
        {"", false},
    };
    for (const auto& c : cases) {
        preview::Ink ink;
        EXPECT_EQ(preview::InkRun::ParseAnswer(c.line, mark, ink), c.taken) << c.line;
    }
    preview::Ink ink;
    ASSERT_TRUE(preview::InkRun::ParseAnswer(cases[0].line, mark, ink));
    EXPECT_EQ(ink.kind, preview::Ink::Kind::Drawn);
    EXPECT_DOUBLE_EQ(ink.left, 2010 - reach);
    EXPECT_DOUBLE_EQ(ink.bottom, 2000 - reach);
    EXPECT_DOUBLE_EQ(ink.right, 2040.05 - reach);
    EXPECT_DOUBLE_EQ(ink.top, 2030 - reach);
}
