// SPDX-License-Identifier: GPL-3.0-or-later
// The check that tells a complete PDF from a cut one, and the commit that puts the program's
// own copy of it beside the EPS in one step.
#include "formats/PdfCheck.h"
#include "convert/PdfCommit.h"
#include "platform/Attributes.h"
#include "platform/OpenFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

using testutil::ReadFile;
using testutil::TempDir;

namespace {

// A real one-page PDF from Ghostscript.
std::string GhostscriptPdf(const TempDir& dir)
{
    const std::string path = dir / "gs.pdf";
    testutil::Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=" + testutil::ShellPath(path) +
                    " -c showpage 2>/dev/null");
    return ReadFile(path);
}

bool Complete(const TempDir& dir, const std::string& bytes)
{
    const std::string path = dir.Write("check.pdf", bytes);
    platform::File file = platform::OpenRegularFile(path);
    return pdfcheck::IsComplete(file);
}

TEST(PdfCheck, OnlyAWholeFileCounts)
{
    TempDir dir;
    const std::string pdf = GhostscriptPdf(dir);
    ASSERT_EQ("%PDF-", pdf.substr(0, 5));
    const std::string trailer = "trailer\n<< /Size 1 >>\nstartxref\n116\n%%EOF";
    const struct {
        const char* what;
        std::string bytes;
        bool complete;
    } cases[] = {
        {"Ghostscript's PDF", pdf, true},
        {"cut before its end", pdf.substr(0, pdf.size() - 8), false},
        {"cut in half", pdf.substr(0, pdf.size() / 2), false},
        {"line breaks and blanks after the mark", "%PDF-1.4\n" + trailer + "\r\n \n", true},
        {"no offset", "%PDF-1.4\ntrailer\nstartxref\n%%EOF\n", false},
        {"something between offset and mark", "%PDF-1.4\nstartxref\n116\nxx\n%%EOF\n", false},
        {"no pointer", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n", false},
        {"not a PDF", "%!PS-Adobe-3.0\n" + trailer + "\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.complete, Complete(dir, c.bytes)) << c.what;
}

// A PDF of the given objects (1, 2, ... in order) with a cross-reference table that finds them.
std::string PdfOf(const std::vector<std::string>& objects, const std::string& trailer = "<< /Root 1 0 R >>")
{
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    return pdf + "trailer\n" + trailer + "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

// Ghostscript's PDF of a figure drawn by body on a page of the given size.
std::string PdfDrawn(const TempDir& dir, const std::string& size, const std::string& body)
{
    const std::string path = dir / "drawn.pdf";
    testutil::Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -dCompressPages=false -sOutputFile=" +
                    testutil::ShellPath(path) + " -c '<< /PageSize [" + size + "] >> setpagedevice " + body +
                    "' 2>/dev/null");
    return ReadFile(path);
}

bool OnePageOfBox(const TempDir& dir, const std::string& bytes, double width, double height)
{
    const std::string path = dir.Write("check.pdf", bytes);
    platform::File file = platform::OpenRegularFile(path);
    return pdfcheck::IsSinglePageOfBox(file, width, height);
}

// Only the page tree counts: one page, whose MediaBox, its own or its tree's, is the box.
TEST(PdfCheck, OnePageOfExactlyTheBoxCounts)
{
    TempDir dir;
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string onePage = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    const std::string fakeText = "(/Type /Page /MediaBox [0 0 120 60]) show";
    const struct {
        const char* what;
        std::string bytes;
        bool counts;
    } cases[] = {
        {"Ghostscript's page of the box", PdfDrawn(dir, "120 60", "0 0 10 10 rectfill showpage"), true},
        {"Ghostscript's page turned", PdfDrawn(dir, "60 120", "showpage"), false},
        {"a point wider", PdfDrawn(dir, "121 60", "showpage"), false},
        {"two pages", PdfDrawn(dir, "120 60", "showpage showpage"), false},
        {"a larger page that shows a page dictionary's words",
         PdfDrawn(dir, "595 842", "/Helvetica findfont 5 scalefont setfont 0 0 moveto " + fakeText + " showpage"),
         false},
        {"the box inherited from the tree",
         PdfOf({catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 120 60] >>",
                "<< /Type /Page /Parent 2 0 R >>"}), true},
        {"the box as a reference", PdfOf({catalog, onePage, "<< /Type /Page /MediaBox 4 0 R >>", "[0 0 120.0 60]"}),
         true},
        {"a tree within the tree",
         PdfOf({catalog, onePage, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", "<< /Type /Page /MediaBox [0 0 120 60] >>"}),
         false},
        {"a box off the origin", PdfOf({catalog, onePage, "<< /Type /Page /MediaBox [1 0 121 60] >>"}), false},
        {"a page dictionary only inside a string",
         PdfOf({catalog, "<< /Type /Pages /Kids [] /Count 0 /Note (/Kids [3 0 R] /Count 1) >>",
                "<< /Type /Page /MediaBox [0 0 120 60] >>"}), false},
        {"a count that says one, with two kids",
         PdfOf({catalog, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 1 >>", "<< /Type /Page /MediaBox [0 0 120 60] >>"}),
         false},
        {"no catalog", PdfOf({onePage, onePage, "<< /Type /Page /MediaBox [0 0 120 60] >>"}), false},
        {"a reference to nothing", PdfOf({catalog, "<< /Type /Pages /Kids [9 0 R] /Count 1 >>"}), false},
        {"cut before its table", PdfDrawn(dir, "120 60", "showpage").substr(0, 300), false},
        {"a table that points beside the objects",
         "%PDF-1.4\n%shifted\n" + PdfOf({catalog, onePage, "<< /Type /Page /MediaBox [0 0 120 60] >>"}).substr(9),
         false},
        {"empty", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.counts, OnePageOfBox(dir, c.bytes, 120, 60)) << c.what;
}

// A fractional box (a HiRes one) holds its page as Ghostscript writes it, to two decimals; a
// box of whole points is held to exactly its numbers.
TEST(PdfCheck, AFractionalBoxHoldsThePageToTwoDecimals)
{
    TempDir dir;
    const std::string pdf = PdfDrawn(dir, "575.5 431.757", "showpage");
    EXPECT_TRUE(OnePageOfBox(dir, pdf, 575.5, 431.757));
    EXPECT_FALSE(OnePageOfBox(dir, pdf, 575.5, 431.74));
    EXPECT_FALSE(OnePageOfBox(dir, pdf, 576, 432));
    const std::string whole = PdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /MediaBox [0 0 120.004 60] >>"});
    EXPECT_FALSE(OnePageOfBox(dir, whole, 120, 60));
    EXPECT_TRUE(OnePageOfBox(dir, whole, 120.003, 60));
}

class PdfCommit : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { hooks_.unnamedFiles = GetParam(); }
    // Commits the bytes as the PDF of an EPS that is not in the way.
    bool Commit(const std::string& bytes, const std::string& pdfPath, uint32_t attributes = platform::faArchive)
    {
        const std::string source = work_.Write("out.pdf", bytes);
        platform::File file = platform::OpenRegularFile(source);
        return pdfcommit::Commit(file, pdfPath, attributes, platform::IdentityOf(work_ / "nothing"), nullptr, hooks_);
    }

    TempDir dir_, work_;
    pdfcommit::CommitHooks hooks_;
};

// A new PDF, and one that replaces an earlier one, with the attributes asked for; nothing else
// is left in the folder, whichever kind of working file the file system allows.
TEST_P(PdfCommit, PutsThePdfInPlaceWithItsAttributes)
{
    EXPECT_TRUE(Commit("first", dir_ / "fig.pdf"));
    EXPECT_EQ("first", ReadFile(dir_ / "fig.pdf"));
    EXPECT_TRUE(Commit("second", dir_ / "fig.pdf", platform::faReadOnly | platform::faArchive));
    EXPECT_EQ("second", ReadFile(dir_ / "fig.pdf"));
#ifndef _WIN32
    struct stat st;
    ASSERT_EQ(0, stat((dir_ / "fig.pdf").c_str(), &st));
    EXPECT_EQ(0u, st.st_mode & 0222u) << "read-only as asked";
#endif
    EXPECT_TRUE(platform::IsWriteProtected(dir_ / "fig.pdf")) << "read-only as asked";
    EXPECT_FALSE(Commit("third", dir_ / "fig.pdf")) << "a read-only PDF is not replaced";
    EXPECT_EQ("second", ReadFile(dir_ / "fig.pdf"));
    EXPECT_TRUE(Commit("hidden", dir_ / "plot.pdf", platform::faHidden | platform::faArchive));
    EXPECT_EQ(platform::faHidden | platform::faArchive, platform::GetFileAttributes(dir_ / "plot.pdf"));
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ((std::set<std::string>{"fig.pdf", "plot.pdf"}), names);
}

// Someone who can write the folder puts another file, or a link, under the working name just
// before the rename: it is not moved onto the PDF, nothing is written through it, it is not
// deleted, and the earlier PDF stays.
TEST_P(PdfCommit, AWorkingNameSwappedForALinkIsNeverMoved)
{
    const std::string victim = work_.Write("victim", "the user's file");
    dir_.Write("fig.pdf", "earlier");
    std::string swapped;
    hooks_.beforeRename = [&](const std::string& working) {
        swapped = working;
#ifndef _WIN32
        std::filesystem::remove(working);
        std::filesystem::create_symlink(victim, working);
#else
        // An open file is renamed away (it is shared for that), and another takes its name; a
        // link would need rights users rarely have here.
        std::filesystem::rename(testutil::FsPath(working), testutil::FsPath(working + ".moved"));
        testutil::WriteFile(working, "planted");
#endif
    };
    EXPECT_FALSE(Commit("new", dir_ / "fig.pdf"));
    EXPECT_EQ("earlier", ReadFile(dir_ / "fig.pdf"));
    EXPECT_EQ("the user's file", ReadFile(victim));
    EXPECT_EQ(testutil::PathIn(dir_.Path(), ".fig.pdf.vellora-"), swapped.substr(0, dir_.Path().size() + 18));
#ifndef _WIN32
    EXPECT_EQ(platform::EntryKind::Link, platform::KindOf(swapped)) << "what is not this run's is not deleted";
#else
    EXPECT_EQ("planted", ReadFile(swapped)) << "what is not this run's is not deleted";
#endif
}

// A file that holds PostScript, whatever its name, is a figure a PDF must never replace, and so
// is any figure of the run: the commit leaves it as it was and says why. Anything else under the
// PDF's name is an earlier PDF.
TEST_P(PdfCommit, NeverReplacesPostScriptOrAFigureOfTheRun)
{
    const std::string macBinary = ReadFile(std::string(VELLORA_TEST_DATA) + "/convert/macbinary.eps");
    const std::string psWhy = "It holds PostScript, not a PDF, and stays as it is.";
    const std::string runWhy = "It is a figure of this run, and stays as it is.";
    const struct {
        const char* what;
        std::string bytes;
        bool ofTheRun;
        std::string why;   // empty: replaced
    } cases[] = {
        {"an EPS", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n", false, psWhy},
        {"a PostScript program", "%!\nshowpage\n", false, psWhy},
        {"a DOS EPS", std::string("\xC5\xD0\xD3\xC6\x1E\0\0\0\x04\0\0\0", 12) + "%!PS", false, psWhy},
        {"a MacBinary EPS", macBinary, false, psWhy},
        {"a figure of the run without a PostScript header", "% a plain program\nshowpage\n", true, runWhy},
        {"an earlier PDF", "%PDF-1.4\n", false, ""},
        {"an earlier file of some other kind", "an earlier PDF", false, ""},
        {"a percent sign alone", "%", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir_.Write("other.eps", c.bytes);
        pdfcommit::RunInputs inputs;
        inputs.Add(platform::IdentityOf(work_.Write("fig.eps", "%!PS")));
        if (c.ofTheRun)
            inputs.Add(platform::IdentityOf(target));
        platform::File file = platform::OpenRegularFile(work_.Write("out.pdf", "%PDF-new"));
        std::string why;
        const pdfcommit::Kept kept(platform::IdentityOf(work_ / "fig.eps"), &inputs);
        EXPECT_EQ(c.why.empty(), pdfcommit::MayReplace(target, kept));
        EXPECT_EQ(c.why.empty(), pdfcommit::Commit(file, target, platform::faArchive, kept, &why));
        EXPECT_EQ(c.why, why);
        EXPECT_EQ(c.why.empty() ? "%PDF-new" : c.bytes, ReadFile(target));
        EXPECT_EQ("other.eps\n", testutil::ListNames(dir_.Path())) << "nothing is left beside it";
    }
}

INSTANTIATE_TEST_SUITE_P(WorkingFiles, PdfCommit, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

}  // namespace

namespace {

// A PDF copied ahead of its turn shows nowhere until it is put in place; one never put in place
// leaves nothing behind; and it is put in place only where MayReplace allows.
TEST(PreparedPdf, InvisibleUntilPlacedAndGoneIfNot)
{
    TempDir dir;
    const std::string bytes = "%PDF-1.4\ntrailer\n<< >>\nstartxref\n9\n%%EOF\n";
    const std::string source = dir.Write("work/out.pdf", bytes);
    const std::string folder = dir.MakeDir("figures");
    const std::string eps = dir.Write("figures/fig.eps", "%!PS");
    {
        platform::File pdf = platform::OpenRegularFile(source);
        pdfcommit::PreparedPdf dropped;
        if (!dropped.Prepare(pdf, folder + "/dropped.pdf", platform::faArchive, true))
            GTEST_SKIP() << "this file system has no files without a name";
        EXPECT_EQ("fig.eps\n", testutil::ListNames(folder)) << "nothing beside the EPS while it waits";
    }
    EXPECT_EQ("fig.eps\n", testutil::ListNames(folder)) << "one never put in place leaves nothing";

    platform::File pdf = platform::OpenRegularFile(source);
    pdfcommit::PreparedPdf prepared;
    ASSERT_TRUE(prepared.Prepare(pdf, folder + "/fig.pdf", platform::faArchive, true));
    EXPECT_EQ("fig.eps\n", testutil::ListNames(folder));
    EXPECT_TRUE(prepared.Place(folder + "/fig.pdf", platform::IdentityOf(eps)));
    EXPECT_EQ(bytes, ReadFile(folder + "/fig.pdf"));
    EXPECT_FALSE(prepared.IsReady());

    pdfcommit::PreparedPdf ontoItsEps;
    ASSERT_TRUE(ontoItsEps.Prepare(pdf, eps, platform::faArchive, true));
    EXPECT_FALSE(ontoItsEps.Place(eps, platform::IdentityOf(eps))) << "the EPS itself is never replaced";
    EXPECT_EQ("%!PS", ReadFile(eps));
    EXPECT_EQ("fig.eps\nfig.pdf\n", testutil::ListNames(folder));
}

}  // namespace
