// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: TCfgFile lookups on arbitrary file bytes. Every answer is the default or bytes
// that occur in the file, and it equals the answer of a second, independently written reading
// of the format (CR line ends, or LF ones in a file without any CR; byte 26 as the end; sections,
// subsections, key lines).
#include "config/CfgFile.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The format read a second time, over the bytes in memory.
class Reference {
public:
    explicit Reference(std::string_view bytes)
        : text_(bytes.substr(0, bytes.find('\x1a')))
        , end_(text_.find('\r') == std::string_view::npos ? '\n' : '\r')
    {
    }

    std::string Lookup(const std::string& section, const std::string& subsection, const std::string& key,
                       const std::string& def)
    {
        pos_ = 0;
        const std::string s = Lower(section), sub = Lower(subsection), k = Lower(key);
        if (s.empty() || k.empty() || !Section(s) || !Subsection(sub))
            return def;
        std::string value;
        return Key(k, value) ? value : def;
    }

private:
    std::string_view Line(bool& atEnd)
    {
        const size_t start = pos_;
        const size_t cr = text_.find(end_, start);
        std::string_view line;
        if (cr == std::string_view::npos) {
            line = text_.substr(start);
            pos_ = text_.size();
        } else {
            line = text_.substr(start, cr - start);
            pos_ = cr + 1;
            if (end_ == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
                ++pos_;
        }
        atEnd = pos_ >= text_.size();
        return line;
    }

    bool Section(const std::string& name)
    {
        const std::string target = "[" + name + "]";
        for (;;) {
            bool atEnd;
            if (Trim(Lower(Line(atEnd))) == target)
                return true;
            if (atEnd)
                return false;
        }
    }

    bool Subsection(const std::string& name)
    {
        if (name.empty())
            return true;
        const std::string target = "{" + name + "}";
        for (;;) {
            bool atEnd;
            const std::string_view line = Line(atEnd);
            if (atEnd)
                return false;
            if (line.empty())
                continue;
            if (line.front() == '[')
                return false;
            if (Trim(Lower(line)) == target)
                return true;
        }
    }

    bool Key(const std::string& name, std::string& value)
    {
        for (;;) {
            bool atEnd;
            const std::string_view line = Line(atEnd);
            if (!line.empty()) {
                if (line.front() == '[' || line.front() == '{')
                    return false;
                const size_t eq = line.find('=');
                if (eq != std::string_view::npos && Lower(Trim(line.substr(0, eq))) == name) {
                    value = std::string(Trim(line.substr(eq + 1)));
                    return true;
                }
            }
            if (atEnd)
                return false;
        }
    }

    std::string_view text_;
    char end_;   // the byte that ends a line
    size_t pos_ = 0;
};

struct Query {
    std::string section, subsection, key;
};

// "section NUL subsection NUL key NUL file" gives its own query; any other input is the file,
// asked the program's own questions and a few of the format's.
bool SplitQuery(std::string_view in, Query& q, std::string_view& file)
{
    size_t a = in.find('\0'), b, c;
    if (a == std::string_view::npos || (b = in.find('\0', a + 1)) == std::string_view::npos ||
        (c = in.find('\0', b + 1)) == std::string_view::npos || c > 64)
        return false;
    q = {std::string(in.substr(0, a)), std::string(in.substr(a + 1, b - a - 1)),
         std::string(in.substr(b + 1, c - b - 1))};
    file = in.substr(c + 1);
    return true;
}

const Query kQueries[] = {
    {"vellora", "", "parameters"}, {"vellora", "", "ghostscript"}, {"VELLORA", "", "Parameters"},
    {"s", "sub", "k"},           {"a b", "", "k"},                  {"s", "", ""},
};

std::string FilePath()
{
    static const std::string path = "/dev/shm/vellora-fuzz-cfg-" + std::to_string(getpid());
    return path;
}

void WriteFile(std::string_view bytes)
{
    FILE* f = std::fopen(FilePath().c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        std::abort();
}

void Check(TCfgFile& cfg, std::string_view file, const Query& q)
{
    const std::string def = "\x01" "default" "\x02";
    const std::string got = cfg.ReadValue(q.section, q.subsection, q.key, def);
    if (got != def && file.find(got) == std::string_view::npos) {
        std::fprintf(stderr, "lookup returned %zu bytes that are not in the file\n", got.size());
        std::abort();
    }
    const std::string expected = Reference(file).Lookup(q.section, q.subsection, q.key, def);
    if (got != expected) {
        std::fprintf(stderr, "lookup [%s]{%s}%s gave \"%s\", the format says \"%s\"\n", q.section.c_str(),
                     q.subsection.c_str(), q.key.c_str(), got.c_str(), expected.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    Query own;
    std::string_view file = in;
    const bool hasQuery = SplitQuery(in, own, file);
    if (file.size() > TCfgFile::kMaxFileSize)
        return 0;   // refused unread, which the reference does not model
    WriteFile(file);
    TCfgFile cfg(FilePath());
    if (hasQuery)
        Check(cfg, file, own);
    for (const Query& q : kQueries)
        Check(cfg, file, q);
    return 0;
}
