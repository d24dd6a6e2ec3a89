// SPDX-License-Identifier: GPL-3.0-or-later
// The README's build recipes, taken from the README itself and run for real with the program: the
// make rule that converts a whole folder in one call, the latexmk rule that converts each figure
// once, and the epstopdf package's lines (where latexmk and pdflatex are installed).
#include "config/Settings.h"
#include "tests/support/ConfigText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32

namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(VELLORA_TEST_DATA) + "/convert/";

// The code block of the given language that first follows the line holding marker, without the
// two blanks that indent it in its list item.
std::string ReadmeBlock(const std::string& marker, const std::string& language)
{
    const std::string readme = testutil::ReadFile(VELLORA_README);
    const size_t at = readme.find(marker);
    if (at == std::string::npos)
        return {};
    const std::string fence = "  ```" + language + "\n";
    const size_t start = readme.find(fence, at);
    const size_t end = readme.find("  ```\n", start + fence.size());
    if (start == std::string::npos || end == std::string::npos)
        return {};
    std::istringstream lines(readme.substr(start + fence.size(), end - start - fence.size()));
    std::string block;
    for (std::string line; std::getline(lines, line);)
        block += (line.rfind("  ", 0) == 0 ? line.substr(2) : line) + "\n";
    return block;
}

// A folder with figures, and a vellora on the search path that notes each call and converts with
// a configuration of the test's own.
class Recipes : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string config = dir_.Write("test.config", testutil::ConfigText(testutil::RealGs()));
        const std::string wrapper = dir_.Write("bin/vellora", "#!/bin/sh\necho \"$*\" >> " +
                                                                  testutil::ShellWord(calls_) + "\nexec " +
                                                                  testutil::ShellWord(VELLORA_PROGRAM) +
                                                                  " \"$@\" --config=" + testutil::ShellWord(config) + "\n");
        fs::permissions(wrapper, fs::perms::owner_all);
        for (const char* name : {"figs/a.eps", "figs/b.eps", "figs/c.eps"})
            dir_.Write(name, testutil::ReadFile(kData + "halfred.eps"));
    }

    // Runs command in the test's folder with that vellora first on the search path.
    int Run(const std::string& command, std::string* output = nullptr)
    {
        int status = -1;
        const std::string out = testutil::Shell("cd " + testutil::ShellWord(dir_.Path()) + " && PATH=" +
                                                    testutil::ShellWord(dir_ / "bin") + ":\"$PATH\" " + command + " 2>&1",
                                                &status);
        if (output)
            *output = out;
        return status;
    }
    // The calls of vellora so far, one a line.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        std::istringstream lines(fs::exists(calls_) ? testutil::ReadFile(calls_) : std::string());
        for (std::string line; std::getline(lines, line);)
            calls.push_back(line);
        return calls;
    }

    testutil::TempDir dir_;
    const std::string calls_ = dir_ / "calls";
};

}  // namespace

// One call converts the figures whose PDFs are missing or older; a make with nothing to do makes
// none, and a changed figure is the only one converted again.
TEST_F(Recipes, TheMakeRuleConvertsAWholeFolderInOneCall)
{
    const std::string rule = ReadmeBlock("**make**, a whole folder in one call", "make");
    ASSERT_NE("", rule) << "the README shows the rule";
    dir_.Write("Makefile", rule);
    std::string out;
    ASSERT_EQ(0, Run("make", &out)) << out;
    ASSERT_EQ(1u, Calls().size()) << out;
    for (const char* pdf : {"figs/a.pdf", "figs/b.pdf", "figs/c.pdf"})
        EXPECT_EQ("%PDF-", testutil::ReadFile(dir_ / pdf).substr(0, 5)) << pdf;

    ASSERT_EQ(0, Run("make", &out)) << out;
    EXPECT_EQ(1u, Calls().size()) << "nothing to do: " << out;

    const auto a = fs::last_write_time(dir_ / "figs/a.pdf"), b = fs::last_write_time(dir_ / "figs/b.pdf");
    fs::last_write_time(dir_ / "figs/b.eps", b + std::chrono::seconds(5));
    ASSERT_EQ(0, Run("make", &out)) << out;
    EXPECT_EQ(2u, Calls().size()) << out;
    EXPECT_EQ(a, fs::last_write_time(dir_ / "figs/a.pdf")) << "an unchanged figure is not converted again";
    EXPECT_NE(b, fs::last_write_time(dir_ / "figs/b.pdf")) << "the changed one is";
}

// pdflatex converts no figure itself; latexmk has each converted once, and pdfTeX takes the PDFs
// without a warning about their version.
TEST_F(Recipes, TheLatexmkRuleConvertsEachFigureOnce)
{
    if (Run("command -v latexmk && command -v pdflatex") != 0)
        GTEST_SKIP() << "latexmk and pdflatex are not installed";
    const std::string rule = ReadmeBlock("**latexmk**, a custom dependency", "perl");
    ASSERT_NE("", rule) << "the README shows the rule";
    dir_.Write("latexmkrc", rule);
    dir_.Write("doc.tex", "\\documentclass{article}\n\\usepackage{graphicx}\n\\begin{document}\n"
                          "\\includegraphics{figs/a}\\includegraphics{figs/b}\n\\end{document}\n");
    std::string out;
    ASSERT_EQ(0, Run("latexmk -pdf doc.tex </dev/null", &out)) << out;
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(2u, calls.size()) << out;
    for (const std::string& call : calls)
        EXPECT_EQ(0u, call.find("--convert --quiet --outfile=")) << call;
    EXPECT_FALSE(fs::exists(dir_ / "figs/a-eps-converted-to.pdf")) << "pdflatex converted nothing itself";
    EXPECT_EQ(std::string::npos, testutil::ReadFile(dir_ / "doc.log").find("PDF inclusion"));
    ASSERT_EQ(0, Run("latexmk -pdf doc.tex </dev/null", &out)) << out;
    EXPECT_EQ(2u, Calls().size()) << "up to date: " << out;
}

// The epstopdf package's lines run vellora with -shell-escape; TeX's restricted mode keeps it from
// running, and the environment's list can allow it for one run.
TEST_F(Recipes, TheEpstopdfPackagesLinesRunVelloraOnlyWhereTeXMayRunIt)
{
    if (Run("command -v pdflatex") != 0)
        GTEST_SKIP() << "pdflatex is not installed";
    const std::string lines = ReadmeBlock("**The LaTeX `epstopdf` package**", "latex");
    ASSERT_NE("", lines) << "the README shows the lines";
    dir_.Write("doc.tex", "\\documentclass{article}\n\\usepackage{graphicx}\n" + lines +
                              "\\begin{document}\n\\includegraphics{figs/a}\n\\end{document}\n");
    // The README's command for one run, "... pdflatex doc.tex".
    std::string allowed = ReadmeBlock("The restricted list can take `vellora`", "sh");
    ASSERT_EQ(0u, allowed.find("shell_escape_commands=")) << allowed;
    allowed = allowed.substr(0, allowed.rfind(" doc.tex\n"));
    const struct {
        std::string pdflatex;
        bool runs;
    } cases[] = {
        {"pdflatex", false},
        {"pdflatex -shell-escape", true},
        {allowed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pdflatex);
        fs::remove(calls_);
        fs::remove(dir_ / "figs/a-eps-converted-to.pdf");
        std::string out;
        EXPECT_EQ(c.runs ? 0 : 1, Run(c.pdflatex + " -interaction=nonstopmode doc.tex </dev/null", &out)) << out;
        EXPECT_EQ(c.runs ? 1u : 0u, Calls().size()) << out;
        EXPECT_EQ(c.runs, fs::exists(dir_ / "figs/a-eps-converted-to.pdf"));
        std::string log = testutil::ReadFile(dir_ / "doc.log");
        std::erase(log, '\n');   // TeX breaks its log's lines at 79 columns
        EXPECT_EQ(!c.runs, log.find("runsystem(vellora --convert --outfile=figs/a-eps-converted-to.pdf figs/a.eps)"
                                    "...disabled (restricted)") != std::string::npos);
        EXPECT_EQ(std::string::npos, log.find("PDF inclusion"));
    }
}

#endif
