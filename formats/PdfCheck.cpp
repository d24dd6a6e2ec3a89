// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/PdfCheck.h"

#include "formats/PdfObjects.h"
#include "platform/OpenFiles.h"

#include <cmath>
#include <cstring>
#include <string>

namespace pdfcheck {

namespace {

// The trailer's keyword, offset and mark fit well inside this many bytes of the end.
constexpr int64_t kTailLength = 1024;

// Zero bytes count as well as white space, so a file padded with zeros behind its last mark still
// passes as complete.
bool IsTrailingByte(char c)
{
    return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\0';
}

// The size of bytes says how much to read, so the caller sizes the string first. A short read
// counts as failure.
bool ReadAt(platform::File& file, int64_t offset, std::string& bytes)
{
    return file.Seek(offset) && file.ReadFull(bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
}

// Find gives nullptr for anything but a dictionary, so a number or an array ends up false here as
// well. The Type must stand in the dictionary itself; one given as a reference does not match.
bool IsDictionaryOfType(const PdfValue& v, const std::string& type)
{
    const PdfValue* t = v.Find("Type");
    return v.kind == PdfValue::Kind::Dictionary && t && t->IsName(type);
}

// A whole side must match exactly: 612.004 is refused for 612. A side of 595.276 may come back as
// 595.28, since the difference of 0.004 is within the slack.
bool Matches(double actual, double expected)
{
    if (expected == std::floor(expected))
        return actual == expected;
    return std::fabs(actual - expected) <= kFractionSlack;
}

// The first corner must be 0 0, so a box of the right size that lies elsewhere on the plane is
// refused. Corners given as references are refused too, as their kind is not Number.
bool IsBox(const PdfValue& box, double width, double height)
{
    const double expected[] = {0, 0, width, height};
    if (box.kind != PdfValue::Kind::Array || box.items.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        if (box.items[i].kind != PdfValue::Kind::Number || !Matches(box.items[i].number, expected[i]))
            return false;
    }
    return true;
}

// The root of the tree of pages, which the catalog names.
bool PageTree(PdfObjects& objects, PdfValue& pages)
{
    PdfValue root;
    const PdfValue* rootRef = objects.Trailer().Find("Root");
    if (!rootRef || !objects.Resolve(*rootRef, root) || !IsDictionaryOfType(root, "Catalog"))
        return false;
    const PdfValue* pagesRef = root.Find("Pages");
    // The tree's root must resolve and call itself Pages; otherwise the caller reports the file as
    // unreadable, not as holding other pages.
    return pagesRef && objects.Resolve(*pagesRef, pages) && IsDictionaryOfType(pages, "Pages");
}

// The one page of the tree (where a MediaBox may also be inherited from the tree itself).
bool OnlyPage(PdfObjects& objects, const PdfValue& pages, PdfValue& page)
{
    const PdfValue* count = pages.Find("Count");
    const PdfValue* kids = pages.Find("Kids");
    // Count and Kids must both say one. A single kid that is itself a Pages node fails the type
    // test below, so a nested tree is not searched.
    if (!count || count->kind != PdfValue::Kind::Number || count->number != 1 || !kids ||
        kids->kind != PdfValue::Kind::Array || kids->items.size() != 1)
        return false;
    return objects.Resolve(kids->items[0], page) && IsDictionaryOfType(page, "Page");
}

}  // namespace

PagesOfBox PagesAgainstBox(platform::File& pdf, double width, double height)
{
    PdfObjects objects(pdf);
    PdfValue pages, page, box;
    // Open has to come first, since it fills the trailer and the table that PageTree looks things
    // up in.
    if (!objects.Open() || !PageTree(objects, pages))
        return PagesOfBox::Unreadable;
    if (!OnlyPage(objects, pages, page))
        return PagesOfBox::OtherPages;
    // The page's own MediaBox wins; the tree's is used only when the page has none.
    const PdfValue* boxRef = page.Find("MediaBox") ? page.Find("MediaBox") : pages.Find("MediaBox");
    return boxRef && objects.Resolve(*boxRef, box) && IsBox(box, width, height) ? PagesOfBox::OnePageOfTheBox
                                                                                : PagesOfBox::OtherPages;
}

bool IsSinglePageOfBox(platform::File& pdf, double width, double height)
{
    return PagesAgainstBox(pdf, width, height) == PagesOfBox::OnePageOfTheBox;
}

bool IsComplete(platform::File& pdf)
{
    const int64_t size = pdf.Size();
    if (size < 16)
        return false;
    std::string head(5, '\0');
    if (!ReadAt(pdf, 0, head) || head != "%PDF-")
        return false;
    // A file of 5000 bytes is read from 3976 on; one of 1024 bytes or fewer is read whole.
    const int64_t start = size > kTailLength ? size - kTailLength : 0;
    std::string tail(static_cast<size_t>(size - start), '\0');
    if (!ReadAt(pdf, start, tail))
        return false;
    size_t end = tail.size();
    while (end > 0 && IsTrailingByte(tail[end - 1]))
        --end;
    static const std::string kEof = "%%EOF";
    if (end < kEof.size() || tail.compare(end - kEof.size(), kEof.size(), kEof) != 0)
        return false;
    // The search runs backwards from the mark, so after incremental updates the newest pointer is
    // the one found.
    const size_t pointer = tail.rfind("startxref", end - kEof.size());
    if (pointer == std::string::npos)
        return false;
    // Between the keyword and the mark stands the offset, and nothing else.
    bool digits = false;
    for (size_t i = pointer + 9; i < end - kEof.size(); ++i) {
        if (tail[i] >= '0' && tail[i] <= '9')
            digits = true;
        else if (!IsTrailingByte(tail[i]))
            return false;
    }
    // At least one digit is required: the keyword followed directly by the mark is a cut file.
    return digits;
}

}  // namespace pdfcheck
