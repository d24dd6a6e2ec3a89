// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/EpsRewrite.h"

#include "formats/EpsSection.h"
#include "formats/StrictInteger.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

using epssection::Section;

// A failure nobody could have foreseen: the read or write of a file broke, the data stopped
// inside the box line, or the box does not fit the numbers a page is written with.
struct Unexpected : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The temporary EPS could not be written (a full disk, most often): the user is told which
// file, as on the whole-file path, rather than of an unexpected error.
struct TempNotWritten : Unexpected {
    using Unexpected::Unexpected;
};

// A box comment the rewrite reads: its keyword in small letters, and how its four numbers read.
struct Comment {
    std::string_view keyword;
    bool (*parse)(const std::string (&texts)[4], double (&box)[4]);
};

bool ParseWhole(const std::string (&texts)[4], double (&box)[4])
{
    for (int i = 0; i < 4; ++i) {
        int32_t value = 0;
        if (!TryParseInt(texts[i], value))
            return false;
        box[i] = value;
    }
    return true;
}

bool ParseFraction(const std::string (&texts)[4], double (&box)[4])
{
    for (int i = 0; i < 4; ++i) {
        if (!TryParseDecimal(texts[i], box[i]))
            return false;
    }
    return true;
}

const Comment kDeclared{"%%boundingbox:", ParseWhole};
const Comment kHiRes{"%%hiresboundingbox:", ParseFraction};
const Comment kExact{"%%exactboundingbox:", ParseFraction};
// A document embedded in the PostScript (a figure a typesetter included) lies between these
// two comments, each at the start of a line.
constexpr std::string_view kBeginDocument = "%%BeginDocument";
constexpr std::string_view kEndDocument = "%%EndDocument";
constexpr char kDeferred[] = "(atend)";
constexpr size_t kDeferredLength = 7;
// "grestore" always stands on a line of its own: glued to a last line without a line break
// ("showpage" becoming "showpagegrestore") it would break the figure.
constexpr char kCloseLine[] = "grestore\r\n";
constexpr char kLineBreak[] = "\r\n";
// A trailer's box line longer than this is not taken for one.
constexpr size_t kTrailerLineLimit = 4096;

// The EPS as the rewrite reads it; the file stays its owner's to close.
class EpsInput {
public:
    explicit EpsInput(platform::File& file) : file_(file) {}
    size_t Read(char* into, size_t count)
    {
        const int64_t got = file_.ReadFull(into, count);
        if (got < 0)
            throw Unexpected("read");
        return static_cast<size_t>(got);
    }
    void Seek(int64_t offset)
    {
        if (!file_.Seek(offset))
            throw Unexpected("seek");
    }
private:
    platform::File& file_;
};

class TempOutput {
public:
    // A new file: nothing that stands under the name, a link least of all, is written to.
    bool Open(const std::string& path)
    {
        file_ = platform::CreateNewFile(path);
        return file_.IsOpen();
    }
    bool Write(const char* bytes, size_t count) { return file_.Write(bytes, count); }
    bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
    bool Close() { return file_.Close(); }

private:
    platform::File file_;
};

bool KeywordAt(const char* d, size_t n, size_t p, std::string_view keyword)
{
    if (p + keyword.size() > n)
        return false;
    for (size_t i = 0; i < keyword.size(); ++i) {
        if (platform::LowerAscii(d[p + i]) != keyword[i])
            return false;
    }
    return true;
}

bool IsBreak(char c)
{
    return c == '\r' || c == '\n';
}

// The comment's name as a whole word: what follows it ends the name.
bool CommentAt(const char* d, size_t n, size_t p, std::string_view name)
{
    if (p + name.size() > n || std::memcmp(d + p, name.data(), name.size()) != 0)
        return false;
    const size_t e = p + name.size();
    return e == n || d[e] == ':' || d[e] == ' ' || d[e] == '\t' || IsBreak(d[e]);
}

enum class Mark { None, Begin, End };

// Whether an embedded document begins or ends at p; the byte before p is in d unless p is the
// start of the section.
Mark MarkAt(const char* d, size_t n, size_t p)
{
    if (p > 0 && !IsBreak(d[p - 1]))
        return Mark::None;
    if (CommentAt(d, n, p, kBeginDocument))
        return Mark::Begin;
    return CommentAt(d, n, p, kEndDocument) ? Mark::End : Mark::None;
}

// The first box comment of the document itself: those of embedded documents, nested or not,
// describe those documents. A document left open hides the rest of the text.
size_t FindKeyword(const char* d, size_t n, std::string_view keyword)
{
    size_t depth = 0;
    size_t p = 0;
    while (p + keyword.size() <= n) {
        const void* hit = std::memchr(d + p, '%', n - keyword.size() + 1 - p);
        if (!hit)
            break;
        p = static_cast<size_t>(static_cast<const char*>(hit) - d);
        const Mark mark = MarkAt(d, n, p);
        if (mark == Mark::Begin)
            ++depth;
        else if (mark == Mark::End && depth > 0)
            --depth;
        else if (depth == 0 && KeywordAt(d, n, p, keyword))
            return p;
        ++p;
    }
    return std::string::npos;
}

// What the scan of the box line found in the searched text.
struct BoxLine {
    size_t keyword = 0;
    size_t remainder = 0;   // the rest of the text starts here
    bool deferred = false;  // "(atend)": the numbers stand in a later comment
    std::string texts[4];
};

// "(atend)", optional spaces and a line break inside the text: the box is given later.
bool DeferredAt(const char* d, size_t n, size_t c, size_t& lineBreak)
{
    if (c + kDeferredLength > n || std::memcmp(d + c, kDeferred, kDeferredLength) != 0)
        return false;
    size_t e = c + kDeferredLength;
    while (e < n && d[e] == ' ')
        ++e;
    if (e >= n || !IsBreak(d[e]))
        return false;
    lineBreak = e;
    return true;
}

// Finds the first box comment and cuts its four number texts. Only a space separates them;
// the fourth also ends at a line break. The text ending inside the line is unexpected.
RewriteResult ScanBoxLine(const char* d, size_t n, BoxLine& line)
{
    const size_t k = FindKeyword(d, n, kDeclared.keyword);
    if (k == std::string::npos)
        return RewriteResult::NoBox;
    line.keyword = k;
    size_t c = k + kDeclared.keyword.size();
    auto skipSpaces = [&] {
        while (c < n && d[c] == ' ')
            ++c;
        if (c >= n)
            throw Unexpected("the data ends inside the bounding-box line");
    };
    skipSpaces();
    if (DeferredAt(d, n, c, line.remainder)) {
        line.deferred = true;
        return RewriteResult::Ok;
    }
    for (int i = 0; i < 3; ++i) {
        const size_t start = c;
        while (c < n && d[c] != ' ')
            ++c;
        if (c >= n)
            throw Unexpected("the data ends inside the bounding-box line");
        line.texts[i].assign(d + start, c - start);
        skipSpaces();
    }
    const size_t start = c++;
    while (c < n && d[c] != ' ' && !IsBreak(d[c]))
        ++c;
    if (c >= n)
        throw Unexpected("the data ends inside the bounding-box line");
    line.texts[3].assign(d + start, c - start);
    if (d[c] == ' ')
        skipSpaces();
    line.remainder = c;
    return RewriteResult::Ok;
}

bool ParseBox(const std::string (&texts)[4], int32_t (&box)[4])
{
    for (int i = 0; i < 4; ++i) {
        if (!TryParseInt(texts[i], box[i]))
            return false;
    }
    return true;
}

// A declared box read as numbers: whole numbers that fit 32 bits, as they were read.
void WholeBox(const double (&numbers)[4], int32_t (&box)[4])
{
    for (int i = 0; i < 4; ++i)
        box[i] = static_cast<int32_t>(numbers[i]);
}

// A trailer's box: four numbers separated by spaces, the fourth ending at a space, a line
// break or the end of the section. atSectionEnd says whether n is that end.
bool TrailerBoxAt(const char* d, size_t n, size_t p, bool atSectionEnd, const Comment& comment, double (&box)[4])
{
    // Only so many bytes from the keyword count, on either route, so that where the streamed
    // route's reads fall never changes which comment is taken.
    if (n > p + kTrailerLineLimit) {
        n = p + kTrailerLineLimit;
        atSectionEnd = false;
    }
    size_t c = p + comment.keyword.size();
    while (c < n && d[c] == ' ')
        ++c;
    std::string texts[4];
    for (int i = 0; i < 4; ++i) {
        const size_t start = c;
        while (c < n && d[c] != ' ' && !IsBreak(d[c]))
            ++c;
        if (c >= n && !(i == 3 && atSectionEnd))
            return false;
        if (i < 3 && d[c] != ' ')
            return false;
        texts[i].assign(d + start, c - start);
        while (i < 3 && c < n && d[c] == ' ')
            ++c;
    }
    return comment.parse(texts, box);
}

// The last box comment starting in [from, below) whose numbers parse and that stands in no
// embedded document; bytes up to n may be read for its line, and from is at least 1. Read from
// the end, an embedded document runs from its end back to its matching beginning; depth carries
// how many are open there from one call to the next.
bool LastTrailerBox(const char* d, size_t n, size_t from, size_t below, bool atSectionEnd, size_t& depth,
                    const Comment& comment, double (&box)[4])
{
    for (size_t p = below; p-- > from;) {
        if (d[p] != '%')
            continue;
        const Mark mark = MarkAt(d, n, p);
        if (mark == Mark::End)
            ++depth;
        else if (mark == Mark::Begin && depth > 0)
            --depth;
        else if (depth == 0 && KeywordAt(d, n, p, comment.keyword) && TrailerBoxAt(d, n, p, atSectionEnd, comment, box))
            return true;
    }
    return false;
}

void CheckedBoxLines(const int32_t (&box)[4], std::string& lines)
{
    const int64_t left = box[0], bottom = box[1], right = box[2], top = box[3];
    const int64_t width = right > left ? right - left : left - right;
    const int64_t height = top > bottom ? top - bottom : bottom - top;
    if (width > INT32_MAX || height > INT32_MAX || left == INT32_MIN || bottom == INT32_MIN)
        throw Unexpected("the bounding box does not fit 32 bits");
    const std::string w = std::to_string(width), h = std::to_string(height);
    lines = "%%BoundingBox: 0 0 " + w + " " + h + "\r\n" +
            "<< /PageSize [" + w + " " + h + "] >> setpagedevice\r\n" +
            "gsave " + std::to_string(-left) + " " + std::to_string(-bottom) + " translate\r\n";
}

// A number of a fractional page as PostScript reads it, whatever the locale: at most six
// decimals, without trailing zeros.
std::string Decimal(double value)
{
    char text[64];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    std::string out(text, written.ptr);
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0')
            out.pop_back();
        if (out.back() == '.')
            out.pop_back();
    }
    return out == "-0" ? "0" : out;
}

// The page lines of a fractional box; the integer box comment is the page rounded up.
void FractionalBoxLines(const PageBox& page, std::string& lines)
{
    const double width = page.Width(), height = page.Height();
    if (!(width <= INT32_MAX && height <= INT32_MAX))
        throw Unexpected("the bounding box does not fit 32 bits");
    const std::string w = Decimal(width), h = Decimal(height);
    lines = "%%BoundingBox: 0 0 " + Decimal(std::ceil(width)) + " " + Decimal(std::ceil(height)) + "\r\n" +
            "<< /PageSize [" + w + " " + h + "] >> setpagedevice\r\n" +
            "gsave " + Decimal(-page.left) + " " + Decimal(-page.bottom) + " translate\r\n";
}

// The box as whole numbers of 32 bits, when it is one.
bool AsWholeBox(const PageBox& page, int32_t (&box)[4])
{
    const double values[] = {page.left, page.bottom, page.right, page.top};
    for (int i = 0; i < 4; ++i) {
        if (!(values[i] >= INT32_MIN && values[i] <= INT32_MAX) || values[i] != std::floor(values[i]))
            return false;
        box[i] = static_cast<int32_t>(values[i]);
    }
    return true;
}

PageBox PageOf(const int32_t (&box)[4])
{
    return {static_cast<double>(box[0]), static_cast<double>(box[1]), static_cast<double>(box[2]),
            static_cast<double>(box[3])};
}

// Normalises the first line break it is given (the one that ends the box line, or the first
// behind the remainder's start) and passes every later byte on as it is: binary data behind
// the header must not change.
class HeadEnd {
public:
    template <class Out>
    void Pass(const char* d, size_t n, Out&& out)
    {
        if (n == 0)
            return;
        if (state_ == State::Done)
            return out(d, n);
        if (state_ == State::AfterCr) {
            state_ = State::Done;
            if (d[0] != '\n')
                out("\n", 1);
            return out(d, n);
        }
        size_t p = 0;
        while (p < n && !IsBreak(d[p]))
            ++p;
        if (p == n)
            return out(d, n);
        if (d[p] == '\n') {
            state_ = State::Done;
            out(d, p);
            out("\r\n", 2);
            return out(d + p + 1, n - p - 1);
        }
        if (p + 1 == n) {
            state_ = State::AfterCr;   // the LF, if any, comes with the next bytes
            return out(d, n);
        }
        state_ = State::Done;
        if (d[p + 1] == '\n')
            return out(d, n);
        out(d, p + 1);
        out("\n", 1);
        out(d + p + 1, n - p - 1);
    }

    template <class Out>
    void End(Out&& out)
    {
        if (state_ == State::AfterCr)
            out("\n", 1);
        state_ = State::Done;
    }

private:
    enum class State { Searching, AfterCr, Done };
    State state_ = State::Searching;
};

}  // namespace

// The rewrite of one file: the state of one Prepare call.
class EpsRewrite::Impl {
public:
    Impl(EpsRewrite& owner, EpsInput& in) : owner_(owner), in_(in) {}

    // The part of the file that holds the program: all of it, unless a binary header says where.
    RewriteResult FindSection(int64_t fileSize, Section& section)
    {
        unsigned char head[epssection::kHeadSize];
        const size_t got = in_.Read(reinterpret_cast<char*>(head), sizeof head);
        const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(fileSize, 0));
        return epssection::Locate(head, got, size, section) ? RewriteResult::Ok : RewriteResult::NoPostScript;
    }

    RewriteResult WholeFile(const Section& section)
    {
        std::string data;
        ReadSection(section, data);
        BoxLine line;
        int32_t box[4] = {0, 0, 0, 0};
        double numbers[4] = {0, 0, 0, 0};
        RewriteResult code = ScanBoxLine(data.data(), data.size(), line);
        size_t depth = 0;
        if (code == RewriteResult::Ok && line.deferred &&
            !LastTrailerBox(data.data(), data.size(), line.remainder, data.size(), true, depth, kDeclared, numbers))
            code = RewriteResult::CorruptBox;
        if (code == RewriteResult::Ok && line.deferred)
            WholeBox(numbers, box);
        if (code == RewriteResult::Ok && !line.deferred && !ParseBox(line.texts, box))
            code = RewriteResult::CorruptBox;
        if (code != RewriteResult::Ok)
            return code;
        std::string output = Head(data, line, box, ChosenPage(data.data(), data.size(), true, section, box));
        HeadEnd headEnd;
        auto append = [&](const char* p, size_t n) { output.append(p, n); };
        headEnd.Pass(data.data() + line.remainder, data.size() - line.remainder, append);
        headEnd.End(append);
        if (!IsBreak(output.back()))
            output += kLineBreak;
        output += kCloseLine;
        return WriteTemp(output);
    }

    RewriteResult Streamed(const Section& section)
    {
        TempOutput out;
        if (!Create(out))
            return RewriteResult::CannotCreateStreamedTemp;
        char last = '\n';
        auto write = [&](const char* p, size_t n) {
            if (!out.Write(p, n))
                throw TempNotWritten("write");
            if (n > 0)
                last = p[n - 1];
        };
        Sync();
        in_.Seek(section.offset);
        std::string window(static_cast<size_t>(std::min<int64_t>(section.length, kWindow)), '\0');
        window.resize(in_.Read(window.data(), window.size()));
        int32_t box[4] = {0, 0, 0, 0};
        double numbers[4] = {0, 0, 0, 0};
        BoxLine line;
        RewriteResult code = ScanBoxLine(window.data(), window.size(), line);
        if (code == RewriteResult::Ok && line.deferred &&
            !TrailerBoxInFile(section, section.offset + static_cast<int64_t>(line.remainder), kDeclared, numbers))
            code = RewriteResult::CorruptBox;
        if (code == RewriteResult::Ok && line.deferred)
            WholeBox(numbers, box);
        if (code == RewriteResult::Ok && !line.deferred && !ParseBox(line.texts, box))
            code = RewriteResult::CorruptBox;
        // A chosen box comment of a streamed figure is looked for where its declared one is.
        const bool windowWhole = static_cast<int64_t>(window.size()) == section.length;
        const PageBox page = code == RewriteResult::Ok
                                 ? ChosenPage(window.data(), window.size(), windowWhole, section, box)
                                 : PageBox();
        Sync();
        if (code == RewriteResult::Ok) {
            const std::string head = Head(window, line, box, page);
            write(head.data(), head.size());
            HeadEnd headEnd;
            headEnd.Pass(window.data() + line.remainder, window.size() - line.remainder, write);
            in_.Seek(section.offset + static_cast<int64_t>(window.size()));
            CopyRest(section.length - static_cast<int64_t>(window.size()), headEnd, write);
            headEnd.End(write);
            if (!IsBreak(last))
                write(kLineBreak, std::strlen(kLineBreak));
            write(kCloseLine, std::strlen(kCloseLine));
        }
        Sync();
        if (!out.Close() && code == RewriteResult::Ok)
            throw TempNotWritten("write");
        return code;
    }

private:
    void Sync()
    {
        if (owner_.hooks_.SyncPoint)
            owner_.hooks_.SyncPoint();
    }
    bool Cancelled() const { return owner_.hooks_.Cancelled && owner_.hooks_.Cancelled(); }

    bool Create(TempOutput& out)
    {
        owner_.createdTemp_ = out.Open(owner_.tempPath_);
        return owner_.createdTemp_;
    }

    // A cancel keeps what has been read so far. The section's length is known, so no read is
    // spent on finding its end.
    void ReadSection(const Section& section, std::string& data)
    {
        in_.Seek(section.offset);
        int64_t remaining = section.length;
        for (;;) {
            Sync();
            const size_t want = static_cast<size_t>(std::min<int64_t>(remaining, static_cast<int64_t>(owner_.chunk_)));
            const size_t old = data.size();
            data.resize(old + want);
            const size_t got = in_.Read(data.data() + old, want);
            data.resize(old + got);
            remaining -= static_cast<int64_t>(got);
            if (got == 0 || remaining == 0 || Cancelled())
                break;
        }
    }

    template <class Out>
    void CopyRest(int64_t remaining, HeadEnd& headEnd, Out&& write)
    {
        std::vector<char> buffer(owner_.chunk_);
        for (;;) {
            Sync();
            const size_t want = static_cast<size_t>(std::min<int64_t>(remaining, static_cast<int64_t>(buffer.size())));
            const size_t got = in_.Read(buffer.data(), want);
            remaining -= static_cast<int64_t>(got);
            headEnd.Pass(buffer.data(), got, write);
            if (got == 0 || remaining == 0 || Cancelled())
                break;
        }
    }

    // Reads the section backwards in chunks (bounded memory) for the last trailer box that
    // stands at or behind the absolute offset from, which lies behind the section's start.
    bool TrailerBoxInFile(const Section& section, int64_t from, const Comment& comment, double (&box)[4])
    {
        const int64_t end = section.offset + section.length;
        std::vector<char> buffer;
        size_t depth = 0;
        // A cancel ends the look-up like a box that is not there.
        for (int64_t below = end; below > from && !Cancelled();) {
            const int64_t start = std::max(from, below - static_cast<int64_t>(owner_.chunk_));
            // One byte more in front: it tells whether a comment at start begins a line.
            const int64_t readStart = start - 1;
            const int64_t readEnd = std::min(end, below + static_cast<int64_t>(kTrailerLineLimit));
            buffer.resize(static_cast<size_t>(readEnd - readStart));
            Sync();
            in_.Seek(readStart);
            const size_t got = in_.Read(buffer.data(), buffer.size());
            const bool atEnd = readStart + static_cast<int64_t>(got) == end;
            const size_t scanEnd = static_cast<size_t>(std::min<int64_t>(below - readStart, static_cast<int64_t>(got)));
            if (LastTrailerBox(buffer.data(), got, 1, scanEnd, atEnd, depth, comment, box))
                return true;
            below = start;
        }
        return false;
    }

    // The box comment c of the text d[0, n) (the whole section when whole, else its start at the
    // section's start): its numbers, or those of its trailer's comment where it defers them.
    std::optional<PageBox> CommentBox(const char* d, size_t n, bool whole, const Section& section, const Comment& c)
    {
        const size_t k = FindKeyword(d, n, c.keyword);
        if (k == std::string::npos)
            return std::nullopt;
        size_t at = k + c.keyword.size();
        while (at < n && d[at] == ' ')
            ++at;
        double numbers[4] = {0, 0, 0, 0};
        size_t lineBreak = 0, depth = 0;
        bool found = false;
        if (!DeferredAt(d, n, at, lineBreak))
            found = TrailerBoxAt(d, n, k, whole, c, numbers);
        else if (whole)
            found = LastTrailerBox(d, n, lineBreak, n, true, depth, c, numbers);
        else
            found = TrailerBoxInFile(section, section.offset + static_cast<int64_t>(lineBreak), c, numbers);
        if (!found)
            return std::nullopt;
        return PageBox{numbers[0], numbers[1], numbers[2], numbers[3]};
    }

    // The page the figure gets: the box given, else the first of the chosen comments it has that
    // reads, else its declared box.
    PageBox ChosenPage(const char* d, size_t n, bool whole, const Section& section, const int32_t (&box)[4])
    {
        if (owner_.hasGiven_)
            return owner_.given_;
        std::vector<const Comment*> comments;
        if (owner_.comment_ == BoxComment::Exact)
            comments.push_back(&kExact);
        if (owner_.comment_ != BoxComment::Declared)
            comments.push_back(&kHiRes);
        for (const Comment* c : comments) {
            if (const std::optional<PageBox> found = CommentBox(d, n, whole, section, *c))
                return *found;
        }
        return PageOf(box);
    }

    // The prefix with normalised line breaks, then the three new lines for the page.
    std::string Head(const std::string& data, const BoxLine& line, const int32_t (&box)[4], const PageBox& page)
    {
        owner_.BoxLeft = box[0];
        owner_.BoxBottom = box[1];
        owner_.BoxRight = box[2];
        owner_.BoxTop = box[3];
        owner_.Page = page;
        std::string lines;
        int32_t whole[4];
        if (AsWholeBox(page, whole))
            CheckedBoxLines(whole, lines);
        else
            FractionalBoxLines(page, lines);
        return NormaliseLineBreaks(data.substr(0, line.keyword)) + lines;
    }

    RewriteResult WriteTemp(const std::string& output)
    {
        TempOutput out;
        if (!Create(out))
            return RewriteResult::CannotWriteTemp;
        const bool written = out.Write(output);
        return out.Close() && written ? RewriteResult::Ok : RewriteResult::CannotWriteTemp;
    }

    EpsRewrite& owner_;
    EpsInput& in_;
};

EpsRewrite::EpsRewrite(RewriteHooks hooks, size_t chunkSize)
    : hooks_(std::move(hooks)), chunk_(std::max<size_t>(chunkSize, 1))
{
}

RewriteResult EpsRewrite::Prepare(const std::string& epsPath, const std::string& tempPath, Route route)
{
    platform::File eps = platform::OpenRegularFile(epsPath);
    tempPath_ = tempPath;
    createdTemp_ = false;
    BoxLeft = BoxBottom = BoxRight = BoxTop = 0;
    // Only a regular file: opening a pipe or a device named like a figure could block for good.
    if (!eps.IsOpen())
        return platform::FileSize(epsPath) >= kSizeLimit ? RewriteResult::TooLarge : RewriteResult::CannotOpen;
    return Prepare(eps, tempPath, route);
}

RewriteResult EpsRewrite::Prepare(platform::File& eps, const std::string& tempPath, Route route)
{
    tempPath_ = tempPath;
    createdTemp_ = false;
    BoxLeft = BoxBottom = BoxRight = BoxTop = 0;
    Page = PageBox();
    try {
        const int64_t size = eps.Size();
        if (size >= kSizeLimit)
            return RewriteResult::TooLarge;
        if (size < 0 || !eps.Seek(0))
            return RewriteResult::CannotOpen;
        EpsInput in(eps);
        Impl impl(*this, in);
        Section section;
        if (const RewriteResult code = impl.FindSection(size, section); code != RewriteResult::Ok)
            return code;
        const bool whole = route == Route::WholeFile ||
                           (route == Route::BySize && section.length <= kWholeFileLimit);
        return whole ? impl.WholeFile(section) : impl.Streamed(section);
    } catch (const TempNotWritten&) {
        return RewriteResult::CannotWriteTemp;
    } catch (const std::exception&) {
        return RewriteResult::Unexpected;
    }
}

std::string EpsRewrite::NormaliseLineBreaks(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

