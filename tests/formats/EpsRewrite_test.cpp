// SPDX-License-Identifier: GPL-3.0-or-later
// The page-setup rewrite on real files, both routes: exact bytes in and out, every code.
#include "formats/StrictInteger.h"
#include "formats/EpsRewrite.h"
#include "platform/Files.h"
#include "tests/convert/Tmpfs.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using testutil::ReadFile;
using testutil::TempDir;

namespace {

using Route = EpsRewrite::Route;

// The three lines that replace the box comment.
std::string Lines(const std::string& w, const std::string& h, const std::string& x, const std::string& y)
{
    // The box is moved to the origin: w and h are its size, x and y its left and bottom edges
    // negated. "72 90 540 702" gives 468 by 612 and a shift of -72 -90. What stood behind the
    // fourth number follows the last break here, at the least the box line's own break, so most
    // expected outputs show an empty line after translate.
    return "%%BoundingBox: 0 0 " + w + " " + h + "\r\n<< /PageSize [" + w + " " + h +
           "] >> setpagedevice\r\ngsave " + x + " " + y + " translate\r\n";
}

// Closes the gsave that the box lines open, so it ends each expected output. It must start a line
// of its own: where the input does not end in a line break, the cases expect one CR LF before it.
const std::string kEnd = "grestore\r\n";
// A box comment put behind those 1001 bytes has 23 bytes left in the streamed route's 1024-byte
// window. kFiller.substr(11) starts the box at 990 instead, so that its four numbers end inside
// the window at 1012 while the 30 letters behind them run past it.
const std::string kFiller(993, 'x');   // "%!PS\r\n" + filler + "\r\n" is 1001 bytes

// Lowest byte first, the order of the numbers in the DOS EPS header: 30 becomes 1E 00 00 00.
std::string Le32(uint32_t v)
{
    // The braces build the string from a list of four characters, so zero bytes are kept; a C
    // string would end at the first of them.
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v >> 16 & 0xFF),
            static_cast<char>(v >> 24 & 0xFF)};
}

// A DOS EPS: the binary header, the PostScript section, then a fake preview.
std::string DosEps(const std::string& postscript, const std::string& preview, uint32_t lengthSlack = 0)
{
    // The size of the header built below: 4 signature bytes, six 4-byte numbers and 2 closing
    // bytes, 4 + 24 + 2 = 30. A change to the header's fields must change this offset, too.
    const uint32_t offset = 30;
    // The slack makes the header claim more PostScript than there is. With an empty preview a
    // slack of 1 is enough to put the section's end one byte past the file's end.
    const uint32_t length = static_cast<uint32_t>(postscript.size()) + lengthSlack;
    // The preview's offset is counted from the real PostScript size, without the slack, so it
    // stays right even when the section's length is false. The last two bytes are given with their
    // count.
    std::string header = "\xC5\xD0\xD3\xC6" + Le32(offset) + Le32(length) + Le32(0) + Le32(0) +
                         Le32(offset + static_cast<uint32_t>(postscript.size())) +
                         Le32(static_cast<uint32_t>(preview.size())) + std::string("\xFF\xFF", 2);
    // The preview follows without a gap, so a rewrite that read one byte too many would carry
    // preview bytes into the output.
    return header + postscript + preview;
}

// Highest byte first, the order of the MacBinary header: Be(130, 2) gives 00 82. A value that
// needs more than the given number of bytes loses its upper ones.
std::string Be(uint32_t v, int bytes)
{
    std::string out;
    // Counts down from the highest byte; for four bytes the shifts are 24, 16, 8 and 0.
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>(v >> (8 * i) & 0xFF);
    return out;
}

// Rounds the size up to the next multiple of 128 and fills with zero bytes: 130 becomes 256, 128
// stays 128.
std::string PadTo128(std::string bytes)
{
    // An empty string gives (0 + 127) / 128 = 0 and stays empty, so a missing fork or secondary
    // header takes no block in the file.
    bytes.resize((bytes.size() + 127) / 128 * 128, '\0');
    return bytes;
}

// A MacBinary EPS: the Finder's 128-byte header, a secondary header, the data fork with the
// PostScript and the resource fork, each padded to 128 bytes. spoil changes one header byte.
struct MacBinaryEps {
    // The members are filled by position in the cases, as in {data, resource, slack, secondary,
    // spoil}, so their order must not change.
    std::string dataFork, resourceFork;
    // Added to the data fork's stated length only. The padding can hide a small slack: a fork of
    // 30 bytes fills a block of 128, so with no resource fork the claim leaves the file only from
    // a slack of 99 on.
    uint32_t lengthSlack = 0;
    // Stands between the header and the data fork. With 130 bytes it takes two blocks, so the
    // PostScript starts at 128 + 256 = 384 instead of 128.
    std::string secondary = "";
    // The offset of a header byte and its new value. The default writes a zero over byte 0, which
    // is zero already, and so changes nothing.
    std::pair<size_t, char> spoil = {0, '\0'};

    // Each replace below takes out as many bytes as it puts in, which keeps the header at exactly
    // 128 bytes and its fields at their offsets.
    std::string Header() const
    {
        std::string h(128, '\0');
        // The first byte is the length of the name, 11. The literal is split because the "f" of
        // the name is a hexadecimal digit and would otherwise be read as part of the escape.
        h.replace(1, 12, "\x0b" "figure1.eps");
        h.replace(65, 8, "EPSFVLRA");
        // Two 4-byte lengths, the data fork's at 83 and the resource fork's at 87. Both are the
        // sizes before padding, so the reader can tell the document's bytes from the zeros behind
        // them.
        h.replace(83, 8, Be(static_cast<uint32_t>(dataFork.size()) + lengthSlack, 4) +
                             Be(static_cast<uint32_t>(resourceFork.size()), 4));
        h.replace(102, 4, "mBIN");
        // The length before padding, 130 rather than 256; a reader has to round it up itself to
        // find the data fork.
        h.replace(120, 2, Be(static_cast<uint32_t>(secondary.size()), 2));
        h[122] = '\x82';
        h[123] = '\x81';
        // Comes last so that it can overwrite any field set above, the name's length at byte 1 for
        // one.
        h[spoil.first] = spoil.second;
        return h;
    }
    std::string File() const
    {
        // The order of the parts is that of the format. A box in the resource fork comes after the
        // document, where a search from the file's end would meet it first; several cases rely on
        // that.
        return Header() + PadTo128(secondary) + PadTo128(dataFork) + PadTo128(resourceFork);
    }
};

// One bit for each route, so that a case can name one or both and the test can ask with a bitwise
// and.
enum Routes { kWhole = 1, kStreamed = 2, kBoth = 3 };

// One input with its expected outcome. The rows are filled by position; a row that leaves out the
// last member runs on both routes.
struct Case {
    std::string name;
    std::string input;
    RewriteResult code;
    std::string output;   // when the code is Ok
    // Cases that depend on the 1024-byte window name a single route, because the whole-file route
    // finds a box that the streamed one cannot see.
    int routes = kBoth;
};

const std::string kDeferredBody = "%%EndComments\nbody\r\x00\n\n%%Trailer\n";

// The codes as the rows pin them: NoBox when no usable comment is met, CorruptBox when the numbers
// do not read or a deferred box has no good later comment, NoPostScript when a container's section
// is cut or too long, and Unexpected when the data ends within the box line or the arithmetic
// leaves 32 bits. The shift of -2147483648 is such an overflow, since its negative does not fit. A
// reversed box gives the size without its sign, but is still shifted by its first two numbers.
std::vector<Case> Cases()
{
    using enum RewriteResult;
    // 22 bytes long, which the window cases count on. Behind the 1001 bytes of filler lines it
    // ends at 1023, so the CR is the window's last byte and its LF the first one outside. Four
    // bytes more in front and the numbers are cut (Unexpected); fourteen more and the keyword
    // itself is cut (NoBox).
    const std::string box = "%%BoundingBox: 1 2 3 4";
    // From 1 2 3 4: the width is 3 - 1 = 2, the height 4 - 2 = 2 and the shift -1 -2.
    const std::string l1234 = Lines("2", "2", "-1", "-2");
    std::vector<Case> cases = {
        {"three CR LF lines",
         "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 72 90 540 702\r\n%%EndComments\r\n", Ok,
         "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 468 612\r\n<< /PageSize [468 612] >> setpagedevice\r\n"
         "gsave -72 -90 translate\r\n\r\n%%EndComments\r\ngrestore\r\n"},
        {"LF only: the head is normalised, the rest kept",
         "%!PS\n%%BoundingBox: 72 90 540 702\n%%EndComments\nshow\n", Ok,
         "%!PS\r\n" + Lines("468", "612", "-72", "-90") + "\r\n%%EndComments\nshow\n" + kEnd},
        {"CR only", "%!PS\r%%BoundingBox: 72 90 540 702\r%%EndComments\r", Ok,
         "%!PS\r\n" + Lines("468", "612", "-72", "-90") + "\r\n%%EndComments\r" + kEnd},
        {"negative box", "%%BoundingBox: -10 -20 90 80\r\n", Ok, Lines("100", "100", "10", "20") + "\r\n" + kEnd},
        {"zero box", "%%BoundingBox: 0 0 0 0\n", Ok, Lines("0", "0", "0", "0") + "\r\n" + kEnd},
        {"reversed box", "%%BoundingBox: 540 702 72 90\n", Ok, Lines("468", "612", "-540", "-702") + "\r\n" + kEnd},
        {"no space after the colon, runs of spaces", "%%BoundingBox:72   90  540    702\r\nX", Ok,
         Lines("468", "612", "-72", "-90") + "\r\nX\r\n" + kEnd},
        {"keyword in small letters", "%%boundingbox: 1 2 3 4\n", Ok, l1234 + "\r\n" + kEnd},
        {"keyword in capitals", "%%BOUNDINGBOX: 1 2 3 4\n", Ok, l1234 + "\r\n" + kEnd},
        {"high-resolution box is not the keyword",
         "%%HiResBoundingBox: 1.5 2 3 4\n%%BoundingBox: 1 2 3 4\n", Ok,
         "%%HiResBoundingBox: 1.5 2 3 4\r\n" + l1234 + "\r\n" + kEnd},
        {"second box comment copied", box + "\n%%Trailer\n%%BoundingBox: 9 9 9 9\n", Ok,
         l1234 + "\r\n%%Trailer\n%%BoundingBox: 9 9 9 9\n" + kEnd},
        {"trailing spaces dropped", box + "   \r\nX\n", Ok, l1234 + "\r\nX\n" + kEnd},
        {"text behind the fourth number", box + " junk\nX\n", Ok, l1234 + "junk\r\nX\n" + kEnd},
        {"lone CR as the last byte", box + "\r", Ok, l1234 + "\r\n" + kEnd},
        {"no final line break: grestore still on a line of its own", box + "\r\nshowpage", Ok,
         l1234 + "\r\nshowpage\r\n" + kEnd},
        {"binary bytes behind the box line untouched", box + std::string("\nbin\r\x00\n\r\r\n\xff\r", 11),
         Ok, l1234 + std::string("\r\nbin\r\x00\n\r\r\n\xff", 12) + "\r\n" + kEnd},
        {"bytes before the keyword are normalised", std::string("\x01\r\x02\n", 4) + box + "\r\n", Ok,
         "\x01\r\n\x02\r\n" + l1234 + "\r\n" + kEnd},
        {"tab between numbers", "%%BoundingBox: 72\t90 540 702 9\r\n", CorruptBox, ""},
        {"tab between numbers, the data ending in the scan", "%%BoundingBox: 72\t90 540 702\r\n", Unexpected, ""},
        {"fraction", "%%BoundingBox: 72.5 90 540 702\r\n", CorruptBox, ""},
        {"hexadecimal numbers parse", "%%BoundingBox: $10 x10 0x10 0X20\n", Ok, Lines("0", "16", "-16", "-16") + "\r\n" + kEnd},
        {"box line is the last, no break", box, Unexpected, ""},
        {"data ends inside the numbers", "%%BoundingBox: 1 2", Unexpected, ""},
        {"box wider than 32 bits", "%%BoundingBox: -2147483648 0 2147483647 1\n", Unexpected, ""},
        {"shift of the smallest number", "%%BoundingBox: -2147483648 0 0 1\n", Unexpected, ""},
        {"empty file", "", NoBox, ""},
        {"no box", "%!PS\nshowpage\n", NoBox, ""},
        {"deferred box", "%!PS\n%%BoundingBox: (atend)\n" + kDeferredBody + "%%BoundingBox: 5 6 25 46\n%%EOF\n", Ok,
         "%!PS\r\n" + Lines("20", "40", "-5", "-6") + "\r\n" + kDeferredBody + "%%BoundingBox: 5 6 25 46\n%%EOF\n" + kEnd},
        {"deferred box: spaces, the last good comment, one at the very end",
         "%%BoundingBox:  (atend)  \r\nA\n%%BoundingBox: 1 1 2 2\n%%BoundingBox: 0 0 10 10", Ok,
         Lines("10", "10", "0", "0") + "\r\nA\n%%BoundingBox: 1 1 2 2\n%%BoundingBox: 0 0 10 10\r\n" + kEnd},
        {"deferred box: a broken later comment is passed over",
         "%%BoundingBox: (atend)\nA\n%%BoundingBox: 1 1 3 3\n%%BoundingBox: 1 x 2 2\n%%BoundingBox: 1 2\n", Ok,
         Lines("2", "2", "-1", "-1") + "\r\nA\n%%BoundingBox: 1 1 3 3\n%%BoundingBox: 1 x 2 2\n%%BoundingBox: 1 2\n" + kEnd},
        {"deferred box without a later comment", "%%BoundingBox: (atend)\n%%EOF\n", CorruptBox, ""},
        {"deferred box with tabs in the later comment", "%%BoundingBox: (atend)\n%%BoundingBox: 1\t2 3 4\n", CorruptBox, ""},
        {"deferred form without its line break", "%%BoundingBox: (atend)", Unexpected, ""},
        {"DOS EPS: only the PostScript section",
         DosEps("%!PS\r\n" + box + "\r\nbody\n", std::string("II*\0\r\n\x0d\x0a", 8)), Ok,
         "%!PS\r\n" + l1234 + "\r\nbody\n" + kEnd},
        {"DOS EPS with a deferred box",
         DosEps("%%BoundingBox: (atend)\nB\n%%BoundingBox: 0 0 7 8\n", "%%BoundingBox: 0 0 99 99\n"), Ok,
         Lines("7", "8", "0", "0") + "\r\nB\n%%BoundingBox: 0 0 7 8\n" + kEnd},
        {"DOS EPS shorter than its header", "\xC5\xD0\xD3\xC6\x1E\0\0\0", RewriteResult::NoPostScript, ""},
        {"DOS EPS whose section runs past the end", DosEps("%!PS\r\n" + box + "\r\n", "", 1), NoPostScript, ""},
        {"MacBinary: only the data fork",
         MacBinaryEps{"%!PS\r\n" + box + "\r\nbody\n", "%%BoundingBox: 9 9 9 9\n) }"}.File(), Ok,
         "%!PS\r\n" + l1234 + "\r\nbody\n" + kEnd},
        {"MacBinary with a deferred box, another box in the resource fork",
         MacBinaryEps{"%%BoundingBox: (atend)\nB\n%%BoundingBox: 0 0 7 8\n", "%%BoundingBox: 0 0 99 99\n"}.File(), Ok,
         Lines("7", "8", "0", "0") + "\r\nB\n%%BoundingBox: 0 0 7 8\n" + kEnd},
        {"MacBinary II with a secondary header",
         MacBinaryEps{box + "\nbody", "", 0, std::string(130, 's')}.File(), Ok, l1234 + "\r\nbody\r\n" + kEnd},
        {"MacBinary with an empty data fork", MacBinaryEps{"", box + "\n"}.File(), NoBox, ""},
        {"MacBinary whose data fork runs past the end", MacBinaryEps{"%!PS\r\n" + box + "\r\n", "", 129}.File(),
         NoPostScript, ""},
        {"a MacBinary header cut short is not one", MacBinaryEps{"%!PS\r\n" + box + "\r\n", ""}.Header().substr(0, 127),
         NoBox, ""},
        {"an embedded document's box is not the document's",
         "%!PS\n%%Page: 1 1\n%%BeginDocument: fig.eps\n%!PS\n%%BoundingBox: 9 9 9 9\n%%EndDocument\nshowpage\n",
         NoBox, ""},
        {"the document's own box behind an embedded one",
         "%!PS\n%%BeginDocument: fig.eps\n%%BoundingBox: 9 9 9 9\n%%EndDocument\n" + box + "\nX\n", Ok,
         "%!PS\r\n%%BeginDocument: fig.eps\r\n%%BoundingBox: 9 9 9 9\r\n%%EndDocument\r\n" + l1234 + "\r\nX\n" + kEnd},
        {"nested embedded documents",
         "%%BeginDocument: a\r%%BeginDocument\r%%EndDocument\r%%BoundingBox: 9 9 9 9\r%%EndDocument  \r" + box + "\r",
         Ok,
         "%%BeginDocument: a\r\n%%BeginDocument\r\n%%EndDocument\r\n%%BoundingBox: 9 9 9 9\r\n%%EndDocument  \r\n" +
             l1234 + "\r\n" + kEnd},
        {"an embedded document starts only at a line's start, with the whole word",
         "x %%BeginDocument: a\n%%BeginDocumentation\n%%begindocument: b\n" + box + "\n", Ok,
         "x %%BeginDocument: a\r\n%%BeginDocumentation\r\n%%begindocument: b\r\n" + l1234 + "\r\n" + kEnd},
        {"a stray end of an embedded document changes nothing", "%%EndDocument\n" + box + "\n", Ok,
         "%%EndDocument\r\n" + l1234 + "\r\n" + kEnd},
        {"an embedded document never ended hides every later box",
         "%%BeginDocument: cut.eps\n%%BoundingBox: 9 9 9 9\n%%EndDocumentX\n" + box + "\n", NoBox, ""},
        {"deferred box: an embedded document's trailer behind the document's is passed over",
         "%%BoundingBox: (atend)\nA\n" + box + "\n%%BeginDocument: f\n%%BoundingBox: 9 9 9 9\n%%EndDocument\n", Ok,
         l1234 + "\r\nA\n" + box + "\n%%BeginDocument: f\n%%BoundingBox: 9 9 9 9\n%%EndDocument\n" + kEnd},
        {"deferred box: only nested embedded documents have one",
         "%%BoundingBox: (atend)\n%%BeginDocument: a\n%%BeginDocument: b\n%%EndDocument\n%%BoundingBox: 9 9 9 9\n"
         "%%EndDocument\n",
         CorruptBox, ""},
        {"deferred box: a comment within a line ends no embedded document (at a read's start, too)",
         "%%BoundingBox: (atend)\n" + box + "\n%%BeginDocument: f\nx%%EndDocument\n%%BoundingBox: 19 19 19 9\n%%EndDocument\r\n",
         Ok, l1234 + "\r\n" + box + "\n%%BeginDocument: f\nx%%EndDocument\n%%BoundingBox: 19 19 19 9\n%%EndDocument\r\n" + kEnd},
        {"box beyond the first 1024 bytes", "%!PS\n" + kFiller + kFiller + "\n" + box + "\n", Ok,
         "%!PS\r\n" + kFiller + kFiller + "\r\n" + l1234 + "\r\n" + kEnd, kWhole},
        {"streamed: box beyond the first 1024 bytes", "%!PS\n" + kFiller + kFiller + "\n" + box + "\n", NoBox, "",
         kStreamed},
        {"streamed: box line cut by the window", "%!PS\r\n" + kFiller + "\r\nxxxx" + box + "\r\n", Unexpected, "",
         kStreamed},
        {"streamed: keyword cut by the window", "%!PS\r\n" + kFiller + "\r\nxxxxxxxxxxxxxx" + box + "\r\n", NoBox, "",
         kStreamed},
        {"CR as the window's last byte and LF behind it are one break", "%!PS\r\n" + kFiller + "\r\n" + box + "\r\nrest\n",
         Ok, "%!PS\r\n" + kFiller + "\r\n" + l1234 + "\r\nrest\n" + kEnd},
        {"the box line's text runs past the window to its LF",
         "%!PS\r\n" + kFiller.substr(11) + "\r\n" + box + " " + std::string(30, 'j') + "\nrest\n", Ok,
         "%!PS\r\n" + kFiller.substr(11) + "\r\n" + l1234 + std::string(30, 'j') + "\r\nrest\n" + kEnd},
        {"an embedded document ending beyond the first 1024 bytes",
         "%!PS\n%%BeginDocument: f\n%%BoundingBox: 9 9 9 9\n" + kFiller + "\n%%EndDocument\n" + box + "\n", Ok,
         "%!PS\r\n%%BeginDocument: f\r\n%%BoundingBox: 9 9 9 9\r\n" + kFiller + "\r\n%%EndDocument\r\n" + l1234 +
             "\r\n" + kEnd,
         kWhole},
        {"streamed: an embedded document open at the window's end",
         "%!PS\n%%BeginDocument: f\n%%BoundingBox: 9 9 9 9\n" + kFiller + "\n%%EndDocument\n" + box + "\n", NoBox, "",
         kStreamed},
        {"deferred box: a later comment within 4096 bytes of its keyword is taken",
         "%%BoundingBox: (atend)\nA\n%%BoundingBox:" + std::string(4000, ' ') + "1 2 3 4\n", Ok,
         l1234 + "\r\nA\n%%BoundingBox:" + std::string(4000, ' ') + "1 2 3 4\n" + kEnd},
        {"deferred box: a longer one is not, on either route",
         "%%BoundingBox: (atend)\nA\n%%BoundingBox:" + std::string(5000, ' ') + "1 2 3 4\n", CorruptBox, ""},
    };
    // A header that MacBinary does not allow: the whole file is taken for the PostScript, as
    // it would be for any other bytes before it.
    const std::pair<size_t, char> spoils[] = {{0, '\x01'}, {1, '\0'}, {1, '\x40'}, {68, 'f'}, {74, '\x01'}, {82, '\x01'}};
    // Each pair breaks one header byte, for example {68, 'f'} turns the file type EPSF into EPSf,
    // and {1, '\x40'} states a name of 64 bytes.
    for (const auto& spoil : spoils) {
        // The data fork is 35 bytes long and the resource fork 4, so neither length puts a CR or
        // LF byte into the header. Such a byte would be normalised like any other before the box,
        // and the expected output would no longer start with the plain header.
        const MacBinaryEps mac{"%!PS\r\n" + box + "\r\nbody\n", "rsrc", 0, "", spoil};
        // Kept whole because the expected output below needs its tail, with the padding and the
        // resource fork.
        const std::string file = mac.File();
        // The offset 128 + 6 + 22 = 156 skips the header, the first line and the box comment. What
        // remains is copied as it is, down to the zeros that pad the resource fork; as these are
        // no line break, a CR LF is expected before grestore.
        cases.push_back({"not MacBinary: header byte " + std::to_string(spoil.first) + " spoilt", file, Ok,
                         mac.Header() + "%!PS\r\n" + l1234 + file.substr(128 + 6 + box.size()) + "\r\n" + kEnd});
    }
    return cases;
}

// Small chunks, so that every boundary rule is crossed.
constexpr size_t kSmallChunk = 5;

// Runs each case on the routes it names and checks four things: the code, the untouched input,
// whether a temporary file was made, and what it holds.
TEST(EpsRewrite, TableOfInputsOnBothRoutes)
{
    for (const Case& c : Cases()) {
        for (Route route : {Route::WholeFile, Route::Streamed}) {
            // The route is turned into its bit; a case without that bit is left out for this
            // route.
            if (!(c.routes & (route == Route::WholeFile ? kWhole : kStreamed)))
                continue;
            const char* routeName = route == Route::WholeFile ? "whole file" : "streamed";
            SCOPED_TRACE(c.name + " / " + routeName);
            // A new folder for each run, since the rewrite refuses a temporary name that is
            // already taken.
            TempDir dir;
            const std::string eps = dir.Write("in.eps", c.input);
            // No callbacks are given, so the run can neither be cancelled nor report progress.
            EpsRewrite rewrite({}, kSmallChunk);
            const RewriteResult code = rewrite.Prepare(eps, dir / "vellora.tmp-of-eps", route);
            // An assertion that ends the test, because the checks below depend on the code being
            // the expected one.
            ASSERT_EQ(c.code, code);
            EXPECT_EQ(c.input, ReadFile(eps));
            // The streamed route makes its temporary file before it knows whether the box is good,
            // so even NoBox leaves one. Only a container without a usable section is found out
            // earlier. The whole-file route makes the file for Ok alone.
            const bool streamedAfterOpen = route == Route::Streamed && c.code != RewriteResult::NoPostScript;
            EXPECT_EQ(code == RewriteResult::Ok || streamedAfterOpen, rewrite.CreatedTemp());
            if (code == RewriteResult::Ok) {
                EXPECT_EQ(c.output, ReadFile(dir / "vellora.tmp-of-eps"));
            } else if (rewrite.CreatedTemp() && code != RewriteResult::Unexpected) {
                // Reached for NoBox and CorruptBox on the streamed route. For Unexpected the
                // content is not checked, so no caller should count on an empty file there.
                EXPECT_EQ("", ReadFile(dir / "vellora.tmp-of-eps")) << "a failed streamed rewrite writes nothing";
            }
        }
    }
}

// The box chosen for the page: a fractional comment's box (directly, deferred to the trailer,
// in a DOS EPS or a MacBinary one), the declared box where it has none that reads, or a box
// given; the declared box still stands first in the file, and every other byte as without.
TEST(EpsRewrite, TheChosenBoxGivesThePageOnBothRoutes)
{
    // The size is 594 - 18 = 576 by 612 - 180 = 432. The fractional boxes below lie just inside
    // this one, so each choice gives a different page.
    const std::string declared = "%%BoundingBox: 18 180 594 612\n";
    // Includes the line break of the box comment itself, which follows the three lines.
    const std::string declaredLines = Lines("576", "432", "-18", "-180") + "\r\n";
    const std::string hires = "%%HiResBoundingBox: 18.5 180.25 594 612\n";
    // The page takes the exact size, 594 - 18.5 = 575.5 by 612 - 180.25 = 431.75, while the box
    // comment must hold whole numbers and is rounded up to 576 by 432, so that nothing is cut off.
    const std::string hiresLines = "%%BoundingBox: 0 0 576 432\r\n<< /PageSize [575.5 431.75] >> setpagedevice\r\n"
                                   "gsave -18.5 -180.25 translate\r\n\r\n";
    const std::string exact = "%%ExactBoundingBox: 18.125 180 594 611.5\n";
    // 594 - 18.125 = 575.875 by 611.5 - 180 = 431.5, again rounded up for the box comment.
    const std::string exactLines = "%%BoundingBox: 0 0 576 432\r\n<< /PageSize [575.875 431.5] >> setpagedevice\r\n"
                                   "gsave -18.125 -180 translate\r\n\r\n";
    // Ends in LF, but is expected with CR LF: it stands before the box and belongs to the
    // normalised head.
    const std::string figure = "%!PS-Adobe-3.0 EPSF-3.0\n";
    const struct {
        const char* name;
        std::string input;
        // A wish rather than a demand: a missing exact box falls back to the HiRes one, and a
        // missing or unreadable HiRes box to the declared one.
        BoxComment comment;
        // Empty where the box is to come from the file's comments.
        std::optional<PageBox> given;
        std::string output;
        // In the document's own coordinates, before the move to the origin.
        PageBox page;
    } cases[] = {
        {"declared, a fractional box beside it", declared + hires, BoxComment::Declared, {},
         declaredLines + hires + kEnd, {18, 180, 594, 612}},
        {"HiRes", figure + declared + hires, BoxComment::HiRes, {}, "%!PS-Adobe-3.0 EPSF-3.0\r\n" + hiresLines + hires + kEnd,
         {18.5, 180.25, 594, 612}},
        {"HiRes before the declared box", hires + declared, BoxComment::HiRes, {},
         "%%HiResBoundingBox: 18.5 180.25 594 612\r\n" + hiresLines + kEnd, {18.5, 180.25, 594, 612}},
        {"HiRes of whole numbers, as matplotlib writes them",
         declared + "%%HiResBoundingBox: 18.000000 180.000000 594.000000 612.000000\n", BoxComment::HiRes, {},
         declaredLines + "%%HiResBoundingBox: 18.000000 180.000000 594.000000 612.000000\n" + kEnd, {18, 180, 594, 612}},
        {"HiRes missing: the declared box", declared, BoxComment::HiRes, {}, declaredLines + kEnd, {18, 180, 594, 612}},
        {"HiRes that does not read: the declared box", declared + "%%HiResBoundingBox: 18.5 x 594 612\n",
         BoxComment::HiRes, {}, declaredLines + "%%HiResBoundingBox: 18.5 x 594 612\n" + kEnd, {18, 180, 594, 612}},
        {"HiRes with signs and an exponent", "%%BoundingBox: -1 -1 150 21\n%%HiResBoundingBox: -0.5 -.25 1.5e2 +20.25\n",
         BoxComment::HiRes, {},
         "%%BoundingBox: 0 0 151 21\r\n<< /PageSize [150.5 20.5] >> setpagedevice\r\ngsave 0.5 0.25 translate\r\n\r\n"
         "%%HiResBoundingBox: -0.5 -.25 1.5e2 +20.25\n" + kEnd,
         {-0.5, -0.25, 150, 20.25}},
        {"HiRes deferred: the trailer's last one",
         "%%BoundingBox: (atend)\n%%HiResBoundingBox: (atend)\nB\n%%Trailer\n%%BoundingBox: 0 0 8 8\n"
         "%%HiResBoundingBox: 0 0 1 1\n%%HiResBoundingBox: 0.5 0 7.25 8\n",
         BoxComment::HiRes, {},
         "%%BoundingBox: 0 0 7 8\r\n<< /PageSize [6.75 8] >> setpagedevice\r\ngsave -0.5 0 translate\r\n\r\n"
         "%%HiResBoundingBox: (atend)\nB\n%%Trailer\n%%BoundingBox: 0 0 8 8\n%%HiResBoundingBox: 0 0 1 1\n"
         "%%HiResBoundingBox: 0.5 0 7.25 8\n" + kEnd,
         {0.5, 0, 7.25, 8}},
        {"HiRes only in an embedded document: the declared box",
         declared + "%%BeginDocument: a.eps\n" + hires + "%%EndDocument\n", BoxComment::HiRes, {},
         declaredLines + "%%BeginDocument: a.eps\n" + hires + "%%EndDocument\n" + kEnd, {18, 180, 594, 612}},
        {"exact", declared + hires + exact, BoxComment::Exact, {}, exactLines + hires + exact + kEnd,
         {18.125, 180, 594, 611.5}},
        {"exact missing: as HiRes", declared + hires, BoxComment::Exact, {}, hiresLines + hires + kEnd,
         {18.5, 180.25, 594, 612}},
        {"a DOS EPS's HiRes box", DosEps(declared + hires, hires + "%%HiResBoundingBox: 0 0 1 1\n"), BoxComment::HiRes,
         {}, hiresLines + hires + kEnd, {18.5, 180.25, 594, 612}},
        {"a MacBinary EPS's HiRes box, another in its resource fork",
         MacBinaryEps{declared + hires, "%%HiResBoundingBox: 0 0 1 1\n"}.File(), BoxComment::HiRes, {},
         hiresLines + hires + kEnd, {18.5, 180.25, 594, 612}},
        {"a box given", declared + hires, BoxComment::HiRes, PageBox{5, 6, 25, 46},
         Lines("20", "40", "-5", "-6") + "\r\n" + hires + kEnd, {5, 6, 25, 46}},
    };
    for (const auto& c : cases) {
        for (Route route : {Route::WholeFile, Route::Streamed}) {
            SCOPED_TRACE(std::string(c.name) + (route == Route::WholeFile ? " / whole file" : " / streamed"));
            TempDir dir;
            const std::string eps = dir.Write("in.eps", c.input);
            EpsRewrite rewrite({}, kSmallChunk);
            rewrite.UseBox(c.comment);
            // Set after the comment, and it wins: the last case asks for HiRes, has a good HiRes
            // comment, and still expects 5 6 25 46.
            if (c.given)
                rewrite.UseBox(*c.given);
            ASSERT_EQ(rewrite.Prepare(eps, dir / "vellora.tmp-of-eps", route), RewriteResult::Ok);
            EXPECT_EQ(ReadFile(dir / "vellora.tmp-of-eps"), c.output);
            // Page must report the box really used, fallback included, not the one asked for.
            EXPECT_DOUBLE_EQ(rewrite.Page.left, c.page.left);
            EXPECT_DOUBLE_EQ(rewrite.Page.bottom, c.page.bottom);
            EXPECT_DOUBLE_EQ(rewrite.Page.right, c.page.right);
            EXPECT_DOUBLE_EQ(rewrite.Page.top, c.page.top);
        }
    }
}

TEST(EpsRewrite, MissingOrUnreadableInputIsCannotOpen)
{
    TempDir dir;
    EpsRewrite rewrite({});
    EXPECT_EQ(RewriteResult::CannotOpen, rewrite.Prepare(dir / "missing.eps", dir / "t"));
    // A folder may carry the name of a figure; it exists, but cannot be read as a file.
    EXPECT_EQ(RewriteResult::CannotOpen, rewrite.Prepare(dir.MakeDir("folder.eps"), dir / "t"));
    // The input is opened before the temporary file is made, so a failure here leaves nothing to
    // delete.
    EXPECT_FALSE(rewrite.CreatedTemp());
    EXPECT_FALSE(platform::PathExists(dir / "t"));
}

// The temporary file is always a new one: a name already taken, a planted link above all, is
// never written through.
TEST(EpsRewrite, TakenTemporaryNameIsNeverWrittenThrough)
{
    TempDir dir;
    const std::string eps = dir.Write("in.eps", "%%BoundingBox: 1 2 3 4\n");
    const std::string victim = dir.Write("victim", "a user's file");
#ifndef _WIN32
    ASSERT_EQ(0, symlink(victim.c_str(), (dir / "vellora.tmp-of-eps").c_str()));
#else
    testutil::WriteFile(dir / "vellora.tmp-of-eps", "a user's file");   // links need rights users rarely have
#endif
    // The same obstacle has a different code on each route, so a caller has to handle both.
    const std::pair<Route, RewriteResult> routes[] = {{Route::WholeFile, RewriteResult::CannotWriteTemp},
                                            {Route::Streamed, RewriteResult::CannotCreateStreamedTemp}};
    for (const auto& [route, code] : routes) {
        EpsRewrite rewrite({});
        EXPECT_EQ(code, rewrite.Prepare(eps, dir / "vellora.tmp-of-eps", route));
        // A caller that deletes the temporary file must go by this flag. Were it true here,
        // somebody else's file would be removed.
        EXPECT_FALSE(rewrite.CreatedTemp());
        EXPECT_EQ("a user's file", ReadFile(victim));
        // Through the link this reads the victim once more; where a plain file was planted, it
        // checks that file.
        EXPECT_EQ("a user's file", ReadFile(dir / "vellora.tmp-of-eps"));
    }
}

// A full disk: both routes report that the temporary file cannot be written; the file made
// is the caller's to delete.
TEST(EpsRewrite, FullDiskWhileWritingTheTemporaryFile)
{
    TempDir dir;
    // The input lies outside the small disk, and its 200000 bytes cannot fit into the 64 KiB where
    // the copy goes.
    const std::string eps = dir.Write("in.eps", "%%BoundingBox: 1 2 3 4\n" + std::string(200000, 'x'));
    const std::string full = dir.MakeDir("full");
    testutil::Tmpfs tmpfs(full, "64k");
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    // Unlike a taken name, a failed write has the same code on both routes.
    const std::pair<Route, RewriteResult> routes[] = {{Route::WholeFile, RewriteResult::CannotWriteTemp}, {Route::Streamed, RewriteResult::CannotWriteTemp}};
    for (const auto& [route, code] : routes) {
        EpsRewrite rewrite({});
        EXPECT_EQ(code, rewrite.Prepare(eps, testutil::PathIn(full, "vellora.tmp-of-eps"), route));
        // True although the rewrite failed: the file exists, perhaps half written, and has to be
        // deleted.
        EXPECT_TRUE(rewrite.CreatedTemp());
        EXPECT_EQ(testutil::PathIn(full, "vellora.tmp-of-eps"), rewrite.TempEpsPath());
        // Needed before the next route, which would otherwise meet a taken name and a disk that is
        // already full.
        platform::DeleteFile(rewrite.TempEpsPath());
    }
}

TEST(EpsRewrite, CancelKeepsWhatWasReadAndStillCloses)
{
    // 5 bytes for the first line, 23 for the box line and its break, and the A. A chunk of 29 thus
    // ends right behind the A.
    const std::string head = "%!PS\n%%BoundingBox: 1 2 3 4\nA";   // 29 bytes
    const std::string tail(3000, 'z');
    struct Expect {
        Route route;
        size_t chunk;
        std::string output;
    };
    const std::string lines = "%!PS\r\n" + Lines("2", "2", "-1", "-2") + "\r\nA";
    // Whole file: one 29-byte chunk is read. Streamed: the 1024-byte window, then one chunk.
    const Expect expects[] = {
        {Route::WholeFile, 29, lines + "\r\n" + kEnd},
        {Route::Streamed, 100, lines + std::string(1024 - 29 + 100, 'z') + "\r\n" + kEnd},
    };
    // The streamed window holds the 29 bytes of the head and 995 of the tail; the chunk of 100
    // after it makes 1095 letters z, the count the expected output computes.
    for (const Expect& e : expects) {
        TempDir dir;
        const std::string eps = dir.Write("in.eps", head + tail);
        int syncs = 0;
        // The second callback asks for a cancel from its first call on. One chunk is still handled
        // each time, so the question comes after a read, not before it.
        EpsRewrite rewrite({[&] { ++syncs; }, [] { return true; }}, e.chunk);
        // A cancel is no error here: the code is Ok and the shorter file still ends in grestore,
        // so the caller has to know by itself that it cancelled.
        ASSERT_EQ(RewriteResult::Ok, rewrite.Prepare(eps, dir / "t.eps", e.route));
        EXPECT_EQ(e.output, ReadFile(dir / "t.eps"));
        EXPECT_GE(syncs, 1);
    }
}

TEST(EpsRewrite, CancelDuringTheWholeFileReadCanLeaveNoBox)
{
    TempDir dir;
    const std::string eps = dir.Write("in.eps", "%!PS\n%%BoundingBox: 1 2 3 4\n");
    // With chunks of 4 bytes only "%!PS" is read before the cancel, so the box in the second line
    // is never seen. NoBox after a cancel therefore says nothing about the file.
    EpsRewrite rewrite({{}, [] { return true; }}, 4);
    EXPECT_EQ(RewriteResult::NoBox, rewrite.Prepare(eps, dir / "t.eps", Route::WholeFile));
}

// Files above the whole-file limit take the streamed route with its real chunk size.
TEST(EpsRewrite, LargeFilesStreamInBoundedChunks)
{
    std::string body;
    // Mixes LF and CR line ends and puts a byte of changing value, zero included, behind each of
    // them. Any normalising or text handling past the box line would show up in the comparison.
    for (int i = 0; body.size() < 3 * 1048576; ++i)
        body += "line " + std::to_string(i) + (i % 3 ? "\n" : "\r") + std::string(1, static_cast<char>(i & 0xFF));
    // With a final break the expected outputs need no extra CR LF before grestore.
    body += "\n";
    const std::string box = "%%BoundingBox: 1 2 3 4";
    const std::string l1234 = Lines("2", "2", "-1", "-2");
    struct Big {
        const char* name;
        std::string input, output;
    };
    // The DOS EPS has 5000 CR bytes as its preview, none of which may reach the output. The
    // deferred one needs a look-up from the file's end before the copy can start.
    const Big bigs[] = {
        {"plain", "%!PS\n" + box + "\n" + body, "%!PS\r\n" + l1234 + "\r\n" + body + kEnd},
        {"DOS EPS", DosEps("%!PS\n" + box + "\n" + body, std::string(5000, '\r')),
         "%!PS\r\n" + l1234 + "\r\n" + body + kEnd},
        {"deferred, trailer at the tail", "%%BoundingBox: (atend)\n" + body + "\n" + "%%BoundingBox: 0 0 3 4\n",
         Lines("3", "4", "0", "0") + "\r\n" + body + "\n%%BoundingBox: 0 0 3 4\n" + kEnd},
    };
    for (const Big& b : bigs) {
        SCOPED_TRACE(b.name);
        TempDir dir;
        const std::string eps = dir.Write("big.eps", b.input);
        int syncs = 0;
        EpsRewrite rewrite({[&] { ++syncs; }, [] { return false; }});
        // No route is named, so the size decides.
        ASSERT_EQ(RewriteResult::Ok, rewrite.Prepare(eps, dir / "t.eps"));
        // Compared as a plain truth value, so a failure does not print megabytes of text.
        EXPECT_TRUE(ReadFile(dir / "t.eps") == b.output);
        // Three MiB and a little more take about four chunks; the limit leaves room for the
        // look-up of the deferred box.
        EXPECT_LE(syncs, 12) << "one hand-over per chunk of 1 MiB";
    }
}

// Only regular files are read: a pipe named like a figure would block the open for good.
TEST(EpsRewrite, APipeNamedLikeAFigureIsNotOpened)
{
    TempDir dir;
#ifndef _WIN32
    const std::string pipe = dir / "pipe.eps";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0644));
#else
    const std::string pipe = dir / "nul.eps";   // the null device, in every folder
#endif
    EpsRewrite rewrite({});
    // Nobody opens the pipe's other end, so a rewrite that tried to read it would hang this test
    // instead of failing it.
    EXPECT_EQ(RewriteResult::CannotOpen, rewrite.Prepare(pipe, dir / "t.eps"));
    EXPECT_FALSE(rewrite.CreatedTemp());
}

// The look-up of a deferred box reads the file backwards; a cancel ends it after one chunk.
TEST(EpsRewrite, CancelEndsTheDeferredBoxLookUp)
{
    TempDir dir;
    // About a hundred chunks of 1000 bytes with no later box in them, so a look-up that ignored
    // the cancel would go far over the limit below.
    const std::string eps = dir.Write("in.eps", "%%BoundingBox: (atend)\n" + std::string(100000, 'q'));
    int syncs = 0;
    EpsRewrite rewrite({[&] { ++syncs; }, [] { return true; }}, 1000);
    // A look-up cut short ends like one that found nothing, with the code for a deferred box that
    // has no later comment.
    EXPECT_EQ(RewriteResult::CorruptBox, rewrite.Prepare(eps, dir / "t.eps", Route::Streamed));
    EXPECT_LE(syncs, 4) << "not the whole file read back to front";
}

TEST(EpsRewrite, DeferredBoxSearchCrossesChunksBackwards)
{
    TempDir dir;
    const std::string trailer = "%%BoundingBox: 10 20 30 40\n";
    // The trailer starts at 23 + 1500 = 1523, outside the first window, and has 7000 bytes behind
    // it, so it is found only by reading back from the end.
    const std::string input = "%%BoundingBox: (atend)\n" + std::string(1500, 'q') + trailer + std::string(7000, 'w');
    const std::string eps = dir.Write("in.eps", input);
    // The keyword is 14 bytes long, so with 7-byte chunks no single read can hold it; the search
    // has to join neighbouring chunks.
    EpsRewrite rewrite({}, 7);
    ASSERT_EQ(RewriteResult::Ok, rewrite.Prepare(eps, dir / "t.eps", Route::Streamed));
    // The first 23 bytes are the deferred box comment and its LF; the rest is expected unchanged.
    EXPECT_TRUE(Lines("20", "20", "-10", "-20") + "\r\n" + input.substr(23) + "\r\n" + kEnd == ReadFile(dir / "t.eps"));
    // These members keep the numbers as the trailer gives them, not the box moved to the origin.
    EXPECT_EQ(10, rewrite.BoxLeft);
    EXPECT_EQ(40, rewrite.BoxTop);
}

TEST(EpsRewrite, NormaliseLineBreaks)
{
    // CR LF counts as one break, but LF CR as two, hence the empty line at the end.
    EXPECT_EQ("a\r\nb\r\nc\r\nd\r\n\r\n", EpsRewrite::NormaliseLineBreaks("a\r\nb\rc\nd\n\r"));
    // Text without a break gets none added.
    EXPECT_EQ("plain", EpsRewrite::NormaliseLineBreaks("plain"));
}

struct IntCase {
    const char* text;
    bool ok;
    // What the output holds after the call; for a text that is refused this is 0.
    int32_t value;
};

// Leading spaces are allowed, but no tab and nothing behind the number. Hexadecimal starts with $,
// x or 0x in either case, takes no sign, and is read as a 32-bit pattern: $FFFFFFFF is -1 and
// $100000000 is too long. Leading zeros do not mean octal, so 0012 is 12.
TEST(TryParseInt, Table)
{
    const IntCase cases[] = {
        {"0", true, 0},           {"42", true, 42},        {"  42", true, 42},     {"+7", true, 7},
        {"-7", true, -7},         {"-0", true, 0},         {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},                  {"2147483648", false, 0},
        {"-2147483649", false, 0},                         {"$FFFFFFFF", true, -1},
        {"x10", true, 16},        {"X1f", true, 31},       {"0x7FFFFFFF", true, INT32_MAX},
        {"0X80000000", true, INT32_MIN},                   {"$100000000", false, 0},
        {"", false, 0},           {"   ", false, 0},       {"+", false, 0},        {"42 ", false, 0},
        {"4 2", false, 0},        {"72.5", false, 0},      {"\t1", false, 0},      {"1\r", false, 0},
        {"-$10", false, 0},       {"$", false, 0},         {"0x", false, 0},       {"--1", false, 0},
        {"0012", true, 12},       {"$g", false, 0},
    };
    for (const IntCase& c : cases) {
        // 99 is the expected value of no row, so the check below proves that a refused text sets
        // the output to 0 instead of leaving it alone.
        int32_t value = 99;
        EXPECT_EQ(c.ok, TryParseInt(c.text, value)) << '"' << c.text << '"';
        EXPECT_EQ(c.value, value) << '"' << c.text << '"';
    }
}

// The numbers of a fractional box comment, read alike in every locale.
TEST(TryParseDecimal, Table)
{
    // Stricter than the integers: no leading spaces, no hexadecimal. At least one digit is needed,
    // before or after the point, and an exponent needs digits of its own. Words such as inf and
    // nan are refused, and so is 1e400, which is too large for a double.
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"0", true, 0},         {"18.5", true, 18.5},   {"-0.25", true, -0.25}, {"+3", true, 3},
        {".5", true, 0.5},      {"5.", true, 5},        {"1.5e2", true, 150},   {"2E-1", true, 0.2},
        {"594.000000", true, 594},
        {"", false, 0},         {".", false, 0},        {"-", false, 0},        {"1,5", false, 0},
        {" 1", false, 0},       {"1 ", false, 0},       {"1e", false, 0},       {"1e+", false, 0},
        {"inf", false, 0},      {"nan", false, 0},      {"1e400", false, 0},    {"0x10", false, 0},
        {"1.2.3", false, 0},    {"--1", false, 0},      {"+-1", false, 0},
    };
    for (const auto& c : cases) {
        // As for the integers, a refused text must set the output to 0, not leave the 99.
        double value = 99;
        EXPECT_EQ(c.ok, TryParseDecimal(c.text, value)) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(c.value, value) << '"' << c.text << '"';
    }
}

}  // namespace
