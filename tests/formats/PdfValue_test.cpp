// SPDX-License-Identifier: GPL-3.0-or-later
// The PDF value reader, one row per form of value: what it reads, where it stops, and what it
// refuses.
#include "formats/PdfValue.h"
#include "tests/support/GermanNumbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <ostream>
#include <string>

namespace {

// A number as printf's %g writes it in the C locale, whatever the locale is.
std::string Number(double value)
{
    // Six significant digits stay far below 32 characters ("-1.23457e+308" has 13). to_chars
    // writes no terminator, so its end pointer bounds the string.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr);
}

// A value written back in a compact form of its own, so that a row states the whole reading.
std::string Shown(const PdfValue& v)
{
    switch (v.kind) {
    case PdfValue::Kind::Null: return "null";
    case PdfValue::Kind::Boolean: return v.text;
    case PdfValue::Kind::Number: return Number(v.number);
    case PdfValue::Kind::Name: return "/" + v.text;
    // The content is left out, so the string rows check only that a string was recognised and
    // where it ended.
    case PdfValue::Kind::String: return "(string)";
    case PdfValue::Kind::Keyword: return "keyword " + v.text;
    // Only the object number is shown: "3 0 R" becomes "3 R", and a wrong generation would not be
    // noticed here.
    case PdfValue::Kind::Reference: return Number(v.number) + " R";
    case PdfValue::Kind::Array: {
        // The opening bracket counts as one character, so a size above 1 means an item is already
        // there and a blank is due.
        std::string out = "[";
        for (const PdfValue& item : v.items)
            out += (out.size() > 1 ? " " : "") + Shown(item);
        return out + "]";
    }
    case PdfValue::Kind::Dictionary: {
        std::string out = "<<";
        // Keys and items run in parallel: the value of keys[i] is items[i].
        for (size_t i = 0; i < v.keys.size(); ++i)
            out += (i > 0 ? " /" : "/") + v.keys[i] + " " + Shown(v.items[i]);
        return out + ">>";
    }
    }
    return "?";
}

struct ValueCase {
    const char* what;
    std::string text;
    bool read;
    std::string shown;   // what was read; empty when nothing was
    // Compared only for rows that read a value; the 0 in the failing rows states nothing about the
    // position left behind.
    size_t end;          // where the reading stopped
};

void PrintTo(const ValueCase& c, std::ostream* out)
{
    *out << c.what;
}

// The end excludes whatever follows the value: in the comment row, 2 blanks, 6 characters of
// comment, the line break, a tab and a blank make 12, and "42" ends at 14 with the last blank
// unread. "3 0 obj" ends at 1, so the look ahead for a reference must be given back. Brackets may
// nest 33 deep, and 34 are refused.
const ValueCase kValues[] = {
    {"a name", "/Page", true, "/Page", 5},
    {"a name ends at a delimiter", "/Type/Page", true, "/Type", 5},
    {"comments and blanks before a value", "  % note\r\n\t 42 ", true, "42", 14},
    {"a real number", "-3.5", true, "-3.5", 4},
    {"a real number with a plus sign", "+80.4]", true, "80.4", 5},
    {"a real number without its whole part", "-.25", true, "-0.25", 4},
    {"a real number without its fraction", "7.", true, "7", 2},
    {"a number beyond a double's range", std::string(400, '9'), true, "nan", 400},
    {"a sign alone is a keyword", "+", true, "keyword +", 1},
    {"a reference", "3 0 R", true, "3 R", 5},
    {"a number before an object header", "3 0 obj", true, "3", 1},
    {"an object number too long for a table", "12345678901 0 R", true, "1.23457e+10", 11},
    {"the booleans and null", "true", true, "true", 4},
    {"null", "null", true, "null", 4},
    {"a keyword", "endobj", true, "keyword endobj", 6},
    {"a literal string with nesting and an escape", "(a (b) \\) c)x", true, "(string)", 12},
    {"a hexadecimal string", "<48 65>/N", true, "(string)", 7},
    {"an array", "[1 /A [2 0 R]]", true, "[1 /A [2 R]]", 14},
    {"a dictionary", "<< /Type /Page /MediaBox [0 0 612 792] /Parent 2 0 R >>", true,
     "<</Type /Page /MediaBox [0 0 612 792] /Parent 2 R>>", 55},
    {"nesting as deep as allowed", std::string(33, '[') + std::string(33, ']'), true,
     std::string(33, '[') + std::string(33, ']'), 66},
    {"nothing", "", false, "", 0},
    {"blanks only", "  % just a comment", false, "", 0},
    {"an array without its end", "[1 2", false, "", 0},
    {"a key without a value", "<< /A >>", false, "", 0},
    {"a key that is not a name", "<< 1 2 >>", false, "", 0},
    {"a string without its end", "(open (still", false, "", 0},
    {"a hexadecimal string without its end", "<4142", false, "", 0},
    {"a closing delimiter", ")", false, "", 0},
    {"nesting deeper than allowed", std::string(34, '[') + std::string(34, ']'), false, "", 0},
};

class ValueTable : public ::testing::TestWithParam<ValueCase> {};

// Read alike in the C locale and in one whose numbers have a decimal comma, which the program
// takes on from a German user.
TEST_P(ValueTable, ReadsTheValueAndStopsBehindIt)
{
    const ValueCase& c = GetParam();
    // The argument is only a label for failure messages; the lambda sets no locale. A failed
    // ASSERT leaves the lambda alone, so the test still goes on to the next reading.
    auto read = [&c](const char* locale) {
        SCOPED_TRACE(locale);
        size_t pos = 0;
        PdfValue value;
        ASSERT_EQ(c.read, ParsePdfValue(c.text, pos, value)) << c.what;
        if (c.read) {
            // Comparing text rather than numbers lets the out-of-range row expect "nan", which as
            // a double would not equal itself.
            EXPECT_EQ(c.shown, Shown(value)) << c.what;
            EXPECT_EQ(c.end, pos) << c.what;
        }
    };
    read("C");
    // Created only after the first reading, which must run under the C locale, and kept in scope
    // for the second.
    const testutil::GermanNumbers german;
    // Skipping comes after the C reading, so a machine without the locale still checks every row
    // once.
    if (!german.Active())
        GTEST_SKIP() << "this machine has no German locale";
    read("de_DE");
}

INSTANTIATE_TEST_SUITE_P(Values, ValueTable, ::testing::ValuesIn(kValues),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(PdfValue, FindLooksUpADictionarysKeysOnly)
{
    size_t pos = 0;
    PdfValue dictionary;
    ASSERT_TRUE(ParsePdfValue("<< /Type /Pages /Count 2 >>", pos, dictionary));
    // Asserted because the lines below dereference what Find returns.
    ASSERT_NE(nullptr, dictionary.Find("Type"));
    EXPECT_TRUE(dictionary.Find("Type")->IsName("Pages"));
    // "Page" is the beginning of "Pages", so this fails if names are compared by prefix.
    EXPECT_FALSE(dictionary.Find("Type")->IsName("Page"));
    EXPECT_EQ(2, dictionary.Find("Count")->number);
    EXPECT_EQ(nullptr, dictionary.Find("Kids"));
    // The first parse moved pos behind the dictionary; the new text has to be read from its start.
    pos = 0;
    PdfValue array;
    // The items look like a key and its value, yet Find must not pair them up in an array.
    ASSERT_TRUE(ParsePdfValue("[/Type /Pages]", pos, array));
    EXPECT_EQ(nullptr, array.Find("Type")) << "an array has no keys";
}

}  // namespace
