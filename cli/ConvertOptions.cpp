// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConvertOptions.h"

#include "platform/CommandLine.h"

#include <functional>
#include <optional>
#include <string_view>

namespace {

using Outcome = ConvertOptionsParse::Outcome;

// Turns the words of a command line into ConvertOptions, or into an outcome of help, version or
// failure with its error text. Reader goes through the words once, setting flags directly and
// finding the setter of a valued option through Taker. Its methods share the result and the index
// i_, which ReadValued moves on when a value is a word of its own. The first outcome other than
// Run ends the reading, and the line is checked as a whole only if none came up.
constexpr int kMostJobs = 1024;
constexpr int kMostSeconds = 86400;

// A whole decimal number from 1 to most; 0 when the text is anything else.
int WholeNumber(const std::string& text, int most)
{
    // The length limit keeps value from overflowing: for a most of 1024 at most four digits pass,
    // so it never exceeds 9999. Leading zeros count too: "0016" is 16, but "00016" is refused.
    if (text.empty() || text.size() > std::to_string(most).size())
        return 0;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    // Digits alone are not enough: "2000" has the length of 1024 but is above it, and gives 0 like
    // any other refusal.
    return value <= most ? value : 0;
}

// The engine an --engine value names: "default" is the parallel one; none for anything else.
std::optional<ConversionEngine> EngineNamed(const std::string& value)
{
    if (value == "parallel" || value == "default")
        return ConversionEngine::Parallel;
    if (value == "fresh")
        return ConversionEngine::Fresh;
    if (value == "single")
        return ConversionEngine::Single;
    return std::nullopt;
}

// The words of one command line, read one after another.
class Reader {
public:
    // Both arguments are kept by reference, so they have to outlive the reader.
    Reader(const std::vector<std::string>& words, ConvertOptionsParse& result)
        : words_(words)
        , result_(result)
    {
    }

    void ReadAll()
    {
        // Stopping early makes the order of words matter: "--help --bogus" gives the help, while
        // "--bogus --help" fails on the unknown option.
        for (i_ = 0; i_ < words_.size() && result_.outcome == Outcome::Run; ++i_)
            ReadWord(words_[i_]);
        // Help and version skip this check, so they need no figure on the line.
        if (result_.outcome == Outcome::Run)
            CheckWhole();
    }

private:
    void ReadWord(const std::string& word)
    {
        // An empty word and a lone "-" are too short to be options and count as inputs. After "--"
        // every word does, so a figure named "-a.eps" can be given, and a second "--" is itself an
        // input.
        if (optionsEnded_ || word.size() < 2 || word[0] != '-')
            return TakeInput(word);
        if (word == "--")
            optionsEnded_ = true;
        else if (word == "-h" || word == "--help")
            result_.outcome = Outcome::Help;
        else if (word == "--version")
            result_.outcome = Outcome::Version;
        else if (word == "-r" || word == "--recursive")
            result_.options.recursive = true;
        else if (word == "--newer")
            result_.options.newer = true;
        else if (word == "-q" || word == "--quiet")
            result_.options.quiet = true;
        else if (word == "--check-box")
            result_.options.checkBox = true;
        else if (word == "-w" || word == "--watch")
            result_.options.watch = true;
        else if (word == "--preserve-attributes")
            result_.options.preserveAttributes = true;
        else if (word == "--no-server")
            result_.options.noServer = true;
        else if (!ReadValued(word))
            Fail("unknown option '" + word + "'");
    }

    void TakeInput(const std::string& word)
    {
        // One word can add several inputs, so CheckWhole counts the paths after expansion, not the
        // words typed.
        for (std::string& path : platform::ExpandFileArgument(word))
            result_.options.inputs.push_back(std::move(path));
    }

    // An option with a value, as --name=VALUE or --name VALUE (-j N or -jN for --jobs).
    bool ReadValued(const std::string& word)
    {
        // Takes "-j8" as the value "8". A bare "-j" is too short for this and goes on below, where
        // its value is the next word; "--jobs" does not match, as its second character is a dash.
        if (word.size() > 2 && word.compare(0, 2, "-j") == 0 && word[2] != '=') {
            Taker("--jobs")(word.substr(2));
            return true;
        }
        // The split is at the first equals sign, so "--outfile=a=b.pdf" names the file "a=b.pdf".
        // With no equals sign, substr up to npos gives the whole word.
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const std::function<void(const std::string&)> take = Taker(name == "-j" ? "--jobs" : name);
        // Returning false makes ReadWord call the option unknown. "-j=8" ends here too, since the
        // short form has no equals sign, though Taker was given "--jobs" for it.
        if (!take || (name == "-j" && equals != std::string::npos))
            return false;
        if (equals != std::string::npos) {
            take(word.substr(equals + 1));
        } else if (i_ + 1 < words_.size()) {
            // The index moves before the word is taken, so that ReadAll does not read the value
            // again as an option or input. The next word is the value even if it begins with a
            // dash.
            take(words_[++i_]);
        } else {
            Fail("option '" + word + "' needs a value");
        }
        return true;
    }

    // What takes the value of the option named so; none for a name that is no such option.
    std::function<void(const std::string&)> Taker(const std::string& name)
    {
        // The setters write through this reference to the result's own options, so an option given
        // twice keeps its last value.
        ConvertOptions& o = result_.options;
        if (name == "--outfile")
            return [this, &o](const std::string& v) {
                // Standard output is no file: a PDF is written whole under its name or not at all.
                if (v.empty() || v == "-")
                    return Fail("--outfile needs a file name");
                o.outfile = v;
            };
        if (name == "--config")
            return [this, &o](const std::string& v) {
                if (v.empty())
                    return Fail("--config needs a file name");
                o.configPath = v;
            };
        if (name == "--jobs")
            return [this, &o](const std::string& v) {
                // The 0 that WholeNumber gives for a refused text can mark the error because 0 is
                // no valid count. RunSettingsFor likewise overrides the configuration's jobs only
                // with a number above 0.
                o.jobs = WholeNumber(v, kMostJobs);
                if (o.jobs == 0)
                    Fail("--jobs needs a whole number from 1 to " + std::to_string(kMostJobs) + ", not '" + v + "'");
            };
        if (name == "--timeout")
            return [this, &o](const std::string& v) {
                o.timeout = WholeNumber(v, kMostSeconds);
                if (o.timeout == 0)
                    Fail("--timeout needs a whole number of seconds from 1 to " + std::to_string(kMostSeconds) +
                         ", not '" + v + "'");
            };
        if (name == "--engine")
            return [this, &o](const std::string& v) {
                // An engine that is not given stays unset, which lets RunSettingsFor keep the
                // configured one; "default" does set it, to the parallel engine.
                o.engine = EngineNamed(v);
                if (!o.engine)
                    Fail("--engine is 'parallel', 'fresh' or 'single', not '" + v + "'");
            };
        if (name == "--box")
            return [this, &o](const std::string& v) {
                o.box = BoxChoiceNamed(v);
                if (!o.box)
                    Fail("--box is 'declared', 'hires', 'exact' or 'drawing', not '" + v + "'");
            };
        // An empty function is how ReadValued learns that the name is no valued option.
        return {};
    }

    void CheckWhole()
    {
        // These rules need all the words, as --outfile may stand before or after its figure. A
        // folder counts as one input here; RunConvertCommand refuses it with --outfile once it has
        // looked at the disk.
        const ConvertOptions& o = result_.options;
        if (o.inputs.empty())
            Fail("no figure or folder to convert");
        else if (!o.outfile.empty() && o.inputs.size() != 1)
            Fail("--outfile takes a single figure");
    }

    void Fail(const std::string& error)
    {
        // Setting the outcome is what ends the loop in ReadAll, so the error told is the first one
        // met.
        result_.outcome = Outcome::Fail;
        result_.error = error;
    }

    const std::vector<std::string>& words_;
    ConvertOptionsParse& result_;
    // A member rather than a loop variable, since ReadValued has to step over a value.
    size_t i_ = 0;
    bool optionsEnded_ = false;
};

}  // namespace

ConvertOptionsParse ParseConvertOptions(const std::vector<std::string>& words)
{
    ConvertOptionsParse result;
    // The reader lives only for this statement and fills result in place.
    Reader(words, result).ReadAll();
    return result;
}

std::string ConvertHelpText(const std::string& program)
{
    // This is plain text, not a printf format, so the doubled percent signs appear as they do in
    // an EPS comment. The literals join into one before program is added to the example at the
    // end.
    return "With --convert the figures are converted at once, with no window and no\n"
           "display, as the Convert command converts them and with the same\n"
           "configuration. Each folder is searched for .eps, .epsi and .epsf files.\n"
           "Errors are written to standard error, one line each; on a terminal a progress\n"
           "line and a summary show as well.\n"
           "\n"
           "      --convert          convert without the window\n"
           "      --outfile=FILE     write the PDF of the one figure given to FILE\n"
           "  -r, --recursive        search the sub-folders of each folder too\n"
           "      --newer            skip a figure whose PDF is newer than the figure\n"
           "  -j, --jobs=N           convert at most N figures at once (default: one per\n"
           "                         core)\n"
           "      --engine=ENGINE    how the figures get their Ghostscripts: parallel (the\n"
           "                         default: several at once, forked from an initialised\n"
           "                         one where it can be), fresh (several fresh ones at\n"
           "                         once) or single (one fresh one per figure, one after\n"
           "                         another)\n"
           "      --timeout=SECONDS  end a figure's Ghostscript once it has run SECONDS\n"
           "                         (default: the configuration's timeout=, else none)\n"
           "      --no-server        neither use nor leave the ready Ghostscript that serves\n"
           "                         later runs of the same configuration for a minute\n"
           "      --config=FILE      read the configuration from FILE, not the usual one\n"
           "      --box=BOX          the box each PDF's page is: declared (the default: the\n"
           "                         %%BoundingBox), hires (the %%HiResBoundingBox where\n"
           "                         there is one), exact (the %%ExactBoundingBox, else as\n"
           "                         hires) or drawing (the drawing's own box)\n"
           "      --preserve-attributes\n"
           "                         give each PDF the attributes of its EPS (read-only,\n"
           "                         hidden, ...)\n"
           "  -q, --quiet            no progress line and no summary, only errors\n"
           "      --check-box        warn of each figure that draws past its bounding box,\n"
           "                         draws nothing, or has a box much larger than its\n"
           "                         drawing (one line each; the PDFs stay as they are);\n"
           "                         with --newer, figures up to date are checked too\n"
           "  -w, --watch            convert what is out of date, then each figure again\n"
           "                         once it has changed, until Ctrl+C\n"
           "\n"
           "Exit status: 0 when every figure was converted or was up to date, 1 when any\n"
           "figure failed, 2 for a wrong command line or configuration. Example:\n"
           "  " + program + " --convert --outfile=fig.pdf fig.eps\n";
}

std::string UsageErrorText(const std::string& program, const std::string& error)
{
    // The text ends its own last line, so a caller writes it to the stream as it is.
    return program + ": " + error + "\nTry '" + program + " --help' for more information.\n";
}
