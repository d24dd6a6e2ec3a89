// SPDX-License-Identifier: GPL-3.0-or-later
// vellora --convert --check-box in this process with the real Ghostscript: one warning line for
// each figure whose drawing is not inside its box, the conversion and its exit status as without.
#include "cli/ConvertCommand.h"
#include "config/Settings.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "tests/preview/PreviewFigures.h"
#include "tests/support/ConfigText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using previewtest::Eps;
using previewtest::RedRect;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class CheckBoxCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Settings;
        config_ = dir.Write("test.config", testutil::ConfigText(testutil::RealGs()));
    }
    void TearDown() override { Settings = saved_; }

    // Runs vellora --convert with the test's configuration and these words; what it wrote is in out.
    int Convert(std::vector<std::string> words)
    {
        words.insert(words.begin(), "--config=" + config_);
        const ConvertOptionsParse parsed = ParseConvertOptions(words);
        EXPECT_EQ(ConvertOptionsParse::Outcome::Run, parsed.outcome) << parsed.error;
        out.str("");
        return RunConvertCommand(parsed.options, {out, false, 0});
    }
    void RemovePdfs(const std::vector<std::string>& figures) const
    {
        for (const std::string& eps : figures)
            platform::DeleteFile(platform::ChangeFileExt(eps, ".pdf"));
    }

    testutil::TempDir dir;
    std::ostringstream out;

private:
    std::string config_;
    SettingsRecord saved_;
};

}  // namespace

// Checked beside the conversion, each figure's line comes with it, in the order named: one
// warning for a converted figure whose drawing is not inside its box, and a failed figure's
// error alone.
TEST_F(CheckBoxCommandTest, EachFigureNotInsideItsBoxGetsOneWarningLineAndTheRunIsAsWithout)
{
    const std::string inside = dir.Write("inside.eps", Eps("0 0 100 50", RedRect(10, 10, 20, 20)));
    const std::string past = dir.Write("past.eps", Eps("20 20 120 70", RedRect(8, 30, 50, 43)));
    const std::string empty = dir.Write("empty.eps", Eps("0 0 100 50", "% nothing"));
    const std::string broken = dir.Write("broken.eps", Eps("0 0 100 50", "1 2 nosuchoperator"));
    const std::string dot = dir.Write("dot.eps", Eps("0 0 18204 15850", RedRect(9000, 7000, 2, 2)));
    const std::vector<std::string> figures = {inside, past, empty, broken, dot};

    const int without = Convert(figures);
    const std::vector<std::string> plainLines = Lines(out.str());
    ASSERT_EQ(plainLines.size(), 1u) << out.str();
    RemovePdfs(figures);
    const int with = Convert({"--check-box", inside, past, empty, broken, dot});
    EXPECT_EQ(with, without);
    EXPECT_EQ(with, convertcommand::kSomeFailed) << "the broken figure fails either way";
    for (const std::string& eps : {inside, past, empty, dot})
        EXPECT_TRUE(platform::FileExists(platform::ChangeFileExt(eps, ".pdf"))) << eps;

    const std::vector<std::string> expected = {
        "vellora: " + past + ": the drawing extends past its box: left 12 pt, top 3 pt",
        "vellora: " + empty + ": the figure draws nothing",
        plainLines[0],
        "vellora: " + dot + ": the box is much larger than its drawing: 18204 x 15850 pt around 2 x 2 pt",
    };
    EXPECT_EQ(Lines(out.str()), expected);
}

// With --newer every figure named is checked: those up to date too, without being converted.
TEST_F(CheckBoxCommandTest, WithNewerTheFiguresUpToDateAreCheckedToo)
{
    const std::string past = dir.Write("past.eps", Eps("20 20 120 70", RedRect(8, 30, 50, 43)));
    const std::string changed = dir.Write("changed.eps", Eps("0 0 100 50", RedRect(90, 10, 20, 20)));
    ASSERT_EQ(Convert({past, changed}), convertcommand::kAllConverted);
    const std::string pdf = testutil::ReadFile(platform::ChangeFileExt(past, ".pdf"));
    // The one figure changed since: older than its PDF no longer.
    platform::DeleteFile(platform::ChangeFileExt(changed, ".pdf"));
    EXPECT_EQ(Convert({"--newer", "--check-box", past, changed}), convertcommand::kAllConverted);
    const std::vector<std::string> expected = {
        "vellora: " + changed + ": the drawing extends past its box: right 10 pt",
        "vellora: " + past + ": the drawing extends past its box: left 12 pt, top 3 pt",
    };
    EXPECT_EQ(Lines(out.str()), expected);
    EXPECT_EQ(testutil::ReadFile(platform::ChangeFileExt(past, ".pdf")), pdf) << "an up-to-date figure is not converted";
}

TEST_F(CheckBoxCommandTest, TheOptionIsInTheHelp)
{
    EXPECT_NE(ConvertHelpText("vellora").find("--check-box"), std::string::npos);
}
