// SPDX-License-Identifier: GPL-3.0-or-later
// A PDF's objects through its cross-reference table, on small files written here: one row per
// way a file is laid out, and what each reference resolves to.
#include "formats/PdfObjects.h"
#include "platform/OpenFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A PDF of these object bodies (object 1 first), its table at the end, with the trailer given;
// each entry of the table can be replaced to break it.
struct PdfBytes {
    std::vector<std::string> bodies;
    // /Size counts object 0 as well, so 4 fits three bodies; another number of bodies needs its
    // own trailer.
    std::string trailer = "<< /Size 4 /Root 1 0 R >>";
    std::vector<std::string> entryOverrides;   // by object number - 1; empty keeps the real one

    std::string Text() const
    {
        // These nine bytes put object 1 at offset 9, which the rows with a hand-written 9 rely on.
        std::string text = "%PDF-1.4\n";
        std::vector<size_t> offsets;
        for (size_t i = 0; i < bodies.size(); ++i) {
            // Taken before the object is appended, so the offset is that of its "1 0 obj" header,
            // where a table entry has to point.
            offsets.push_back(text.size());
            text += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
        }
        const size_t table = text.size();
        // Object 0 heads the free list and has no body, hence one entry more than bodies: "0 4"
        // for three.
        text += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f\r\n";
        for (size_t i = 0; i < offsets.size(); ++i) {
            // An entry is 20 bytes with its two-byte line end; an override needs the same length
            // to leave the later entries in place.
            char entry[32];
            std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offsets[i]);
            // The overrides may be fewer than the bodies: {"", "x"} replaces object 2's entry
            // alone.
            text += i < entryOverrides.size() && !entryOverrides[i].empty() ? entryOverrides[i] : entry;
        }
        return text + "trailer\n" + trailer + "\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    }
};

// The order fixes the object numbers that the references inside use. It must stay defined above
// kGood, which is built from it during static initialisation.
const std::vector<std::string> kBodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 30] >>"};

std::string Swapped(std::string text, const std::string& from, const std::string& to)
{
    // Replaces the first occurrence only, and there must be one: otherwise find gives npos and
    // replace throws std::out_of_range. For "xref\n0" the first is the table's own keyword, since
    // startxref comes behind it.
    text.replace(text.find(from), from.size(), to);
    return text;
}

struct OpenCase {
    const char* what;
    std::string bytes;
    bool opens;
};

void PrintTo(const OpenCase& c, std::ostream* out)
{
    *out << c.what;
}

class OpenTable : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenTable, OpensOnlyATableItCanRead)
{
    const OpenCase& c = GetParam();
    testutil::TempDir dir;
    platform::File pdf = platform::OpenRegularFile(dir.Write("case.pdf", c.bytes));
    // A file that failed to open could otherwise pass for a refused table in the rows that expect
    // false.
    ASSERT_TRUE(pdf.IsOpen());
    PdfObjects objects(pdf);
    EXPECT_EQ(c.opens, objects.Open()) << c.what;
    if (c.opens) {
        ASSERT_NE(nullptr, objects.Trailer().Find("Root")) << c.what;
        EXPECT_EQ(PdfValue::Kind::Reference, objects.Trailer().Find("Root")->kind) << c.what;
    }
}

// The three objects, with these entries of the table replaced.
PdfBytes ThreeObjects(std::vector<std::string> entryOverrides = {})
{
    PdfBytes bytes;
    bytes.bodies = kBodies;
    bytes.entryOverrides = std::move(entryOverrides);
    return bytes;
}

const std::string kGood = ThreeObjects().Text();

// Swaps at or behind the table's start leave the offsets before it valid, so each row breaks just
// what it names. The stream row's startxref 9 lands on "1 0 obj", right behind the header line.
const OpenCase kOpenCases[] = {
    {"a plain table", kGood, true},
    {"two subsections", Swapped(kGood, "xref\n0 4\n", "xref\n0 0\n0 4\n"), true},
    {"an empty file", "", false},
    {"no startxref", Swapped(kGood, "startxref", "startxrex"), false},
    {"startxref pointing at no table", Swapped(kGood, "xref\n0", "xrxf\n0"), false},
    {"a table that is a stream", "%PDF-1.5\n1 0 obj\n<< /Type /XRef >>\nendobj\nstartxref\n9\n%%EOF\n", false},
    {"a file cut inside its table", kGood.substr(0, kGood.find("trailer")), false},
    {"a trailer that is no dictionary", Swapped(kGood, "<< /Size 4 /Root 1 0 R >>", "[/Size 4]"), false},
};

// GoogleTest allows no blanks in these names, so the index stands in and the row's own words
// appear in the messages.
INSTANTIATE_TEST_SUITE_P(Files, OpenTable, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

struct ResolveCase {
    const char* what;
    std::vector<std::string> entryOverrides;
    std::string reference;   // what is resolved
    bool resolves;
    const char* type;        // the /Type of what it resolves to
};

void PrintTo(const ResolveCase& c, std::ostream* out)
{
    *out << c.what;
}

// Overrides count from object 1: {"", "", "0000000009 ..."} sends object 3 to offset 9, where the
// header reads "1 0 obj", so the number there does not match the one asked for.
const ResolveCase kResolveCases[] = {
    {"the catalog", {}, "1 0 R", true, "Catalog"},
    {"the last object", {}, "3 0 R", true, "Page"},
    {"a value that is no reference", {}, "<< /Type /Direct >>", true, "Direct"},
    {"an object the table does not hold", {}, "4 0 R", false, ""},
    {"object 0, the free list's head", {}, "0 0 R", false, ""},
    {"an entry marked free", {"", "0000000009 00000 f\r\n"}, "2 0 R", false, ""},
    {"an entry pointing at another object", {"", "", "0000000009 00000 n\r\n"}, "3 0 R", false, ""},
    {"an entry pointing beyond the file", {"9999999999 00000 n\r\n"}, "1 0 R", false, ""},
};

class ResolveTable : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTable, ResolvesThroughTheTable)
{
    const ResolveCase& c = GetParam();
    const PdfBytes bytes = ThreeObjects(c.entryOverrides);
    testutil::TempDir dir;
    platform::File pdf = platform::OpenRegularFile(dir.Write("case.pdf", bytes.Text()));
    PdfObjects objects(pdf);
    // Open has to succeed with a broken entry too; the refusal is expected from Resolve, when that
    // entry is used.
    ASSERT_TRUE(objects.Open());
    size_t pos = 0;
    PdfValue reference, out;
    ASSERT_TRUE(ParsePdfValue(c.reference, pos, reference));
    ASSERT_EQ(c.resolves, objects.Resolve(reference, out)) << c.what;
    if (c.resolves) {
        EXPECT_TRUE(out.Find("Type") && out.Find("Type")->IsName(c.type)) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(References, ResolveTable, ::testing::ValuesIn(kResolveCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
