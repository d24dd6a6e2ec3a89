// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/StrictInteger.h"

#include <charconv>
#include <cmath>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives -1 for anything that is no hex digit, which ParseHex takes as the end of a valid number.
int HexDigit(char c)
{
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes an optional sign and then digits up to the end of the text; a trailing space or a lone
// sign fails. value is set only on success.
bool ParseDecimal(const std::string& t, size_t i, int32_t& value)
{
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    if (i == t.size())
        return false;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (!IsDigit(t[i]))
            return false;
        v = v * 10 + (t[i] - '0');
        // The limit is one above the largest int32_t so that -2147483648 gets through. Testing
        // after each digit also keeps v from overflowing, however long the text is.
        if (v > 2147483648LL)
            return false;
    }
    if (negative)
        v = -v;
    // Without a minus sign, 2147483648 passed the loop and is refused here.
    if (v > 2147483647LL)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Takes the digits as a 32-bit pattern, so FFFFFFFF gives -1 and 80000000 the smallest int32_t.
// Leading zeros do no harm, since the value is limited and not the number of digits.
bool ParseHex(const std::string& t, size_t i, int32_t& value)
{
    if (i == t.size())
        return false;
    uint64_t v = 0;
    for (; i < t.size(); ++i) {
        const int d = HexDigit(t[i]);
        if (d < 0)
            return false;
        v = (v << 4) | static_cast<uint64_t>(d);
        if (v > 0xFFFFFFFFu)
            return false;
    }
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

}  // namespace

// Leading spaces are skipped, then the prefix picks the base: $1F, x1F and 0x1F all give 31. A
// sign goes only with decimal, so -$1F fails. On failure value is 0.
bool TryParseInt(const std::string& text, int32_t& value)
{
    value = 0;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    int32_t parsed = 0;
    bool ok;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X'))
        ok = ParseHex(text, i + 1, parsed);
    else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        ok = ParseHex(text, i + 2, parsed);
    else
        ok = ParseDecimal(text, i, parsed);
    if (ok)
        value = parsed;
    return ok;
}

namespace {

// The length of the digits from i on.
size_t DigitsFrom(const std::string& t, size_t i)
{
    size_t end = i;
    while (end < t.size() && IsDigit(t[end]))
        ++end;
    return end - i;
}

// Whether the text is a number of the grammar TryParseDecimal takes, a sign aside.
bool IsDecimalText(const std::string& t, size_t i)
{
    const size_t whole = DigitsFrom(t, i);
    i += whole;
    size_t fraction = 0;
    if (i < t.size() && t[i] == '.') {
        fraction = DigitsFrom(t, i + 1);
        i += 1 + fraction;
    }
    // One side of the point may be empty, but not both: "5." and ".5" pass, "." does not.
    if (whole + fraction == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        const size_t exponent = DigitsFrom(t, i);
        // An exponent mark needs digits behind it, so "1e" and "1e+" are refused.
        if (exponent == 0)
            return false;
        i += exponent;
    }
    return i == t.size();
}

}  // namespace

bool TryParseDecimal(const std::string& text, double& value)
{
    value = 0;
    // The sign is taken off here because from_chars does not accept a plus; a minus is put back at
    // the end.
    const size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (!IsDecimalText(text, start))
        return false;
    double read = 0;
    const char* end = text.data() + text.size();
    // from_chars reads a point whatever the locale. The grammar check before it keeps out words it
    // would accept, such as "inf" and "nan"; a number out of range, such as 1e999, fails by its
    // error code.
    const std::from_chars_result result = std::from_chars(text.data() + start, end, read);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(read))
        return false;
    value = text[0] == '-' ? -read : read;
    return true;
}
