// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the EPS page-setup rewrite on arbitrary files, on the whole-file path and on the
// streamed path (with a small read size, so chunk edges fall everywhere). Each result is checked
// against a model of the rewrite written apart from it: the same code, and on success exactly
// the normalised text before the keyword (the first that stands in no embedded document), the
// three new lines, the rest of the box line, every later byte of the PostScript section (of a
// DOS EPS or a MacBinary file: the section its header names) unchanged, and "grestore" CR LF. A
// whole-file read that is cancelled rewrites what it read. The EPS stays as it was.
#include "formats/StrictInteger.h"
#include "formats/EpsRewrite.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kKeyword = "%%boundingbox:";

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

size_t FindKeyword(std::string_view text, size_t from)
{
    for (size_t i = from; i + kKeyword.size() <= text.size(); ++i) {
        size_t j = 0;
        while (j < kKeyword.size() && Lower(text[i + j]) == kKeyword[j])
            ++j;
        if (j == kKeyword.size())
            return i;
    }
    return std::string_view::npos;
}

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// +1 where an embedded document begins, -1 where one ends, else 0: "%%BeginDocument" or
// "%%EndDocument" at the start of a line, followed by the end of the text, a colon, a space, a
// tab or a line break.
int Marker(std::string_view s, size_t at)
{
    if (at > 0 && !IsBreak(s[at - 1]))
        return 0;
    const std::pair<std::string_view, int> markers[] = {{"%%BeginDocument", 1}, {"%%EndDocument", -1}};
    for (const auto& [name, kind] : markers) {
        if (s.substr(at, name.size()) != name)
            continue;
        const size_t behind = at + name.size();
        if (behind == s.size() || std::string_view(": \t\r\n").find(s[behind]) != std::string_view::npos)
            return kind;
    }
    return 0;
}

bool KeywordAt(std::string_view text, size_t at)
{
    return text.size() >= kKeyword.size() && at <= text.size() - kKeyword.size() &&
           FindKeyword(text.substr(at, kKeyword.size()), 0) == 0;
}

// The header's keyword: the first outside embedded documents, counted from the start (one never
// ended hides the rest of the text; an end without a beginning counts for nothing).
size_t DocumentKeyword(std::string_view text)
{
    int open = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int marker = Marker(text, i);
        if (marker != 0)
            open = std::max(open + marker, 0);
        else if (open == 0 && KeywordAt(text, i))
            return i;
    }
    return std::string_view::npos;
}

// For the trailer search, counted from the end back to from: how many embedded documents are
// open at each place (one whose beginning is not found counts to from; a beginning without an
// end counts for nothing).
std::vector<int> OpenFromTheEnd(std::string_view text, size_t from)
{
    std::vector<int> open(text.size() + 1, 0);
    int depth = 0;
    for (size_t i = text.size(); i-- > from;) {
        depth = std::max(depth - Marker(text, i), 0);
        open[i] = depth;
    }
    return open;
}

std::string Normalise(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += "\r\n";
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else if (s[i] == '\n') {
            out += "\r\n";
        } else {
            out += s[i];
        }
    }
    return out;
}

// Index just past the first line break at or after from (CR LF, CR, LF); npos when none.
size_t PastLineBreak(std::string_view s, size_t from)
{
    for (size_t i = from; i < s.size(); ++i) {
        if (s[i] == '\r')
            return i + 1 < s.size() && s[i + 1] == '\n' ? i + 2 : i + 1;
        if (s[i] == '\n')
            return i + 1;
    }
    return std::string_view::npos;
}

struct Box {
    int32_t l = 0, b = 0, r = 0, t = 0;
};

struct Expected {
    RewriteResult code = RewriteResult::Ok;
    std::string output;
};

// The four numbers behind the keyword, scanned as the header comment is: spaces (32) separate
// them, the fourth ends at a space or a line break. Returns the result; rest is where the remainder
// starts.
RewriteResult ScanHeaderBox(std::string_view w, size_t cursor, Box& box, size_t& rest)
{
    std::string texts[4];
    auto skipSpaces = [&] {
        while (cursor < w.size() && w[cursor] == ' ')
            ++cursor;
        return cursor < w.size();
    };
    for (int i = 0; i < 4; ++i) {
        if (!skipSpaces())
            return RewriteResult::Unexpected;
        const size_t start = cursor++;
        while (cursor < w.size() && w[cursor] != ' ' && !(i == 3 && IsBreak(w[cursor])))
            ++cursor;
        if (cursor >= w.size())
            return RewriteResult::Unexpected;
        texts[i] = std::string(w.substr(start, cursor - start));
    }
    if (w[cursor] == ' ' && !skipSpaces())
        return RewriteResult::Unexpected;
    rest = cursor;
    int32_t* out[4] = {&box.l, &box.b, &box.r, &box.t};
    for (int i = 0; i < 4; ++i)
        if (!TryParseInt(texts[i], *out[i]))
            return RewriteResult::CorruptBox;
    return RewriteResult::Ok;
}

// A trailer's box: four numbers separated by spaces, the fourth ending at a space, a line break
// or the end of the section, all within the first 4096 bytes from its keyword.
bool ScanTrailerBox(std::string_view section, size_t keyword, Box& box)
{
    const std::string_view s = section.substr(0, keyword + 4096);
    const bool endIsSectionEnd = s.size() == section.size();
    size_t cursor = keyword + kKeyword.size();
    std::string texts[4];
    for (int i = 0; i < 4; ++i) {
        while (cursor < s.size() && s[cursor] == ' ')
            ++cursor;
        if (cursor >= s.size())
            return false;
        const size_t start = cursor;
        while (cursor < s.size() && s[cursor] != ' ' && !(i == 3 && IsBreak(s[cursor])))
            ++cursor;
        if (cursor >= s.size() && (i < 3 || !endIsSectionEnd))
            return false;
        texts[i] = std::string(s.substr(start, cursor - start));
    }
    int32_t* out[4] = {&box.l, &box.b, &box.r, &box.t};
    for (int i = 0; i < 4; ++i)
        if (!TryParseInt(texts[i], *out[i]))
            return false;
    return true;
}

// Where the "(atend)" line's break is, when the comment at cursor is the deferred form.
size_t DeferredBreak(std::string_view w, size_t cursor)
{
    while (cursor < w.size() && w[cursor] == ' ')
        ++cursor;
    if (w.substr(cursor, 7) != "(atend)")
        return std::string_view::npos;
    cursor += 7;
    while (cursor < w.size() && w[cursor] == ' ')
        ++cursor;
    return cursor < w.size() && IsBreak(w[cursor]) ? cursor : std::string_view::npos;
}

std::string NewLines(const Box& box, bool& fits)
{
    const int64_t width = std::llabs(int64_t{box.r} - box.l), height = std::llabs(int64_t{box.t} - box.b);
    const int64_t dx = -int64_t{box.l}, dy = -int64_t{box.b};
    fits = width <= INT32_MAX && height <= INT32_MAX && dx <= INT32_MAX && dy <= INT32_MAX;
    const std::string w = std::to_string(width), h = std::to_string(height);
    return "%%BoundingBox: 0 0 " + w + " " + h + "\r\n<< /PageSize [" + w + " " + h + "] >> setpagedevice\r\n" +
           "gsave " + std::to_string(dx) + " " + std::to_string(dy) + " translate\r\n";
}

uint32_t Le32(std::string_view f, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(f[at + i]);
    return v;
}

uint32_t Be(std::string_view f, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | static_cast<unsigned char>(f[at + i]);
    return v;
}

// MacBinary: a zero, a name of 1 to 63 bytes, zeros at 74 and 82, the type EPSF at 65, all
// within a full 128-byte header.
bool IsMacBinaryEps(std::string_view f)
{
    if (f.size() < 128 || f[0] != 0 || f[74] != 0 || f[82] != 0 || f.substr(65, 4) != "EPSF")
        return false;
    const unsigned nameLength = static_cast<unsigned char>(f[1]);
    return nameLength >= 1 && nameLength <= 63;
}

// Where the PostScript is: a DOS EPS says it in its header, a MacBinary file has it as its data
// fork behind the 128-byte header and a secondary header padded to 128; else the whole file.
bool Section(std::string_view file, std::string_view& section)
{
    uint64_t offset = 0, length = file.size();
    if (file.substr(0, 4) == "\xC5\xD0\xD3\xC6") {
        if (file.size() < 12)
            return false;
        offset = Le32(file, 4);
        length = Le32(file, 8);
    } else if (IsMacBinaryEps(file)) {
        offset = 128 + (Be(file, 120, 2) + 127) / 128 * 128;
        length = Be(file, 83, 4);
    }
    if (offset + length > file.size())
        return false;
    section = file.substr(offset, length);
    return true;
}

// kept: how much of the section a cancelled whole-file read holds (npos: all of it).
Expected Model(std::string_view file, bool streamed, size_t kept = std::string_view::npos)
{
    std::string_view section;
    if (!Section(file, section))
        return {RewriteResult::NoPostScript, {}};
    section = section.substr(0, kept);
    const std::string_view searched = streamed ? section.substr(0, EpsRewrite::kWindow) : section;
    const size_t keyword = DocumentKeyword(searched);
    if (keyword == std::string_view::npos)
        return {RewriteResult::NoBox, {}};
    const size_t cursor = keyword + kKeyword.size();

    Box box;
    size_t rest;
    const size_t deferred = DeferredBreak(searched, cursor);
    if (deferred != std::string_view::npos) {
        bool found = false;
        const std::vector<int> open = OpenFromTheEnd(section, deferred);
        for (size_t at = FindKeyword(section, cursor); at != std::string_view::npos;
             at = FindKeyword(section, at + 1)) {
            Box candidate;
            if (open[at] == 0 && ScanTrailerBox(section, at, candidate)) {
                box = candidate;
                found = true;
            }
        }
        if (!found)
            return {RewriteResult::CorruptBox, {}};
        rest = deferred;
    } else if (const RewriteResult code = ScanHeaderBox(searched, cursor, box, rest); code != RewriteResult::Ok) {
        return {code, {}};
    }
    bool fits;
    const std::string lines = NewLines(box, fits);
    if (!fits)
        return {RewriteResult::Unexpected, {}};
    size_t headEnd = PastLineBreak(section, rest);
    if (headEnd == std::string_view::npos)
        headEnd = section.size();
    std::string text = Normalise(section.substr(0, keyword)) + lines + Normalise(section.substr(rest, headEnd - rest)) +
                       std::string(section.substr(headEnd));
    if (text.back() != '\r' && text.back() != '\n')
        text += "\r\n";   // "grestore" is never glued to a last line
    return {RewriteResult::Ok, text + "grestore\r\n"};
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

const std::string& WorkDir()
{
    static const std::string dir = [] {
        std::string d = "/dev/shm/vellora-fuzz-rewrite-" + std::to_string(getpid());
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

[[noreturn]] void Fail(const char* route, const std::string& what)
{
    std::fprintf(stderr, "rewrite (%s path): %s\n", route, what.c_str());
    std::abort();
}

// cancelled: the cancel flag is up from the start (a whole-file read then keeps its first chunk).
void Check(const std::string& eps, std::string_view file, EpsRewrite::Route route, size_t chunk,
           bool cancelled = false)
{
    const bool streamed = route == EpsRewrite::Route::Streamed;
    const char* name = cancelled ? "cancelled whole-file" : streamed ? "streamed" : "whole-file";
    EpsRewrite rewrite({[] {}, [cancelled] { return cancelled; }}, chunk);
    const RewriteResult code = rewrite.Prepare(eps, WorkDir() + "/vellora.tmp-of-eps", route);
    const std::string temp = rewrite.TempEpsPath();
    const std::string output = rewrite.CreatedTemp() ? ReadAll(temp) : std::string();
    if (rewrite.CreatedTemp())
        std::filesystem::remove(temp);

    const Expected expected = Model(file, streamed, cancelled ? chunk : std::string_view::npos);
    if (code != expected.code)
        Fail(name, "code " + std::to_string(static_cast<int>(code)) + ", expected " +
                       std::to_string(static_cast<int>(expected.code)));
    if (code == RewriteResult::Ok && output != expected.output) {
        size_t at = 0;
        while (at < output.size() && at < expected.output.size() && output[at] == expected.output[at])
            ++at;
        Fail(name, "output differs from byte " + std::to_string(at) + " (" + std::to_string(output.size()) +
                       " bytes, expected " + std::to_string(expected.output.size()) + ")");
    }
    if (ReadAll(eps) != file)
        Fail(name, "the EPS file was changed");
    for (const auto& entry : std::filesystem::directory_iterator(WorkDir()))
        if (entry.path() != eps)
            Fail(name, "a file was left behind");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::string eps = WorkDir() + "/figure.eps";
    {
        std::ofstream out(eps, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    Check(eps, file, EpsRewrite::Route::WholeFile, EpsRewrite::kChunk);
    // Read sizes from 1 byte up: the window, the line breaks and the trailer meet chunk edges.
    Check(eps, file, EpsRewrite::Route::Streamed, 1 + size % 1500);
    // Small files too: the backward trailer search and the copy behind the window in many reads.
    Check(eps, file, EpsRewrite::Route::Streamed, 1 + size % 61);
    Check(eps, file, EpsRewrite::Route::WholeFile, 1 + size % 97, true);
    return 0;
}
