// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: TryParseInt against a second, independently written reading of its grammar
// (leading spaces; signed decimal in the 32-bit range, or unsigned hex introduced by $, x, X,
// 0x or 0X that fits in 32 bits), and the round trip of every value it accepts.
#include "formats/StrictInteger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool AllOf(std::string_view s, bool (*pred)(char))
{
    for (char c : s)
        if (!pred(c))
            return false;
    return !s.empty();
}

bool IsDec(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string_view WithoutLeadingZeros(std::string_view digits)
{
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    return digits;
}

// Compares two digit strings without leading zeros by magnitude.
bool NotAbove(std::string_view digits, std::string_view limit)
{
    return digits.size() != limit.size() ? digits.size() < limit.size() : digits <= limit;
}

std::optional<int32_t> ReferenceDecimal(std::string_view s)
{
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (!AllOf(s, IsDec))
        return std::nullopt;
    const std::string_view digits = WithoutLeadingZeros(s);
    if (!NotAbove(digits, negative ? "2147483648" : "2147483647"))
        return std::nullopt;
    const long long magnitude = std::strtoll(std::string(digits).c_str(), nullptr, 10);
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

std::optional<int32_t> ReferenceHex(std::string_view s)
{
    if (!AllOf(s, IsHex))
        return std::nullopt;
    const std::string_view digits = WithoutLeadingZeros(s);
    if (digits.size() > 8)
        return std::nullopt;
    const unsigned long pattern = std::strtoul(std::string(digits).c_str(), nullptr, 16);
    return static_cast<int32_t>(static_cast<uint32_t>(pattern));
}

std::optional<int32_t> Reference(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (s.substr(0, prefix.size()) == prefix)
            if (auto v = ReferenceHex(s.substr(prefix.size())))
                return v;
    }
    return ReferenceDecimal(s);
}

[[noreturn]] void Fail(const char* what, const std::string& text, int32_t got)
{
    std::fprintf(stderr, "TryParseInt invariant broken (%s): got %d for %zu bytes\n", what, got, text.size());
    std::abort();
}

void CheckAgainstReference(const std::string& text)
{
    int32_t value = 0x5A5A5A5A;  // must be overwritten on every path
    const bool ok = TryParseInt(text, value);
    const std::optional<int32_t> expected = Reference(text);
    if (ok != expected.has_value())
        Fail(ok ? "accepted what the grammar rejects" : "rejected what the grammar accepts", text, value);
    if (value != (expected ? *expected : 0))
        Fail("wrong value", text, value);
}

// Every value comes back from its decimal and its "$" hex form.
void CheckRoundTrip(int32_t v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", v);
    int32_t back = 0;
    if (!TryParseInt(buffer, back) || back != v)
        Fail("decimal round trip", buffer, back);
    std::snprintf(buffer, sizeof buffer, "  $%X", static_cast<uint32_t>(v));
    if (!TryParseInt(buffer, back) || back != v)
        Fail("hex round trip", buffer, back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckAgainstReference(text);
    if (size >= 4) {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = bits << 8 | data[i];
        CheckRoundTrip(static_cast<int32_t>(bits));
    }
    return 0;
}
