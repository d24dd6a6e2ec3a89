// SPDX-License-Identifier: GPL-3.0-or-later
// The box check with the real Ghostscript: where the ink falls against the declared box, alone
// and many figures in one Ghostscript.
#include "check/BoxCheck.h"
#include "tests/preview/PreviewFigures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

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

class BoxCheckTest : public ::testing::TestWithParam<CheckCase> {
protected:
    std::vector<BoxCheck> Check(const std::vector<std::string>& paths) const
    {
        return preview::CheckBoxes(paths, testutil::RealGs());
    }
    testutil::TempDir dir;
};

}  // namespace

TEST_P(BoxCheckTest, TellsWhereTheInkFallsAgainstTheBox)
{
    const CheckCase& c = GetParam();
    const std::string path = dir.Write("fig.eps", c.eps);
    const std::vector<BoxCheck> checks = Check({path});
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].outcome, c.outcome) << checks[0].error;
    EXPECT_EQ(preview::BoxCheckText("fig.eps", checks[0]), c.text.empty() ? "" : "fig.eps: " + c.text);
}

INSTANTIATE_TEST_SUITE_P(Figures, BoxCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Many figures in one Ghostscript: each is checked as the rows above find it alone, even after
// one that ends Ghostscript itself. What is expected is each row's own text, which its row
// asserts for the figure alone: were it taken from a check run once more here, a Ghostscript that
// failed to start for that check (Wine fails a start now and then under load) would stand as the
// expectation.
TEST_F(BoxCheckTest, ManyFiguresInOneGhostscriptAreCheckedAsAlone)
{
    std::vector<std::string> paths;
    std::vector<std::string> expected;
    for (const CheckCase& c : kCases) {
        paths.push_back(dir.Write(std::string(c.name) + ".eps", c.eps));
        expected.push_back(c.text.empty() ? "" : "f: " + c.text);
    }
    paths.insert(paths.begin() + 3, dir.Write("quits.eps", Eps("0 0 10 10", RedRect(0, 0, 5, 5) + " quit")));
    const std::vector<BoxCheck> checks = Check(paths);
    ASSERT_EQ(checks.size(), paths.size());
    EXPECT_EQ(checks[3].outcome, BoxCheck::Outcome::Failed);
    for (size_t i = 0, k = 0; i < checks.size(); ++i) {
        if (i == 3)
            continue;
        EXPECT_EQ(checks[i].outcome, kCases[k].outcome) << paths[i];
        EXPECT_EQ(preview::BoxCheckText("f", checks[i]), expected[k]) << paths[i];
        ++k;
    }
}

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

// More figures than one command line takes go to one Ghostscript after another, each figure
// checked once.
TEST_F(BoxCheckTest, FiguresBeyondOneCommandLineAreCheckedByTheNextGhostscript)
{
    std::vector<std::string> paths;
    // About a hundred characters of command line each.
    for (int i = 0; i < 400; ++i) {
        const std::string eps = i % 2 ? Eps("0 0 40 40", RedRect(-5, 0, 10, 10)) : Eps("0 0 40 40", RedRect(5, 5, 10, 10));
        paths.push_back(dir.Write("f" + std::to_string(i) + ".eps", eps));
    }
    const std::vector<BoxCheck> checks = Check(paths);
    ASSERT_EQ(checks.size(), paths.size());
    for (size_t i = 0; i < checks.size(); ++i)
        EXPECT_EQ(preview::BoxCheckText("f", checks[i]), i % 2 ? "f: the drawing extends past its box: left 5 pt" : "")
            << i;
}

// What the command line reports: a line for each figure whose drawing is not inside its box, in
// order, under the name it was given by.
TEST_F(BoxCheckTest, TheReportHasALineForEachFigureNotInsideItsBox)
{
    const std::string inside = dir.Write("in.eps", kCases[0].eps);
    const std::string past = dir.Write("past.eps", kCases[1].eps);
    const std::string empty = dir.Write("empty.eps", kCases[4].eps);
    const std::vector<std::string> lines =
        preview::BoxCheckLines({"a/in.eps", "a/past.eps", "a/empty.eps"}, {inside, past, empty}, testutil::RealGs());
    const std::vector<std::string> expected = {"a/past.eps: the drawing extends past its box: left 12 pt, top 3 pt",
                                               "a/empty.eps: the figure draws nothing"};
    EXPECT_EQ(lines, expected);
}
