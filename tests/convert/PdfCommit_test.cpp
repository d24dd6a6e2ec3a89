// The check that tells a complete PDF from a cut one, and the commit that puts the program's
// own copy of it beside the EPS in one step.
#include "convert/PdfCheck.h"
#include "convert/PdfCommit.h"
#include "platform/Platform.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <set>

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

class PdfCommit : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { pdfcommit::UseUnnamedFiles = GetParam(); }
    void TearDown() override
    {
        pdfcommit::UseUnnamedFiles = true;
        pdfcommit::BeforeRename = {};
    }
    // Commits the bytes as the PDF of an EPS that is not in the way.
    bool Commit(const std::string& bytes, const std::string& pdfPath, uint32_t attributes = platform::faArchive)
    {
        const std::string source = work_.Write("out.pdf", bytes);
        platform::File file = platform::OpenRegularFile(source);
        return pdfcommit::Commit(file, pdfPath, attributes, platform::IdentityOf(work_ / "nothing"));
    }

    TempDir dir_, work_;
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
    pdfcommit::BeforeRename = [&](const std::string& working) {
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

INSTANTIATE_TEST_SUITE_P(WorkingFiles, PdfCommit, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

}  // namespace
