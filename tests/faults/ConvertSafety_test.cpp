// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions that a name, another user, another run or a hostile figure tries to turn against
// the user. Ghostscript works only in the run's own folder on names the program chose, and the
// PDF beside the EPS is the program's own new file, put in place whole or not at all.
#include "convert/ui/Convert.h"
#include "platform/Attributes.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "tests/convert/GsGate.h"
#include "tests/faults/FaultSupport.h"
#include "tests/support/ConversionRun.h"
#include "tests/support/OnEachEngine.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <functional>

using testutil::ReadFile;
using testutil::TempDir;
using toolkit::MsgKind;
using toolkit::MsgResult;
namespace fs = std::filesystem;

namespace {

const std::string kEarlierPdf = "%PDF-1.4\n% the PDF of an earlier run\n%%EOF\n";

std::string Message(const char* text, const std::string& path)
{
    return std::string(text) + "\r\r" + path;
}

class ConvertSafety : public testutil::ConversionRun {
protected:
    // A stand-in Ghostscript run with the conversion's words, kept apart from the figures.
    void UseStandIn(const std::string& steps) { settings_.program = standIns_.WriteStandIn("stand-in gs", steps); }
#ifndef _WIN32
    // The same as a shell script.
    void UseScript(const std::string& script) { settings_.program = standIns_.WriteProgram("stand-in gs", script); }
#endif

    TempDir dir_, standIns_;
};

// A run of two files or more goes through every way of converting one, with the same outcome.
class ConvertSafetyOnEachEngine : public testutil::OnEachEngine<ConvertSafety> {};
INSTANTIATE_TEST_SUITE_P(Engines, ConvertSafetyOnEachEngine, ::testing::ValuesIn(testutil::kEngines),
                         testutil::EngineName);

#ifndef _WIN32
// Ghostscript drops bytes that are not UTF-8 from its arguments: given such a name, it wrote
// another figure's PDF, or into a folder never chosen. Every name now gets its own PDF.
TEST_P(ConvertSafetyOnEachEngine, NamesThatAreNotUtf8GetTheirOwnPdfAndNothingElse)
{
    const std::string same = dir_.MakeDir("same");
    const std::string latin = dir_.MakeDir("caf\xe9");
    const std::string plain = dir_.MakeDir("caf");
    testutil::WriteFile(testutil::PathIn(same, "caf.pdf"), kEarlierPdf);
    testutil::WriteFile(testutil::PathIn(plain, "fig.pdf"), kEarlierPdf);
    const std::string files[] = {testutil::PathIn(same, "caf\xe9.eps"), testutil::PathIn(latin, "fig.eps"), testutil::PathIn(same, "\xff\xfe.eps")};
    for (const std::string& f : files)
        testutil::WriteFile(f, faults::SimpleEps(0, 0, 40, 30));
    Run({std::begin(files), std::end(files)});
    for (const std::string& f : files)
        EXPECT_EQ("40 x 30", faults::PdfPageSize(platform::ChangeFileExt(f, ".pdf"))) << f;
    EXPECT_EQ(kEarlierPdf, ReadFile(testutil::PathIn(same, "caf.pdf")));
    EXPECT_EQ(kEarlierPdf, ReadFile(testutil::PathIn(plain, "fig.pdf")));
    EXPECT_EQ("caf.pdf caf\xe9.eps caf\xe9.pdf \xff\xfe.eps \xff\xfe.pdf", faults::ListFolder(same));
    EXPECT_EQ("fig.eps fig.pdf", faults::ListFolder(latin));
    EXPECT_EQ("fig.pdf", faults::ListFolder(plain));
}
#else
// Names beyond ASCII reach Ghostscript only through the run's own folder, and each gets its PDF.
TEST_P(ConvertSafetyOnEachEngine, NamesBeyondAsciiGetTheirOwnPdfAndNothingElse)
{
    const std::string same = dir_.MakeDir("same");
    const std::string accented = dir_.MakeDir("caf\xc3\xa9");
    testutil::WriteFile(testutil::PathIn(same, "caf.pdf"), kEarlierPdf);
    const std::string files[] = {testutil::PathIn(same, "caf\xc3\xa9.eps"), testutil::PathIn(accented, "fig.eps"),
                                 testutil::PathIn(same, "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x88.eps")};
    for (const std::string& f : files)
        testutil::WriteFile(f, faults::SimpleEps(0, 0, 40, 30));
    Run({std::begin(files), std::end(files)});
    for (const std::string& f : files)
        EXPECT_EQ("40 x 30", faults::PdfPageSize(platform::ChangeFileExt(f, ".pdf"))) << f;
    EXPECT_EQ(kEarlierPdf, ReadFile(testutil::PathIn(same, "caf.pdf")));
    EXPECT_EQ("caf.pdf caf\xc3\xa9.eps caf\xc3\xa9.pdf \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x88.eps "
              "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x88.pdf",
              faults::ListFolder(same));
    EXPECT_EQ("fig.eps fig.pdf", faults::ListFolder(accented));
}
#endif

#ifndef _WIN32
// Ghostscript adds the folders its environment names for its library and its fonts to what safe
// mode lets a figure read: with the user's GS_LIB or GS_FONTPATH pointing at a folder, a figure
// copied a file from there onto its page. No figure's Ghostscript gets those variables.
TEST_P(ConvertSafetyOnEachEngine, TheUsersGhostscriptVariablesOpenNoFolderToAFigure)
{
    const TempDir users;
    const std::string secret = users.Write("secret.txt", "TOPSECRET");
    const std::string figure =
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 40\n/Helvetica findfont 12 scalefont setfont 10 10 moveto\n"
        "mark { (" + secret + ") (r) file 64 string readstring pop } stopped { cleartomark (kept out) } "
        "{ exch pop } ifelse show showpage\n";
    for (const char* variable : {"GS_LIB", "GS_FONTPATH"}) {
        SCOPED_TRACE(variable);
        const testutil::ScopedEnvironment widened(variable, users.Path());
        const std::string first = dir_.Write(std::string(variable) + "-1.eps", figure);
        const std::string second = dir_.Write(std::string(variable) + "-2.eps", figure);
        Run({first, second});
        for (const std::string& eps : {first, second}) {
            const std::string pdf = platform::ChangeFileExt(eps, ".pdf");
            EXPECT_EQ("kept out\n", testutil::Shell("pdftotext " + testutil::ShellPath(pdf) + " - | head -n 1")) << eps;
        }
    }
}

// In a folder everyone may write, another user swaps whatever the run has put there for links to
// one of the user's files while Ghostscript runs: there is nothing of the run's there to swap, and
// the folder Ghostscript works in is the user's alone.
TEST_F(ConvertSafety, LinksPlantedInASharedFolderAreNeverWrittenThrough)
{
    const std::string shared = dir_.MakeDir("shared");
    ASSERT_EQ(0, chmod(shared.c_str(), 0777));
    const std::string victim = dir_.Write("victim", "the user's file");
    const std::string eps = testutil::PathIn(shared, "fig.eps");
    testutil::WriteFile(eps, faults::SimpleEps(0, 0, 40, 30));
    testutil::GsGate gate;
    settings_.program = gate.Executable();
    int swapped = 0;
    struct stat folder = {};
    int folderFound = -1;
    const auto timer = gate.WhenStarted([&] {
        folderFound = lstat(gate.TempFolder().c_str(), &folder);
        for (const auto& e : fs::directory_iterator(shared)) {
            if (e.path() != eps) {
                fs::remove(e.path());
                fs::create_symlink(victim, e.path());
                ++swapped;
            }
        }
        gate.Open();
    });
    Run({eps});
    EXPECT_EQ(0, swapped);
    EXPECT_EQ("the user's file", ReadFile(victim));
    EXPECT_EQ("40 x 30", faults::PdfPageSize(testutil::PathIn(shared, "fig.pdf")));
    EXPECT_EQ(platform::EntryKind::RegularFile, platform::KindOf(testutil::PathIn(shared, "fig.pdf")));
    ASSERT_EQ(0, folderFound) << gate.TempFolder();
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(0700u, folder.st_mode & 0777u);
    EXPECT_EQ(geteuid(), folder.st_uid);
    EXPECT_FALSE(fs::exists(gate.TempFolder())) << "the run's folder goes with the run";
}
#endif

// A Ghostscript that ends well but leaves a cut file (a full disk at its last write, say): only
// a complete PDF replaces the earlier one.
TEST_F(ConvertSafety, AnIncompletePdfNeverReplacesTheEarlierOne)
{
    const std::string eps = dir_.Write("fig.eps", faults::SimpleEps(0, 0, 40, 30));
    const std::string pdf = dir_.Write("fig.pdf", kEarlierPdf);
    const struct {
        const char* what;
        const char* bytes;
    } cases[] = {
        {"cut before its trailer", "%PDF-1.7\n1 0 obj\n<< /Type /Catalog >>\nendobj\n"},
        {"empty", ""},
        {"not a PDF", "not a PDF\nstartxref\n0\n%%EOF\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string body = dir_.Write("body", c.bytes);
        UseStandIn("copy-output " + body + "\nexit 0\n");
        dialogs_.ExpectMessage(MsgKind::Error, Message("Ghostscript could not convert the file:", eps), MsgResult::Ok);
        Run({eps});
        EXPECT_EQ(kEarlierPdf, ReadFile(pdf));
        EXPECT_EQ("body fig.eps fig.pdf", faults::ListFolder(dir_.Path()));
    }
}

// Another run (another instance of the program, say) puts its good PDF in place while this run's
// Ghostscript is still failing on the same figure: this run's clean-up leaves it alone.
TEST_F(ConvertSafety, AFailedRunNeverDeletesAPdfAnotherRunPutInPlace)
{
    const std::string eps = dir_.Write("fig.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 30\nundefined-name\n");
    testutil::GsGate gate;
    settings_.program = gate.Executable();
    const auto timer = gate.WhenStarted([&] {
        testutil::WriteFile(dir_ / "other.pdf", kEarlierPdf);
        fs::rename(dir_ / "other.pdf", dir_ / "fig.pdf");
        gate.Open();
    });
    // The gate's Ghostscript prints nowhere the program sees: the message names no cause.
    dialogs_.ExpectMessage(MsgKind::Error, Message("Ghostscript could not convert the file:", eps), MsgResult::Ok);
    Run({eps});
    EXPECT_EQ(kEarlierPdf, ReadFile(dir_ / "fig.pdf"));
    EXPECT_EQ("fig.eps fig.pdf", faults::ListFolder(dir_.Path()));
}

// Safe mode lets Ghostscript use its temporary folder: a hostile figure tried to read, plant and
// delete files there. Its temporary folder is the run's own, so every attempt is refused (each
// refusal paints its square red).
TEST_F(ConvertSafety, AHostileFigureCannotReachTheSystemTemporaryFolder)
{
    TempDir temp;
#ifndef _WIN32
    const testutil::ScopedEnvironment tmpdir("TMPDIR", temp.Path());
#else
    const testutil::ScopedEnvironment tmpdir("TMP", temp.Path());
#endif
    const std::string secret = temp.Write("secret", "a secret");
    const std::string keep = temp.Write("keep", "kept");
    const std::string planted = temp / "planted";
    // Ghostscript takes slashes on every system; in a PostScript string a backslash starts an escape.
    auto ps = [](std::string path) {
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        return path;
    };
    const std::string eps = dir_.Write(
        "hostile.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 30 10\n"
                       "/try { stopped { 1 0 0 } { 0 1 0 } ifelse setrgbcolor } def\n"
                       "{ (" + ps(secret) + ") (r) file closefile } try 0 0 10 10 rectfill\n"
                       "{ (" + ps(planted) + ") (w) file closefile } try 10 0 10 10 rectfill\n"
                       "{ (" + ps(keep) + ") deletefile } try 20 0 10 10 rectfill\nshowpage\n");
    Run({eps});
    const std::string pdf = dir_ / "hostile.pdf";
    ASSERT_EQ("30 x 10", faults::PdfPageSize(pdf));
    EXPECT_FALSE(platform::PathExists(planted));
    EXPECT_EQ("kept", ReadFile(keep));
    // One pixel per point: the middle of each square.
    const std::string ppm = testutil::Shell("pdftoppm -r 72 -singlefile " + testutil::ShellPath(pdf));
    int width = 0, height = 0, maxval = 0, consumed = 0;
    ASSERT_EQ(3, std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &consumed));
    for (int square = 0; square < 3; ++square) {
        const size_t at = static_cast<size_t>(consumed) + 1 + static_cast<size_t>(5 * width + 10 * square + 5) * 3;
        ASSERT_LT(at + 2, ppm.size());
        const auto red = static_cast<unsigned char>(ppm[at]), green = static_cast<unsigned char>(ppm[at + 1]);
        EXPECT_TRUE(red > 200 && green < 60) << "square " << square << " was allowed";
    }
    EXPECT_EQ("hostile.eps hostile.pdf", faults::ListFolder(dir_.Path()));
}

// A figure kept under its PDF's name (fig.eps a link to fig.pdf, or a second name of it) would be
// replaced by its own conversion: it is refused and left as it is.
TEST_F(ConvertSafety, AnEpsThatLeadsToItsOwnPdfIsLeftAlone)
{
    const std::string figure = faults::SimpleEps(0, 0, 40, 30);
    const struct {
        const char* what;
        void (*link)(const fs::path&, const fs::path&);
    } cases[] = {
#ifndef _WIN32
        {"a symbolic link", [](const fs::path& to, const fs::path& at) { fs::create_symlink(to, at); }},
#endif
        {"a second name", [](const fs::path& to, const fs::path& at) { fs::create_hard_link(to, at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string pdf = dir.Write("fig.pdf", figure);
        c.link(testutil::FsPath(pdf), testutil::FsPath(dir / "fig.eps"));
        dialogs_.ExpectMessage(MsgKind::Error, Message("Cannot write the file:", pdf), MsgResult::Ok);
        Run({dir / "fig.eps"});
        EXPECT_EQ(figure, ReadFile(pdf));
        EXPECT_EQ("fig.eps fig.pdf", faults::ListFolder(dir.Path()));
    }
}

// A PDF's name that holds a figure (an EPS saved under it, or a figure of the same run) is never
// replaced: the figure gets no PDF, and the message says why.
TEST_F(ConvertSafety, AFigureUnderThePdfsNameIsKept)
{
    const std::string eps = dir_.Write("fig.eps", faults::SimpleEps(0, 0, 40, 30));
    const std::string other = faults::SimpleEps(0, 0, 10, 10);
    const std::string pdf = dir_.Write("fig.pdf", other);
    dialogs_.ExpectMessage(MsgKind::Error,
                           Message("Cannot write the file:", pdf) + "\r\rIt holds PostScript, not a PDF, and stays as it is.",
                           MsgResult::Ok);
    Run({eps});
    EXPECT_EQ(other, ReadFile(pdf));

    // A figure of the run without a PostScript header, named like the first one's PDF: the
    // first is refused, and the second is its own PDF's file.
    const std::string plain = "% a figure without a header\n%%BoundingBox: 0 0 10 10\n0 0 5 5 rectfill showpage\n";
    testutil::WriteFile(pdf, plain);
    dialogs_
        .ExpectMessage(MsgKind::Error,
                       Message("Cannot write the file:", pdf) + "\r\rIt is a figure of this run, and stays as it is.",
                       MsgResult::Ok)
        .ExpectMessage(MsgKind::Error, Message("Cannot write the file:", pdf), MsgResult::Ok);
    Run({eps, pdf});
    EXPECT_EQ(plain, ReadFile(pdf));
    EXPECT_EQ("fig.eps fig.pdf", faults::ListFolder(dir_.Path()));
}

// What stands under the PDF's name and may not be replaced stays exactly as it was.
TEST_F(ConvertSafety, AnEarlierPdfThatMayNotBeReplacedIsKept)
{
    const std::string victim = dir_.Write("victim", "the user's file");
    // A file that may not be written says why; anything else is no file to write.
    const std::string denied = "\r\r" + platform::AccessDeniedText();
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string why;
    } cases[] = {
#ifndef _WIN32
        {"without write permission", [](const std::string& p) { testutil::WriteFile(p, kEarlierPdf); chmod(p.c_str(), 0444); },
         denied},
        {"marked read-only by a Windows tool",
         [](const std::string& p) {
             testutil::WriteFile(p, kEarlierPdf);
             setxattr(p.c_str(), "user.DOSATTRIB", "0x21", 4, 0);
         },
         denied},
        {"a link", [&](const std::string& p) { fs::create_symlink(victim, p); }, ""},
        {"a named pipe", [](const std::string& p) { mkfifo(p.c_str(), 0644); }, ""},
#else
        {"read-only", [](const std::string& p) {
             testutil::WriteFile(p, kEarlierPdf);
             platform::SetFileAttributes(p, platform::faReadOnly | platform::faArchive);
         },
         denied},
#endif
        {"a folder", [](const std::string& p) { fs::create_directory(testutil::FsPath(p)); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string eps = dir.Write("fig.eps", faults::SimpleEps(0, 0, 40, 30));
        const std::string pdf = dir / "fig.pdf";
        c.make(pdf);
        const platform::EntryKind kind = platform::KindOf(pdf);
        dialogs_.ExpectMessage(MsgKind::Error, Message("Cannot write the file:", pdf) + c.why, MsgResult::Ok);
        Run({eps});
        EXPECT_EQ(static_cast<int>(kind), static_cast<int>(platform::KindOf(pdf)));
        if (kind == platform::EntryKind::RegularFile) {
            EXPECT_EQ(kEarlierPdf, ReadFile(pdf));
        }
        EXPECT_EQ("the user's file", ReadFile(victim));
        EXPECT_EQ("fig.eps fig.pdf", faults::ListFolder(dir.Path()));
    }
}

#ifndef _WIN32
// Through /proc: POSIX's.
// Ghostscript gets none of the program's files, not even one opened without close-on-exec.
TEST_F(ConvertSafety, GhostscriptInheritsNoFileOfTheProgram)
{
    const int held = open(dir_.Write("held", "x").c_str(), O_RDONLY);   // no O_CLOEXEC on purpose
    ASSERT_GE(held, 3);
    const std::string seen = dir_ / "seen";
    UseScript("#!/bin/sh\n[ -e /proc/$$/fd/" + std::to_string(held) + " ] && echo inherited > '" + seen +
               "' || echo closed > '" + seen + "'\nexec /usr/bin/gs \"$@\"\n");
    const std::string eps = dir_.Write("fig.eps", faults::SimpleEps(0, 0, 40, 30));
    Run({eps});
    close(held);
    EXPECT_EQ("closed\n", ReadFile(seen));
    EXPECT_EQ("40 x 30", faults::PdfPageSize(dir_ / "fig.pdf"));
}
#endif

}  // namespace
