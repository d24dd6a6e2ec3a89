// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 inside the program, UTF-16 at the system's calls.
#include "platform/OpenFiles.h"
#include "platform/win32/WinApi.h"

namespace platform::win {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;
// Paths from this length on take the \\?\ form: the plain one ends at MAX_PATH, and a folder's
// name must leave room for an 8.3 name inside it.
constexpr size_t kPlainPathLimit = MAX_PATH - 12;

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The code point of the sequence at text[i] and its length; 0 when the bytes are no sequence.
size_t DecodeOne(const std::string& text, size_t i, uint32_t& point)
{
    const auto at = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const size_t left = text.size() - i;
    const unsigned char c = at(0);
    if (c < 0x80) {
        point = c;
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF && left >= 2 && IsContinuation(at(1))) {
        point = ((c & 0x1Fu) << 6) | (at(1) & 0x3Fu);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF && left >= 3 && IsContinuation(at(1)) && IsContinuation(at(2))) {
        point = ((c & 0x0Fu) << 12) | ((at(1) & 0x3Fu) << 6) | (at(2) & 0x3Fu);
        return point >= 0x800 ? 3 : 0;   // surrogates pass: they are how a lone one travels
    }
    if (c >= 0xF0 && c <= 0xF4 && left >= 4 && IsContinuation(at(1)) && IsContinuation(at(2)) && IsContinuation(at(3))) {
        point = ((c & 0x07u) << 18) | ((at(1) & 0x3Fu) << 12) | ((at(2) & 0x3Fu) << 6) | (at(3) & 0x3Fu);
        return point >= 0x10000 && point <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}

void Append(std::string& out, uint32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

}  // namespace

std::wstring Wide(const std::string& utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        uint32_t point = 0;
        const size_t n = DecodeOne(utf8, i, point);
        if (n == 0) {
            out += kReplacement;   // bytes that are no UTF-8 name nothing the system holds
            ++i;
            continue;
        }
        i += n;
        if (point >= 0x10000) {
            point -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (point >> 10));
            out += static_cast<wchar_t>(0xDC00 + (point & 0x3FF));
        } else {
            out += static_cast<wchar_t>(point);
        }
    }
    return out;
}

std::string Utf8(const wchar_t* text, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const uint32_t unit = static_cast<uint16_t>(text[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length) {
            const uint32_t low = static_cast<uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                Append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        Append(out, unit);
    }
    return out;
}

std::string Utf8(const std::wstring& text)
{
    return Utf8(text.data(), text.size());
}

std::wstring WidePath(const std::string& path)
{
    std::wstring wide = Wide(path);
    if (wide.size() < kPlainPathLimit || wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0)
        return wide;
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return wide;
    std::wstring full(needed, L'\0');
    const DWORD got = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (got == 0 || got >= needed)
        return wide;
    full.resize(got);
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string ErrorText(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = n > 0 ? Utf8(text, n) : "error " + std::to_string(code);
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

}  // namespace platform::win

namespace platform {

std::string LastErrorText()
{
    return win::ErrorText(GetLastError());
}

std::string AccessDeniedText()
{
    return win::ErrorText(ERROR_ACCESS_DENIED);
}

}  // namespace platform
