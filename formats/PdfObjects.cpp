// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/PdfObjects.h"

#include <cstdlib>

namespace {

constexpr int64_t kTailLength = 1024;
constexpr int64_t kEntryLength = 20;             // "oooooooooo ggggg n" and a two-byte line end
// An object is read as one block of at most this length, so a value that runs past it fails to
// parse and is refused.
constexpr int64_t kMaxObjectLength = 65536;      // far more than a page's dictionary takes
constexpr int64_t kMaxEntries = 10000000;
constexpr size_t kMaxSubsections = 1000;

bool IsWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

void SkipWhite(const std::string& t, size_t& pos)
{
    while (pos < t.size() && IsWhite(t[pos]))
        ++pos;
}

// Stops after 18 digits, which keeps the value within an int64_t. False when no digit follows the
// white space; pos has then still moved past that space.
bool ReadUnsigned(const std::string& t, size_t& pos, int64_t& value)
{
    SkipWhite(t, pos);
    const size_t start = pos;
    value = 0;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9' && pos - start < 18)
        value = value * 10 + (t[pos++] - '0');
    return pos > start;
}

bool ReadKeyword(const std::string& t, size_t& pos, const std::string& word)
{
    SkipWhite(t, pos);
    if (t.compare(pos, word.size(), word) != 0)
        return false;
    pos += word.size();
    return true;
}

}  // namespace

// A count that reaches past the file's end is cut to what is there, so callers may ask for a full
// block near the end. Those that need an exact length check the size of bytes themselves.
bool PdfObjects::Read(int64_t offset, int64_t count, std::string& bytes)
{
    if (offset < 0 || offset > size_)
        return false;
    if (count > size_ - offset)
        count = size_ - offset;
    bytes.assign(static_cast<size_t>(count), '\0');
    return pdf_.Seek(offset) && pdf_.ReadFull(bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
}

bool PdfObjects::Open()
{
    size_ = pdf_.Size();
    std::string tail;
    if (size_ <= 0 || !Read(size_ > kTailLength ? size_ - kTailLength : 0, kTailLength, tail))
        return false;
    // The last startxref counts, as an updated file keeps its older ones further up.
    const size_t at = tail.rfind("startxref");
    if (at == std::string::npos)
        return false;
    size_t pos = at + 9;
    int64_t offset = 0;
    return ReadUnsigned(tail, pos, offset) && ReadTable(offset);
}

// The table's subsections are noted, not read: an entry is read when its object is asked for.
bool PdfObjects::ReadTable(int64_t offset)
{
    std::string bytes;
    size_t pos = 0;
    if (!Read(offset, 64, bytes) || !ReadKeyword(bytes, pos, "xref"))
        return false;
    int64_t at = offset + static_cast<int64_t>(pos);
    // Each round reads 64 bytes at the next header: either the trailer, which ends the table, or a
    // subsection's first number and count. The limit stops a damaged file from keeping the loop
    // going.
    while (table_.size() < kMaxSubsections) {
        pos = 0;
        if (!Read(at, 64, bytes))
            return false;
        if (ReadKeyword(bytes, pos, "trailer")) {
            const int64_t start = at + static_cast<int64_t>(pos);
            pos = 0;
            return Read(start, kMaxObjectLength, bytes) && ParsePdfValue(bytes, pos, trailer_) &&
                   trailer_.kind == PdfValue::Kind::Dictionary;
        }
        Subsection s{};
        // Bounding the count also keeps the product with the entry length below small enough not
        // to overflow.
        if (!ReadUnsigned(bytes, pos, s.first) || !ReadUnsigned(bytes, pos, s.count) || s.count > kMaxEntries)
            return false;
        SkipWhite(bytes, pos);
        s.entries = at + static_cast<int64_t>(pos);
        table_.push_back(s);
        // Jumps over the entries unread: with 6 entries starting at byte 1000, the next header is
        // looked for at 1120.
        at = s.entries + s.count * kEntryLength;
    }
    return false;
}

bool PdfObjects::OffsetOf(int64_t number, int64_t& offset)
{
    for (const Subsection& s : table_) {
        if (number < s.first || number >= s.first + s.count)
            continue;
        std::string entry;
        size_t pos = 0;
        int64_t generation = 0;
        // Entries have a fixed length, so object 7 in a subsection starting at 5 lies 40 bytes in.
        // An entry marked free ends in f, not n, and gives false.
        return Read(s.entries + (number - s.first) * kEntryLength, kEntryLength, entry) &&
               entry.size() == kEntryLength && ReadUnsigned(entry, pos, offset) &&
               ReadUnsigned(entry, pos, generation) && ReadKeyword(entry, pos, "n");
    }
    return false;
}

// Follows one reference only. If the object found is a reference again, out holds that reference,
// and callers that test its kind refuse it.
bool PdfObjects::Resolve(const PdfValue& value, PdfValue& out)
{
    if (value.kind != PdfValue::Kind::Reference) {
        out = value;
        return true;
    }
    const auto number = static_cast<int64_t>(value.number);
    int64_t offset = 0, found = -1, generation = 0;
    std::string bytes;
    size_t pos = 0;
    // The object must open with the number asked for. This catches a table whose offsets no longer
    // fit the file, which would otherwise yield some other object's value.
    return OffsetOf(number, offset) && Read(offset, kMaxObjectLength, bytes) && ReadUnsigned(bytes, pos, found) &&
           found == number && ReadUnsigned(bytes, pos, generation) && ReadKeyword(bytes, pos, "obj") &&
           ParsePdfValue(bytes, pos, out);
}
