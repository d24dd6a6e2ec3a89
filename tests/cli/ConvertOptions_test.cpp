// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of a conversion without the window: each option in its spellings, and the
// mistakes that are usage errors.
#include "app/Arguments.h"
#include "cli/ConvertOptions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using Outcome = ConvertOptionsParse::Outcome;
using Words = std::vector<std::string>;

// Each row is parsed on its own and every field of the row is compared, not only the one its
// option sets, so an option that spills into another field fails too. After "--" words that look
// like options are inputs: "--config c -- --newer -q" gives the inputs "--newer" and "-q" with
// newer and quiet still false. A lone "-" is an input as well.
TEST(ConvertOptions, EachOptionInItsSpellings)
{
    struct Case {
        Words words;
        Words inputs;
        std::string outfile, config;
        bool recursive, newer, quiet;
        // 0 means that no --jobs was given. It can't be mistaken for a given number, since --jobs
        // takes 1 to 1024 and refuses 0.
        int jobs;
        // Empty when no --engine was given, which differs from naming the default: "--engine
        // default" must yield Parallel, while a row ending in {} must yield no engine at all.
        std::optional<ConversionEngine> engine;
    } cases[] = {
        {{"a.eps"}, {"a.eps"}, "", "", false, false, false, 0, {}},
        {{"--outfile=a.pdf", "a.eps"}, {"a.eps"}, "a.pdf", "", false, false, false, 0, {}},
        {{"a.eps", "--outfile", "b.pdf"}, {"a.eps"}, "b.pdf", "", false, false, false, 0, {}},
        {{"-r", "--newer", "-q", "figs", "more"}, {"figs", "more"}, "", "", true, true, true, 0, {}},
        {{"--recursive", "--quiet", "figs"}, {"figs"}, "", "", true, false, true, 0, {}},
        {{"--jobs=4", "--engine=single", "x.ps"}, {"x.ps"}, "", "", false, false, false, 4, ConversionEngine::Single},
        {{"-j", "16", "--engine", "default", "x"}, {"x"}, "", "", false, false, false, 16, ConversionEngine::Parallel},
        {{"-j2", "x"}, {"x"}, "", "", false, false, false, 2, {}},
        {{"-j1024", "-r", "x"}, {"x"}, "", "", true, false, false, 1024, {}},
        {{"--engine=parallel", "x"}, {"x"}, "", "", false, false, false, 0, ConversionEngine::Parallel},
        {{"--engine", "fresh", "x"}, {"x"}, "", "", false, false, false, 0, ConversionEngine::Fresh},
        {{"--jobs", "1", "--config=my.config", "x"}, {"x"}, "", "my.config", false, false, false, 1, {}},
        {{"--config", "c", "--", "--newer", "-q"}, {"--newer", "-q"}, "", "c", false, false, false, 0, {}},
        {{"-", "a.eps"}, {"-", "a.eps"}, "", "", false, false, false, 0, {}},
    };
    for (const Case& c : cases) {
        // A failure names its row by the first word only, so each row here needs at least one
        // word.
        SCOPED_TRACE(c.words.front());
        const ConvertOptionsParse parsed = ParseConvertOptions(c.words);
        // Ends the whole test at the first row that doesn't parse, printing the parser's message,
        // because the options compared below count only for a run.
        ASSERT_EQ(Outcome::Run, parsed.outcome) << parsed.error;
        const ConvertOptions& o = parsed.options;
        EXPECT_EQ(c.inputs, o.inputs);
        EXPECT_EQ(c.outfile, o.outfile);
        EXPECT_EQ(c.config, o.configPath);
        EXPECT_EQ(c.recursive, o.recursive);
        EXPECT_EQ(c.newer, o.newer);
        EXPECT_EQ(c.quiet, o.quiet);
        EXPECT_EQ(c.jobs, o.jobs);
        // Two optionals are equal when both are empty or both hold the same value, so a parser
        // that filled in an engine nobody asked for would fail here.
        EXPECT_EQ(c.engine, o.engine);
    }
}

// The most seconds a figure's Ghostscript may run: none unless given.
TEST(ConvertOptions, TheTimeoutInItsSpellings)
{
    // 86400 is the largest value accepted, and 0 can stand for no limit because "--timeout=0" is a
    // usage error.
    const struct {
        Words words;
        int timeout;
    } cases[] = {
        {{"a.eps"}, 0},
        {{"--timeout=30", "a.eps"}, 30},
        {{"a.eps", "--timeout", "86400"}, 86400},
    };
    for (const auto& c : cases) {
        const ConvertOptionsParse parsed = ParseConvertOptions(c.words);
        ASSERT_EQ(Outcome::Run, parsed.outcome) << parsed.error;
        EXPECT_EQ(c.timeout, parsed.options.timeout) << c.words.front();
    }
}

// Words are judged from left to right, and the first that settles the outcome wins: "--bogus
// --help" fails on --bogus, whereas "--help --bogus" gives help and the mistake after it goes
// unreported. Help and version also need no figure.
TEST(ConvertOptions, MistakesAreUsageErrorsAndHelpWinsOverThem)
{
    struct Case {
        Words words;
        Outcome outcome;
        // Compared whole, so rewording a message means changing its row. The value quoted is what
        // follows the option: "-jtwo" reports 'two', but "-j=2" isn't read as a number of jobs and
        // is reported entire as an unknown option.
        std::string error;
    } cases[] = {
        {{}, Outcome::Fail, "no figure or folder to convert"},
        {{"--newer"}, Outcome::Fail, "no figure or folder to convert"},
        {{"--outfile=x.pdf", "a.eps", "b.eps"}, Outcome::Fail, "--outfile takes a single figure"},
        {{"--outfile=-", "a.eps"}, Outcome::Fail, "--outfile needs a file name"},
        {{"a.eps", "--outfile"}, Outcome::Fail, "option '--outfile' needs a value"},
        {{"--jobs=0", "a.eps"}, Outcome::Fail, "--jobs needs a whole number from 1 to 1024, not '0'"},
        {{"-j", "two", "a.eps"}, Outcome::Fail, "--jobs needs a whole number from 1 to 1024, not 'two'"},
        {{"--jobs=1025", "a.eps"}, Outcome::Fail, "--jobs needs a whole number from 1 to 1024, not '1025'"},
        {{"-j=2", "a.eps"}, Outcome::Fail, "unknown option '-j=2'"},
        {{"-jtwo", "a.eps"}, Outcome::Fail, "--jobs needs a whole number from 1 to 1024, not 'two'"},
        {{"-j0", "a.eps"}, Outcome::Fail, "--jobs needs a whole number from 1 to 1024, not '0'"},
        {{"--preserve-attributes=yes", "a.eps"}, Outcome::Fail, "unknown option '--preserve-attributes=yes'"},
        {{"--engine=batch", "a.eps"}, Outcome::Fail, "--engine is 'parallel', 'fresh' or 'single', not 'batch'"},
        {{"--box=tight", "a.eps"}, Outcome::Fail, "--box is 'declared', 'hires', 'exact' or 'drawing', not 'tight'"},
        {{"a.eps", "--box"}, Outcome::Fail, "option '--box' needs a value"},
        {{"--timeout=0", "a.eps"}, Outcome::Fail, "--timeout needs a whole number of seconds from 1 to 86400, not '0'"},
        {{"--timeout", "1.5", "a.eps"}, Outcome::Fail,
         "--timeout needs a whole number of seconds from 1 to 86400, not '1.5'"},
        {{"--timeout=86401", "a.eps"}, Outcome::Fail,
         "--timeout needs a whole number of seconds from 1 to 86400, not '86401'"},
        {{"--config=", "a.eps"}, Outcome::Fail, "--config needs a file name"},
        {{"-platform", "offscreen", "a.eps"}, Outcome::Fail, "unknown option '-platform'"},
        {{"a.eps", "--bogus", "--help"}, Outcome::Fail, "unknown option '--bogus'"},
        {{"a.eps", "--help", "--bogus"}, Outcome::Help, ""},
        {{"-h"}, Outcome::Help, ""},
        {{"--version"}, Outcome::Version, ""},
    };
    for (const Case& c : cases) {
        // All the words are joined for the trace, since the first row has none and front() on an
        // empty vector is undefined.
        std::string line;
        for (const std::string& w : c.words)
            line += w + " ";
        SCOPED_TRACE(line);
        const ConvertOptionsParse parsed = ParseConvertOptions(c.words);
        // Not an ASSERT, so that the message is still compared when the outcome is wrong, and the
        // remaining rows still run.
        EXPECT_EQ(c.outcome, parsed.outcome);
        EXPECT_EQ(c.error, parsed.error);
    }
}

// --convert anywhere before "--" makes the whole command line the conversion's.
TEST(ConvertOptions, TheProgramsCommandLineHandsThemOver)
{
    // The inputs are compared for every action, so a command line that isn't a conversion, or
    // fails as one, must leave them empty. Only the first "--convert" before "--" is taken as the
    // option: in "--convert -- --convert" the second is a figure's name.
    struct Case {
        Words args;
        ProgramArguments::Action action;
        Words inputs;
    } cases[] = {
        {{"--convert", "a.eps"}, ProgramArguments::Action::Convert, {"a.eps"}},
        {{"a.eps", "--convert", "--newer"}, ProgramArguments::Action::Convert, {"a.eps"}},
        {{"--convert", "--", "--convert"}, ProgramArguments::Action::Convert, {"--convert"}},
        {{"--", "--convert"}, ProgramArguments::Action::Run, {}},
        {{"--convert"}, ProgramArguments::Action::Fail, {}},
        {{"--convert", "--help"}, ProgramArguments::Action::Help, {}},
    };
    for (const Case& c : cases) {
        // ParseArguments expects the program's name as its first word, unlike ParseConvertOptions,
        // which gets the options alone.
        Words args = {"vellora"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const ProgramArguments parsed = ParseArguments(args);
        EXPECT_EQ(c.action, parsed.action);
        EXPECT_EQ(c.inputs, parsed.convert.inputs);
    }
    // After "--" the word is an ordinary path for the program's normal run, so it must turn up in
    // paths rather than be dropped.
    EXPECT_EQ(Words{"--convert"}, ParseArguments({"vellora", "--", "--convert"}).paths);
}

// --box names the box each page is; without it the configuration's stands.
TEST(ConvertOptions, TheBoxIsNamedByItsWord)
{
    EXPECT_EQ(std::nullopt, ParseConvertOptions({"a.eps"}).options.box);
    // "Drawing" has a capital here while the error message lists 'drawing', so the parser has to
    // accept that word in either case.
    const std::pair<Words, BoxChoice> cases[] = {
        {{"--box=declared", "a.eps"}, BoxChoice::Declared}, {{"--box", "hires", "a.eps"}, BoxChoice::HiRes},
        {{"--box=exact", "a.eps"}, BoxChoice::Exact},       {{"--box=Drawing", "a.eps"}, BoxChoice::Drawing},
    };
    for (const auto& [words, box] : cases) {
        const ConvertOptionsParse parsed = ParseConvertOptions(words);
        ASSERT_EQ(Outcome::Run, parsed.outcome) << parsed.error;
        // An empty optional equals no BoxChoice, so a box that was lost fails the comparison
        // without being dereferenced.
        EXPECT_EQ(box, parsed.options.box) << words.front();
    }
}

TEST(ConvertOptions, OnlyTheOptionCopiesTheAttributes)
{
    EXPECT_FALSE(ParseConvertOptions({"a.eps"}).options.preserveAttributes) << "as cp copies them only with -p";
    // The option is a plain switch: with a value, as in "--preserve-attributes=yes", it is a usage
    // error.
    EXPECT_TRUE(ParseConvertOptions({"--preserve-attributes", "a.eps"}).options.preserveAttributes);
}

// What a terminal shows: every option, lines that fit 80 columns, the last one ended, and no
// address that leads nowhere.
TEST(ConvertOptions, HelpListsEveryOptionInLinesOfAtMost80Columns)
{
    const std::string help = HelpText("vellora");
    // Options that take a value are looked for together with their placeholder, so renaming FILE
    // or N in the help fails here too. "Exit status" is no option but must appear as well.
    for (const char* option : {"--convert", "--outfile=FILE", "--recursive", "--newer", "--jobs=N", "--engine=ENGINE",
                               "--timeout=SECONDS", "--config=FILE", "--box=BOX", "--preserve-attributes", "--quiet",
                               "--check-box", "--help", "--version", "Exit status"})
        EXPECT_NE(std::string::npos, help.find(option)) << option;
    EXPECT_EQ(std::string::npos, help.find("-platform offscreen")) << "no advice that shows nothing";
    // A plain search through the whole text, which therefore can't contain even "for example" or a
    // single "@".
    for (const char* placeholder : {"example", "@", "www.", "Mail:", "Home page"})
        EXPECT_EQ(std::string::npos, help.find(placeholder)) << placeholder;
    // back() below is undefined on an empty string, so the test has to stop here.
    ASSERT_FALSE(help.empty());
    EXPECT_EQ('\n', help.back());
    std::istringstream lines(help);
    // getline drops the line's end, so 80 characters of text still pass. size() counts bytes,
    // which makes a character outside ASCII weigh more than one in UTF-8.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
}
