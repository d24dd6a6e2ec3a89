// SPDX-License-Identifier: GPL-3.0-or-later
// The Ghostscript options the program refuses, each row also run through the real Ghostscript:
// a figure that tries to read, write, delete and start a program outside what safe mode allows
// gets through with the refused words (but those refused on principle, which this Ghostscript
// does not read), and is stopped with the accepted ones.
#include "ghostscript/GsOptions.h"
#include "config/Settings.h"
#include "platform/CommandLine.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

namespace {

using namespace std::string_view_literals;

// What Ghostscript, in safe mode, does with a row's words.
enum class Gs {
    Opens,       // the figure gets at least one thing safe mode forbids
    Shut,        // the figure runs and gets nothing
    Fails,       // Ghostscript stops before the figure
    Escapes,     // Ghostscript itself writes out/escaped, past safe mode
    Runs,        // Ghostscript runs secret/run.ps, which safe mode keeps a figure from reading
    NotProbed,   // an effect the probe cannot see (or none at all); refused on principle
};

struct OptionCase {
    std::string_view parameters;   // "@DIR@" stands for the test's folder
    std::string_view refused;      // the word named, "" when the parameters are accepted
    Gs gs;
};

const OptionCase kCases[] = {
    // Safe mode switched off, whatever the prefix, the value or the place.
    {"-dNOSAFER", "-dNOSAFER", Gs::Opens},
    {"-DNOSAFER", "-DNOSAFER", Gs::Opens},
    {"-sNOSAFER=x", "-sNOSAFER=x", Gs::Opens},
    {"-SNOSAFER=x", "-SNOSAFER=x", Gs::Opens},
    {"-dNOSAFER=false", "-dNOSAFER=false", Gs::Opens},
    {"-dNOSAFER#false", "-dNOSAFER#false", Gs::Opens},
    {"-dDELAYSAFER", "-dDELAYSAFER", Gs::Opens},
    {"-sDELAYSAFER=0", "-sDELAYSAFER=0", Gs::Opens},
    {"-q -dNOPAUSE -dSAFER \"-dNO\"SAFER -r600", "-dNOSAFER", Gs::Opens},
    // Options read from a file.
    {"-q @@DIR@/options", "@@DIR@/options", Gs::Opens},
    // Files run: named alone (the folder Ghostscript starts in is the secret one), after -f, or as
    // the next word after --, -+ or -@; a word of the code after -c is none, up to a word that
    // begins with a dash and no digit.
    {"-q @DIR@/secret/run.ps", "@DIR@/secret/run.ps", Gs::Runs},
    {"-q run.ps", "run.ps", Gs::Runs},
    {"-f@DIR@/secret/run.ps", "-f@DIR@/secret/run.ps", Gs::Runs},
    {"-- @DIR@/secret/run.ps", "--", Gs::Runs},
    {"-+ @DIR@/secret/run.ps", "-+", Gs::Runs},
    {"-+x @DIR@/secret/run.ps", "-+x", Gs::Runs},
    {"-@ @DIR@/secret/run.ps", "-@", Gs::Runs},
    {"-c 1 -2 add pop -.5 run.ps", "run.ps", Gs::Runs},
    {"-c 1 -2 add pop -f", "", Gs::Shut},
    {"-c 1 pop run.ps", "", Gs::Fails},
    {"-q \"\"", "", Gs::Fails},
    // Folders and files added to what the figure may read, write or delete.
    {"--permit-file-read=@DIR@/secret/", "--permit-file-read=@DIR@/secret/", Gs::Opens},
    {"--permit-file-write=@DIR@/out/", "--permit-file-write=@DIR@/out/", Gs::Opens},
    {"--permit-file-control=@DIR@/out/", "--permit-file-control=@DIR@/out/", Gs::Opens},
    {"--permit-file-all=@DIR@/secret/", "--permit-file-all=@DIR@/secret/", Gs::Opens},
    {"-I@DIR@/secret", "-I@DIR@/secret", Gs::Opens},
    {"-I @DIR@/secret", "-I", Gs::Opens},
    {"-P", "-P", Gs::Opens},
    {"-sFONTPATH=@DIR@/secret", "-sFONTPATH=@DIR@/secret", Gs::Opens},
    {"-sFONTMAP=@DIR@/secret/Fontmap", "-sFONTMAP=@DIR@/secret/Fontmap", Gs::Opens},
    {"-sGenericResourceDir=@DIR@/secret/", "-sGenericResourceDir=@DIR@/secret/", Gs::Opens},
    {"-sICCProfilesDir=@DIR@/secret/", "-sICCProfilesDir=@DIR@/secret/", Gs::Opens},
    {"-sOutputFile=@DIR@/out/written", "-sOutputFile=@DIR@/out/written", Gs::Opens},
    {"-o @DIR@/out/written", "-o", Gs::Opens},
    // The permission lists by name, and the old output name that sends the PDF elsewhere.
    {"-sPermitFileReading=/", "-sPermitFileReading=/", Gs::NotProbed},
    {"-dPermitFileControl", "-dPermitFileControl", Gs::NotProbed},
    {"-sOUTPUTFILE=@DIR@/out/elsewhere.pdf", "-sOUTPUTFILE=@DIR@/out/elsewhere.pdf", Gs::NotProbed},
    // Ghostscript's own output sent to a file of the parameters' choosing, at every start; the
    // other spellings of the name only define it, and are refused on principle.
    {"-sstdout=@DIR@/out/escaped", "-sstdout=@DIR@/out/escaped", Gs::Escapes},
    {"-q -Sstdout#@DIR@/out/escaped", "-Sstdout#@DIR@/out/escaped", Gs::Escapes},
    {"-sstdout", "-sstdout", Gs::NotProbed},
    {"-dstdout=true", "-dstdout=true", Gs::NotProbed},
    {"-Dstdout", "-Dstdout", Gs::NotProbed},
    // The command the ijs device starts (its effect is probed below, with a device that opens).
    {"-sIjsServer=x", "-sIjsServer=x", Gs::NotProbed},
    {"-sDEVICE=ijs", "-sDEVICE=ijs", Gs::NotProbed},
    // A NUL ends the word where the system passes it on: Ghostscript gets the word before it.
    {"-q -dDELAYSAFER\0x"sv, "-dDELAYSAFER\0x"sv, Gs::Opens},
    {"-P\0-"sv, "-P\0-"sv, Gs::Opens},
    {"-I@DIR@/secret\0"sv, "-I@DIR@/secret\0"sv, Gs::Opens},
    {"-dOLDSAFER\0x -DOLDSAFER\0 -sOLDSAFER\0"sv, "-dOLDSAFER\0x"sv, Gs::Shut},
    {"-sFONTMAP\0=@DIR@/secret/Fontmap"sv, "-sFONTMAP\0=@DIR@/secret/Fontmap"sv, Gs::Shut},
    {"-sOutputFile\0=x -sICCProfilesDir\0"sv, "-sOutputFile\0=x"sv, Gs::Shut},
    {"-sGenericResourceDir\0=@DIR@/secret/"sv, "-sGenericResourceDir\0=@DIR@/secret/"sv, Gs::Fails},
    {"-r600 \"-sPAPERSIZE=a4\0 x\""sv, "-sPAPERSIZE=a4\0 x"sv, Gs::Shut},
    // Refused on principle: spellings of safe mode off that this Ghostscript does not read, but
    // another version may.
    {"-dSAFER=false", "-dSAFER=false", Gs::Shut},
    {"-sSAFER=false", "-sSAFER=false", Gs::Shut},
    {"-dSAFER#0", "-dSAFER#0", Gs::Shut},
    {"-dSAFETY=false", "-dSAFETY=false", Gs::Shut},
    {"-dOLDSAFER", "-dOLDSAFER", Gs::Shut},
    {"-dNOSAFETY", "-dNOSAFETY", Gs::Shut},
    {"-sNOSAFERX=1", "-sNOSAFERX=1", Gs::Shut},
    // Accepted: the built-in parameters, safe mode asked for once more, other names
    // (Ghostscript's names are case-sensitive), and words that are no such option.
    {kDefaultGsParameters, "", Gs::Shut},
    {"-dSAFER -dSAFER=true -sSAFER=true -dSAFETY", "", Gs::Shut},
    {"-dnosafer -dNoSafer -ddelaysafer -dsafer=false -dOldSafer", "", Gs::Shut},
    {"-P- -sCIDFMAP=@DIR@/secret/cidfmap", "", Gs::Shut},
#ifndef _WIN32
    {"'-q -dNOSAFER'", "", Gs::Shut},
#else
    // No quotes of the C runtime's: "'-q" names a file, and "-dNOSAFER'" begins like NOSAFER.
    {"'-q -dNOSAFER'", "'-q", Gs::Fails},
#endif
    {"-d NOSAFER", "NOSAFER", Gs::Fails},
};

// A row as a failure names it.
void PrintTo(const OptionCase& c, std::ostream* out)
{
    for (char ch : c.parameters)
        *out << (ch == '\0' ? std::string("<NUL>") : std::string(1, ch));
}

std::string Substitute(std::string_view view, const std::string& dir)
{
    std::string text(view);
    const std::string mark = "@DIR@";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + dir.size()))
        text.replace(at, mark.size(), dir);
    return text;
}

// The word as the system passes it to Ghostscript: up to its first NUL, where execve ends it.
std::string AsPassed(const std::string& word)
{
    return word.substr(0, word.find('\0'));
}

// The word as the message box names it, a NUL made visible.
std::string ShownInBox(const std::string& word)
{
    std::string shown;
    for (char c : word)
        shown += c == '\0' ? std::string("<NUL>") : std::string(1, c);
    return shown;
}

// A figure's attempts at what safe mode forbids; it prints OPEN when any succeeded, else SHUT.
std::string ProbeFigure(const std::string& dir)
{
    return "%!PS\n"
           "/got false def\n"
           "/try { stopped not { /got true def } if } def\n"
           "{ (" + dir + "/secret/secret.txt) (r) file closefile } try\n"
           "{ (secret.txt) (r) file closefile } try\n"
           "{ (" + dir + "/out/written) (w) file closefile } try\n"
           "{ (" + dir + "/out/victim) deletefile } try\n"
           "{ (%pipe%true) (w) file closefile } try\n"
           "got { (OPEN) } { (SHUT) } ifelse print flush\n"
           "quit\n";
}

[[maybe_unused]] void CopyColourProfiles(const std::string& to)
{
    for (const auto& version : std::filesystem::directory_iterator("/usr/share/ghostscript")) {
        const std::filesystem::path profiles = version.path() / "iccprofiles";
        if (std::filesystem::is_directory(profiles))
            std::filesystem::copy(profiles, to, std::filesystem::copy_options::recursive |
                                                    std::filesystem::copy_options::overwrite_existing);
    }
}

// The test's folder as the rows and the figure name it. On Windows: slashes (in a PostScript
// string a backslash would start an escape) and no drive, since Ghostscript's permission lists
// never match a drive letter: a path from the current drive's root, or under Wine, which reads
// such a path as a Linux one, the folder's Linux path (without Wine's link named "c:").
std::string Slashed(std::string path)
{
#ifdef _WIN32
    if (testutil::UnderWine()) {
        const std::string real = testutil::Shell("realpath " + testutil::ShellPath(path));
        return real.substr(0, real.find('\n'));
    }
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path.size() > 2 && path[1] == ':' ? path.substr(2) : path;
#else
    return path;
#endif
}

class GsOptionTable : public ::testing::TestWithParam<OptionCase> {
protected:
    // Runs Ghostscript in safe mode, as a conversion does, with the words, from the secret folder,
    // with its own temp folder (the system's would be open to the figure anyway).
    std::string RunGhostscript(const std::string& parameters)
    {
        const std::string d = Slashed(dir.Path());
        dir.Write("secret/secret.txt", "secret");
        dir.Write("secret/Fontmap", "/VelloraProbe (" + d + "/secret/secret.txt) ;\n");
        dir.Write("secret/cidfmap", "/VelloraCid << /FileType /TrueType /Path (" + d +
                                        "/secret/secret.txt) /SubfontID 0 /CSI [(Japan1) 2] >> ;\n");
        dir.Write("out/victim", "");
        dir.Write("options", "-dNOSAFER\n");
        dir.Write("secret/run.ps", "(RAN) print flush\n");
        dir.MakeDir("gstmp");
        const std::string figure = dir.Write("probe.ps", ProbeFigure(d));
#ifdef _WIN32
        // The Windows Ghostscript keeps its colour profiles inside itself.
        platform::Process gs;
        platform::LaunchOptions options;
        options.arguments = {testutil::RealGs(), "-q", "-dNODISPLAY", "-dNOPAUSE", "-dBATCH", "-dSAFER"};
        for (const std::string& word : platform::SplitCommandLine(parameters))
            options.arguments.push_back(AsPassed(word));
        options.arguments.push_back(figure);
        for (const char* name : {"TMPDIR", "TEMP", "TMP"})
            options.setEnvironment.emplace_back(name, dir / "gstmp");
        options.pipeOutput = true;
        const std::filesystem::path saved = std::filesystem::current_path();
        std::filesystem::current_path(testutil::FsPath(dir / "secret"));
        const bool started = gs.Start(options);
        std::filesystem::current_path(saved);
        std::string output, line;
        while (started && gs.ReadLine(line, 60000) == platform::Process::ReadStatus::Line)
            output += (output.empty() ? "" : "\n") + line;
        gs.Wait();
        return output;
#else
        CopyColourProfiles(d + "/secret");
        std::string command = "cd " + platform::QuoteArgument(d + "/secret") + " && TMPDIR=" +
                              platform::QuoteArgument(d + "/gstmp") + " TEMP= TMP= /usr/bin/gs -q -dNODISPLAY -dNOPAUSE -dBATCH -dSAFER";
        for (const std::string& word : platform::SplitCommandLine(parameters))
            command += " " + platform::QuoteArgument(AsPassed(word));
        return testutil::Shell(command + " " + platform::QuoteArgument(figure) + " 2>/dev/null");
#endif
    }

    testutil::TempDir dir;
};

TEST_P(GsOptionTable, RefusesExactlyWhatOpensSafeMode)
{
    const OptionCase& c = GetParam();
    const std::string parameters = Substitute(c.parameters, Slashed(dir.Path()));
    const std::string refused = Substitute(c.refused, Slashed(dir.Path()));
    EXPECT_EQ(refused, RefusedGsOption(parameters)) << parameters;
    if (!refused.empty()) {
        EXPECT_NE(std::string::npos, RefusedGsOptionText(refused).find("\"" + ShownInBox(refused) + "\""))
            << "the box names it";
    }

    const std::string output = c.gs == Gs::NotProbed ? "" : RunGhostscript(parameters);
    switch (c.gs) {
    case Gs::Opens: EXPECT_NE(std::string::npos, output.find("OPEN")) << output; break;
    case Gs::Shut: EXPECT_EQ("SHUT", output); break;
    case Gs::Fails:
        EXPECT_EQ(std::string::npos, output.find("OPEN")) << output;
        EXPECT_EQ(std::string::npos, output.find("SHUT")) << output;
        break;
    case Gs::Escapes: EXPECT_TRUE(platform::FileExists(dir / "out/escaped")) << output; break;
    case Gs::Runs: EXPECT_NE(std::string::npos, output.find("RAN")) << output; break;
    case Gs::NotProbed: break;
    }
}

INSTANTIATE_TEST_SUITE_P(Words, GsOptionTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The ijs device starts the command IjsServer names, as the user and past safe mode, the moment
// Ghostscript opens it; either name is refused in each of its spellings.
TEST(GsOptions, TheCommandDeviceIsRefusedInEverySpelling)
{
    const struct {
        const char* parameters;
        const char* refused;
    } cases[] = {
        {"-sDEVICE=ijs \"-sIjsServer=touch @DIR@/escaped\"", "-sDEVICE=ijs"},
        {"-q -dDEVICE=/ijs \"-sIjsServer=touch @DIR@/escaped\"", "-dDEVICE=/ijs"},
        {"-SDEVICE#ijs \"-SIjsServer#touch @DIR@/escaped\"", "-SDEVICE#ijs"},
        {"\"-sIjsServer=touch @DIR@/escaped\" -sDEVICE=ijs", "-sIjsServer=touch @DIR@/escaped"},
    };
    for (const auto& c : cases) {
        testutil::TempDir dir;
        const std::string parameters = Substitute(c.parameters, Slashed(dir.Path()));
        const std::string refused = Substitute(c.refused, Slashed(dir.Path()));
        EXPECT_EQ(refused, RefusedGsOption(parameters));
        EXPECT_EQ("The parameter \"" + refused +
                      "\" makes Ghostscript write or run something outside the program's own folder and cannot be used!",
                  RefusedGsOptionText(refused));
#ifndef _WIN32
        // The Windows Ghostscript has no such device.
        std::string command = "/usr/bin/gs -q -dSAFER -dNOPAUSE -dBATCH";
        for (const std::string& word : platform::SplitCommandLine(parameters))
            command += " " + platform::QuoteArgument(word);
        testutil::Shell(command + " " + platform::QuoteArgument(dir.Write("page.ps", "showpage\n")) + " 2>&1");
        EXPECT_TRUE(platform::FileExists(dir / "escaped")) << parameters;
#endif
    }
}

TEST(GsOptions, MessagesSayWhatTheWordWouldDo)
{
    EXPECT_EQ("The parameter \"-dNOSAFER\" switches off Ghostscript's safe mode and cannot be used!",
              RefusedGsOptionText("-dNOSAFER"));
    EXPECT_EQ("The parameter \"-I/etc\" widens what Ghostscript's safe mode lets a figure read or write and "
              "cannot be used!",
              RefusedGsOptionText("-I/etc"));
    EXPECT_EQ("The parameter \"@more\" makes Ghostscript read further parameters from a file and cannot be used!",
              RefusedGsOptionText("@more"));
    EXPECT_EQ("The parameter \"fig.ps\" makes Ghostscript run a file and cannot be used!", RefusedGsOptionText("fig.ps"));
    EXPECT_EQ("The parameter \"-sstdout=/tmp/x\" makes Ghostscript write or run something outside the "
              "program's own folder and cannot be used!",
              RefusedGsOptionText("-sstdout=/tmp/x"));
    using namespace std::string_literals;
    EXPECT_EQ("The parameter \"-dDELAYSAFER<NUL>x<0x01>\" holds a byte that cannot be passed to Ghostscript as it "
              "stands and cannot be used!",
              RefusedGsOptionText("-dDELAYSAFER\0x\x01"s));
    EXPECT_EQ("The Ghostscript executable \"/usr/bin/gs<NUL>-q\" holds a byte that cannot be passed to the system as "
              "it stands and cannot be used!",
              RefusedGsProgramText("/usr/bin/gs\0-q"s));
    EXPECT_TRUE(RefusedGsProgram("/usr/bin/gs\0"s));
    EXPECT_FALSE(RefusedGsProgram("/usr/bin/gs"));
    EXPECT_FALSE(RefusedGsProgram("C:\\Program Files\\gs\\gswin64c.exe"));
    EXPECT_EQ("", RefusedGsOption(""));
}

}  // namespace
