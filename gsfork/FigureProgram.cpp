// SPDX-License-Identifier: GPL-3.0-or-later
#include "gsfork/FigureProgram.h"

#include <cstdio>
#include <iterator>

namespace gsfork {

std::string PsString(const std::string& text)
{
    std::string out = "(";
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
            c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        }
    }
    return out + ")";
}

namespace {

// What a per-file Ghostscript does with its device at its end, without the rest of its ending:
// what the figure printed is flushed; with systemdict on top of the dictionaries, the device is
// deactivated (its EndPage runs with reason 2) and closed, which writes the figure's PDF out
// whole; here by pointing it at another file. That goes through the page device, so it is done
// only while the device still writes the figure's PDF (into the file it was forked with, output:
// not the null device, nor a file of the figure's choosing) and stands as its page device says (a
// figure that switched devices may have left them apart); otherwise nothing happens here and the
// end is the interpreter's own. What the interpreter frees at its end (a full collection of its
// memory, then the memory itself) is left to the end of the process.
std::string CloseDevice(const std::string& output, const std::string& spareOutput)
{
    return "flush //systemdict begin 4 dict begin\n"
           "/D currentdevice getdeviceprops >> def /P currentpagedevice def\n"
           // key -> whether device and page device hold the same pair of numbers under it
           "/Same { /K exch def D K known P K known and {\n"
           "  D K get P K get 2 copy length 2 eq exch length 2 eq and {\n"
           "    2 copy 0 get exch 0 get eq 3 1 roll 1 get exch 1 get eq and\n"
           "  } { pop pop false } ifelse } { false } ifelse } def\n"
           "D /OutputFile known { D /OutputFile get " + PsString(output) + " eq } { false } ifelse\n"
           "{ /PageSize Same } { false } ifelse { /HWResolution Same } { false } ifelse\n"
           "end { << /OutputFile " + PsString(spareOutput) + " >> setpagedevice } if end\n";
}

}  // namespace

// Runs the figure as a per-file Ghostscript runs its file, on the device the start opened, whose
// file is the figure's own by now (or which is pointed at the figure's file first): an error is reported by the interpreter's own handler ("Error:
// /undefined in foo" and the stacks) and ends the run with a failure (here by an operator given
// what it cannot take); a plain stop ends the file quietly; then the device is closed as above.
// It is all one procedure, bound and made execute-only before the figure runs, so that nothing
// the figure leaves defined, or finds on the execution stack, changes what runs after it.
std::string RunFigure(const Figure& figure, const std::string& deviceOutput, const std::string& spare)
{
    const bool pointed = deviceOutput.empty();
    const std::string output = pointed ? figure.output : deviceOutput;
    return "{ " + (pointed ? "<< /OutputFile " + PsString(output) + " >> setpagedevice\n" : std::string()) + "{ " +
           PsString(figure.input) + " run } stopped { //$error /newerror get } { false } ifelse\n"
           "{ //handleerror exec null length } {\n" +
           CloseDevice(output, spare) + "} ifelse } bind executeonly exec\n";
}

namespace {

// The standard fonts by how often figures use them: the first few are the quick warm-up's.
const char* const kStandardFonts[] = {
    "Helvetica", "Times-Roman", "Symbol", "Courier",
    "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Times-Bold", "Times-Italic",
    "Times-BoldItalic", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique", "ZapfDingbats",
};
constexpr size_t kQuickFonts = 4;

std::string FindFonts(size_t from, size_t to)
{
    std::string program;
    for (size_t i = from; i < to; ++i)
        program += std::string("{ /") + kStandardFonts[i] + " findfont pop } stopped pop\n";
    return program;
}

bool HasCmyk(const std::string& text)
{
    static const char kWord[] = "cmyk";
    const size_t length = sizeof kWord - 1;
    for (size_t at = 0; at + length <= text.size(); ++at) {
        size_t i = 0;
        while (i < length && (text[at + i] | 0x20) == kWord[i])
            ++i;
        if (i == length)
            return true;
    }
    return false;
}

}  // namespace

std::string WarmUpProgram(WarmUp part)
{
    switch (part) {
    case WarmUp::Quick:
        return "gsave 0 0 0 0 rectclip 0.5 setgray 0 0 1 1 rectfill 1 0 0 setrgbcolor 0 0 1 1 rectfill grestore\n" +
               FindFonts(0, kQuickFonts);
    case WarmUp::Cmyk:
        return "gsave 0 0 0 0 rectclip 0 1 0 0 setcmykcolor 0 0 1 1 rectfill grestore\n";
    case WarmUp::Fonts:
        return FindFonts(kQuickFonts, std::size(kStandardFonts));
    case WarmUp::Full:
        break;
    }
    return WarmUpProgram(WarmUp::Cmyk) + WarmUpProgram(WarmUp::Fonts);
}

std::vector<WarmUp> WarmUpsCalledFor(const std::string& text)
{
    std::vector<WarmUp> parts;
    if (HasCmyk(text))
        parts.push_back(WarmUp::Cmyk);
    for (size_t i = kQuickFonts; i < std::size(kStandardFonts); ++i) {
        if (text.find(kStandardFonts[i]) != std::string::npos) {
            parts.push_back(WarmUp::Fonts);
            break;
        }
    }
    return parts;
}

}  // namespace gsfork
