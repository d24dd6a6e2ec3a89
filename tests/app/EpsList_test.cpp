// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's list of EPS files without the window: adding and duplicates, removing the
// ticked entries, and ticking those whose PDF exists.
#include "app/EpsList.h"
#include "convert/RunRecord.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Paths(const EpsList& list)
{
    std::vector<std::string> paths;
    for (int i = 0; i < list.Count(); ++i)
        paths.push_back(list.Path(i));
    return paths;
}

// Paths are one entry each exactly as the file system names them: letter case counts where the
// system's names are case-sensitive (not on Windows), and raw bytes that are not UTF-8 are kept
// as they are, shown with a stand-in character.
TEST(EpsList, AddKeepsEachPathOnceExactly)
{
    const struct {
        std::vector<std::string> added;
        std::vector<std::string> listed;
    } cases[] = {
        {{"/d/b.eps", "/d/a.eps", "/d/b.eps"}, {"/d/b.eps", "/d/a.eps"}},
#ifndef _WIN32
        {{"/d/a.eps", "/d/A.eps", "/d/a.EPS"}, {"/d/a.eps", "/d/A.eps", "/d/a.EPS"}},
#else
        {{"/d/a.eps", "/d/A.eps", "/d/a.EPS"}, {"/d/a.eps"}},
        {{"C:\\d\\a.eps", "c:/D/A.eps", "C:\\d\\b.eps"}, {"C:\\d\\a.eps", "C:\\d\\b.eps"}},
        {{"C:\\D\\\xc3\x89T\xc3\x89.eps", "C:\\d\\\xc3\xa9t\xc3\xa9.eps"}, {"C:\\D\\\xc3\x89T\xc3\x89.eps"}},
#endif
        {{"/d/caf\xe9.eps", "/d/caf\xe9.eps", "/d/caf\xc3\xa9.eps"}, {"/d/caf\xe9.eps", "/d/caf\xc3\xa9.eps"}},
    };
    for (const auto& c : cases) {
        EpsList list;
        for (const std::string& p : c.added)
            list.Add(p);
        EXPECT_EQ(c.listed, Paths(list));
        for (const std::string& p : c.listed)
            EXPECT_TRUE(list.Contains(p)) << p;
    }
    EpsList list;
    list.Add("/d/caf\xe9.eps");
    EXPECT_EQ(QString::fromUtf8("/d/caf\xef\xbf\xbd.eps"), list.Text(0));
    list.Clear();
    EXPECT_FALSE(list.Contains("/d/caf\xe9.eps")) << "the index goes with the list";
    EXPECT_TRUE(list.Add("/d/caf\xe9.eps"));
}

// The removal as the command is described: FileCount rounds over a selection that either removes
// the ticked entry under it or moves on. Entries beyond the count are left alone.
std::vector<int> StepwiseRemoval(std::vector<std::pair<int, bool>> list, int rounds)
{
    int p = list.empty() ? -1 : 0;
    for (int r = 0; r < rounds; ++r) {
        if (p >= 0 && p < static_cast<int>(list.size()) && list[static_cast<size_t>(p)].second) {
            list.erase(list.begin() + p);
            if (p >= static_cast<int>(list.size()))
                p = static_cast<int>(list.size()) - 1;
        } else {
            ++p;
        }
    }
    std::vector<int> ids;
    for (const auto& e : list)
        ids.push_back(e.first);
    return ids;
}

TEST(EpsList, RemovingTheTickedGivesWhatTheStepwiseRemovalGives)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        EpsList list;
        const int counted = static_cast<int>(random() % 12);
        const int later = static_cast<int>(random() % 4);   // added after the count was taken
        std::vector<std::pair<int, bool>> reference;
        for (int i = 0; i < counted + later; ++i) {
            list.Add("/data/" + std::to_string(i) + ".eps");
            const bool ticked = random() % 2 == 0;
            list.SetChecked(i, ticked);
            reference.emplace_back(i, ticked);
        }
        list.RemoveCheckedAmongFirst(counted);
        std::vector<int> ids;
        for (const std::string& p : Paths(list))
            ids.push_back(std::stoi(p.substr(6)));
        EXPECT_EQ(ids, StepwiseRemoval(reference, counted)) << "round " << round;
    }
}

// Exactly the entries with a PDF beside them are ticked, whatever they were before.
TEST(EpsList, TickConvertedMarksTheEntriesWithAPdf)
{
    testutil::TempDir dir;
    const struct {
        const char* eps;
        const char* beside;   // what stands under the PDF's name, if anything
        bool ticked;
    } cases[] = {
        {"a.eps", "a.pdf", true},
        {"b.eps", nullptr, false},
        {"c.EPS", "c.pdf", true},
        {"d", "d.pdf", true},          // a name without an extension gets ".pdf" appended
        {"e.eps", "e.pdf/", false},    // a folder is not a PDF
#ifndef _WIN32
        {"f.eps", "F.pdf", false},     // another name on a case-sensitive system
#else
        {"f.eps", "F.pdf", true},      // the same name here
#endif
    };
    EpsList list;
    for (const auto& c : cases) {
        list.Add(dir.Write(c.eps, "x"));
        if (c.beside && std::string(c.beside).back() == '/')
            dir.MakeDir(c.beside);
        else if (c.beside)
            dir.Write(c.beside, "");
        list.SetChecked(list.Count() - 1, !c.ticked);   // a mark set before is rewritten
    }
    list.Add(dir.Write("late.eps", "x"));
    dir.Write("late.pdf", "");
    list.TickDoneAmongFirst(static_cast<int>(std::size(cases)), RunRecord());
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        EXPECT_EQ(cases[i].ticked, list.Checked(i)) << cases[i].eps;
    EXPECT_FALSE(list.Checked(list.Count() - 1)) << "an entry beyond the count is not looked at";
}

// After a run, an entry is done when the run wrote its PDF, or when it never began it and its PDF
// is there; one it began and did not convert is not, whatever PDF lies beside it.
TEST(EpsList, TickDoneAmongFirstTakesWhatTheRunDid)
{
    testutil::TempDir dir;
    const struct {
        const char* eps;
        bool pdfThere, started, converted, done;
    } cases[] = {
        {"converted.eps", true, true, true, true},
        {"failed-over-older.eps", true, true, false, false},
        {"failed.eps", false, true, false, false},
        {"not-reached-with-pdf.eps", true, false, false, true},
        {"not-reached.eps", false, false, false, false},
    };
    EpsList list;
    RunRecord run;
    for (const auto& c : cases) {
        const std::string eps = dir.Write(c.eps, "x");
        list.Add(eps);
        if (c.pdfThere)
            dir.Write(platform::ExtractFileName(platform::ChangeFileExt(eps, ".pdf")), "");
        if (c.started)
            run.NoteStarted(eps);
        if (c.converted)
            run.NoteConverted(eps);
    }
    list.TickDoneAmongFirst(list.Count(), run);
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(cases[i].done, list.Checked(i)) << cases[i].eps;
    run.Clear();
    list.TickDoneAmongFirst(list.Count(), run);
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(cases[i].pdfThere, list.Checked(i)) << "a cleared record began nothing: " << cases[i].eps;
}

// A figure given by its short (8.3) name and by its long one is one entry, under its long name,
// so that its PDF takes the long name too.
TEST(EpsList, AShortNameAndItsLongNameAreOneEntryUnderTheLongName)
{
    testutil::TempDir dir;
    const std::string figure = dir.Write("Figure with a long name.eps", "x");
    const std::string shortName = platform::ShortPathName(figure);
    ASSERT_FALSE(shortName.empty());
    EpsList list;
    EXPECT_TRUE(list.Add(shortName));
    EXPECT_FALSE(list.Add(figure));
    EXPECT_TRUE(list.Contains(shortName));
    ASSERT_EQ(1, list.Count());
    EXPECT_EQ(figure, list.Path(0));
    EXPECT_EQ(dir / "Figure with a long name.pdf", platform::ChangeFileExt(list.Path(0), ".pdf"));
}

}  // namespace
