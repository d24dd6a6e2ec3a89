// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/PdfValue.h"

#include <charconv>
#include <limits>

namespace {

// Deeper nesting than this is no page dictionary a PDF writer makes; it is refused, not followed.
constexpr int kMaxDepth = 32;
// An object number beyond ten digits is none a cross-reference table can hold.
constexpr size_t kMaxObjectDigits = 10;

bool IsWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

bool IsRegular(char c)
{
    return !IsWhite(c) && !IsDelimiter(c);
}

void SkipWhiteAndComments(const std::string& t, size_t& pos)
{
    while (pos < t.size()) {
        if (IsWhite(t[pos])) {
            ++pos;
        } else if (t[pos] == '%') {
            while (pos < t.size() && t[pos] != '\n' && t[pos] != '\r')
                ++pos;
        } else {
            return;
        }
    }
}

std::string RegularRun(const std::string& t, size_t& pos)
{
    const size_t start = pos;
    while (pos < t.size() && IsRegular(t[pos]))
        ++pos;
    return t.substr(start, pos - start);
}

bool IsNumber(const std::string& word)
{
    if (word.empty())
        return false;
    bool digit = false;
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (!(c == '.' || ((c == '+' || c == '-') && i == 0)))
            return false;
    }
    return digit;
}

// A number of the syntax's: a point before any fraction whatever the user's locale, which the
// program takes on (strtod would stop at the point where the locale writes a comma). One beyond
// the range of a double equals no other number.
double NumberOf(const std::string& word)
{
    const char* start = word.data();
    const char* const end = start + word.size();
    if (start < end && *start == '+')
        ++start;   // a sign the C library's own reader takes, and this one does not
    double value = 0;
    if (std::from_chars(start, end, value, std::chars_format::fixed).ec != std::errc())
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

bool IsUnsigned(const std::string& word)
{
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

// A literal string: balanced parentheses, a backslash escaping the byte behind it.
bool SkipLiteralString(const std::string& t, size_t& pos)
{
    int depth = 0;
    for (; pos < t.size(); ++pos) {
        const char c = t[pos];
        if (c == '\\') {
            ++pos;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            ++pos;
            return true;
        }
    }
    return false;
}

bool Parse(const std::string& t, size_t& pos, PdfValue& v, int depth);

// "a b R" behind a number that is an object number: the reference, with pos behind the R.
bool TryReference(const std::string& t, size_t& pos, const std::string& first, PdfValue& v)
{
    if (!IsUnsigned(first) || first.size() > kMaxObjectDigits)
        return false;
    size_t at = pos;
    SkipWhiteAndComments(t, at);
    if (!IsUnsigned(RegularRun(t, at)))
        return false;
    SkipWhiteAndComments(t, at);
    if (RegularRun(t, at) != "R")
        return false;
    pos = at;
    v.kind = PdfValue::Kind::Reference;
    v.number = NumberOf(first);
    return true;
}

bool ParseArray(const std::string& t, size_t& pos, PdfValue& v, int depth)
{
    v.kind = PdfValue::Kind::Array;
    for (;;) {
        SkipWhiteAndComments(t, pos);
        if (pos >= t.size())
            return false;
        if (t[pos] == ']') {
            ++pos;
            return true;
        }
        PdfValue item;
        if (!Parse(t, pos, item, depth + 1))
            return false;
        v.items.push_back(std::move(item));
    }
}

bool ParseDictionary(const std::string& t, size_t& pos, PdfValue& v, int depth)
{
    v.kind = PdfValue::Kind::Dictionary;
    for (;;) {
        SkipWhiteAndComments(t, pos);
        if (t.compare(pos, 2, ">>") == 0) {
            pos += 2;
            return true;
        }
        PdfValue key, value;
        if (pos >= t.size() || !Parse(t, pos, key, depth + 1) || key.kind != PdfValue::Kind::Name ||
            !Parse(t, pos, value, depth + 1))
            return false;
        v.keys.push_back(key.text);
        v.items.push_back(std::move(value));
    }
}

bool ParseWord(const std::string& t, size_t& pos, PdfValue& v)
{
    const std::string word = RegularRun(t, pos);
    if (word.empty())
        return false;
    if (IsNumber(word)) {
        if (TryReference(t, pos, word, v))
            return true;
        v.kind = PdfValue::Kind::Number;
        v.number = NumberOf(word);
    } else if (word == "true" || word == "false") {
        v.kind = PdfValue::Kind::Boolean;
        v.text = word;
    } else if (word == "null") {
        v.kind = PdfValue::Kind::Null;
    } else {
        v.kind = PdfValue::Kind::Keyword;
        v.text = word;
    }
    return true;
}

bool Parse(const std::string& t, size_t& pos, PdfValue& v, int depth)
{
    if (depth > kMaxDepth)
        return false;
    SkipWhiteAndComments(t, pos);
    if (pos >= t.size())
        return false;
    const char c = t[pos];
    if (t.compare(pos, 2, "<<") == 0) {
        pos += 2;
        return ParseDictionary(t, pos, v, depth);
    }
    if (c == '[') {
        ++pos;
        return ParseArray(t, pos, v, depth);
    }
    if (c == '/') {
        ++pos;
        v.kind = PdfValue::Kind::Name;
        v.text = RegularRun(t, pos);
        return true;
    }
    if (c == '(') {
        v.kind = PdfValue::Kind::String;
        return SkipLiteralString(t, pos);
    }
    if (c == '<') {
        v.kind = PdfValue::Kind::String;
        const size_t end = t.find('>', pos);
        if (end == std::string::npos)
            return false;
        pos = end + 1;
        return true;
    }
    if (IsDelimiter(c))
        return false;
    return ParseWord(t, pos, v);
}

}  // namespace

const PdfValue* PdfValue::Find(const std::string& key) const
{
    if (kind != Kind::Dictionary)
        return nullptr;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key)
            return &items[i];
    }
    return nullptr;
}

bool ParsePdfValue(const std::string& text, size_t& pos, PdfValue& value)
{
    value = PdfValue();
    return Parse(text, pos, value, 0);
}
