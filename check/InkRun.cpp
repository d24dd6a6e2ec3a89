// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/InkRun.h"

#include "ghostscript/GsCommand.h"
#include "ghostscript/GsJob.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace preview {

namespace {

const char* const kDriverName = "vellora-ink.ps";
const char* const kTag = "VELLORA";
// The bbox device notes ink in pixels; at this resolution a pixel is a tenth of a point.
constexpr int kResolution = 720;

// The driver only defines what each figure's run is wrapped in: the figures themselves are named
// on the command line, the one way safe mode lets every system's Ghostscript read them.
// Ghostscript's own run of an EPS saves and restores around it and turns the page, so the ink is
// noted in global memory, at every page end and once more when the figure is over. An error ends
// Ghostscript, which prints it; the figures after it go to a fresh one.
const char* const kProgram = R"ps(%!PS
/vellora.I 16 dict def
vellora.I begin
/Nonce @NONCE@ def
/Ink currentglobal true setglobal 4 dict exch setglobal def
/Say { (VELLORA ) print //vellora.I /Nonce get print
  { ( ) print dup type /stringtype ne { 40 string cvs } if print } forall (\n) print flush } bind def
/Take { currentdevice getdeviceprops >> /PageBoundingBox get
  dup 0 get 1 index 2 get le {
    aload pop //vellora.I /Ink get begin
    dup Y1 gt { /Y1 exch def } { pop } ifelse
    dup X1 gt { /X1 exch def } { pop } ifelse
    dup Y0 lt { /Y0 exch def } { pop } ifelse
    dup X0 lt { /X0 exch def } { pop } ifelse
    end } { pop } ifelse } bind def
/Before { % index --
  //vellora.I begin /Index exch def
    Ink begin /X0 1e30 def /Y0 1e30 def /X1 -1e30 def /Y1 -1e30 def end end
  erasepage } bind def
/After {
  clear cleardictstack //vellora.I /Take get exec
  //vellora.I begin
    Ink begin X0 X1 gt { [ /ink Index /empty ] } { [ /ink Index X0 Y0 X1 Y1 ] } ifelse end Say
  end } bind def
end
<< /Install { @REACH@ @REACH@ translate } /EndPage { exch pop 2 ne { //vellora.I /Take get exec } if true } bind >> setpagedevice
)ps";

// The command line stays well within what every system passes to a program.
constexpr size_t kLongestCommandLine = 24000;

void ReplaceOnce(std::string& text, const std::string& mark, const std::string& by)
{
    const size_t at = text.find(mark);
    if (at != std::string::npos)
        text.replace(at, mark.size(), by);
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Ghostscript writes a point whatever the user's locale, which the window's toolkit takes on.
bool ParseNumber(const std::string& word, double& value)
{
    const char* end = word.data() + word.size();
    const std::from_chars_result read = std::from_chars(word.data(), end, value);
    return !word.empty() && read.ec == std::errc() && read.ptr == end;
}

// A fixed page as large as the largest box and the reach around it: a figure's own page size is
// passed over, and the Install procedure puts each box's corner at the reach.
void AddPageWords(const std::vector<InkFigure>& figures, std::vector<std::string>& words)
{
    int64_t width = 0, height = 0;
    for (const InkFigure& f : figures) {
        width = std::max(width, f.width);
        height = std::max(height, f.height);
    }
    const int64_t reach = static_cast<int64_t>(InkRun::kReach);
    words.push_back("-dFIXEDMEDIA");
    words.push_back("-r" + std::to_string(kResolution));
    words.push_back("-dDEVICEWIDTHPOINTS=" + std::to_string(width + 2 * reach));
    words.push_back("-dDEVICEHEIGHTPOINTS=" + std::to_string(height + 2 * reach));
}

bool Measurable(const InkFigure& figure)
{
    return figure.width <= InkRun::kLargestSide && figure.height <= InkRun::kLargestSide;
}

}  // namespace

InkRun::InkRun(std::string folder, std::string program)
    : folder_(std::move(folder))
    , program_(std::move(program))
{
}

std::string InkRun::DriverText(const std::string& nonce)
{
    std::string text = kProgram;
    ReplaceOnce(text, "@NONCE@", gscommand::PsString(nonce));
    const std::string reach = std::to_string(static_cast<int64_t>(kReach));
    ReplaceOnce(text, "@REACH@ @REACH@", reach + " " + reach);
    return text;
}

size_t InkRun::AddFigureWords(const std::vector<InkFigure>& figures, size_t from, std::vector<std::string>& words)
{
    size_t length = 0;
    for (const std::string& w : words)
        length += w.size() + 3;
    size_t i = from;
    for (; i < figures.size(); ++i) {
        if (!Measurable(figures[i]))
            continue;
        const std::string before = std::to_string(i) + " vellora.I /Before get exec";
        length += figures[i].path.size() + before.size() + 40;
        if (length > kLongestCommandLine && i > from)
            break;
        for (const std::string& w : {std::string("-c"), before, std::string("-f"), figures[i].path, std::string("-c"),
                                     std::string("vellora.I /After get exec")})
            words.push_back(w);
    }
    return i;
}

int InkRun::ParseAnswer(const std::string& line, const std::string& nonce, Ink& ink)
{
    const std::vector<std::string> w = Words(line);
    double index = -1;
    if (w.size() < 5 || w[0] != kTag || w[1] != nonce || w[2] != "ink" || !ParseNumber(w[3], index) || index < 0)
        return -1;
    ink = Ink();
    if (w[4] == "empty" && w.size() == 5) {
        ink.kind = Ink::Kind::Empty;
    } else {
        double px[4];
        if (w.size() != 8)
            return -1;
        for (int i = 0; i < 4; ++i) {
            if (!ParseNumber(w[static_cast<size_t>(4 + i)], px[i]))
                return -1;
        }
        const double perPoint = kResolution / 72.0;
        ink.kind = Ink::Kind::Drawn;
        ink.left = px[0] / perPoint - kReach;
        ink.bottom = px[1] / perPoint - kReach;
        ink.right = px[2] / perPoint - kReach;
        ink.top = px[3] / perPoint - kReach;
    }
    return static_cast<int>(index);
}

std::vector<Ink> InkRun::Measure(const std::vector<InkFigure>& figures, const std::function<bool()>& stop)
{
    std::vector<Ink> inks(figures.size());
    std::vector<bool> answered(figures.size(), false);
    for (size_t i = 0; i < figures.size(); ++i) {
        answered[i] = !Measurable(figures[i]);
        if (answered[i])
            inks[i].error = "The box is too large to check.";
    }
    size_t from = 0;
    while (from < figures.size()) {
        if (stop && stop()) {
            for (size_t i = from; i < figures.size(); ++i)
                inks[i].error = answered[i] ? inks[i].error : "Stopped.";
            break;
        }
        std::string failure;
        const size_t end = MeasureFrom(figures, from, inks, answered, stop, failure);
        if (stop && stop())
            continue;
        size_t missing = from;
        while (missing < end && answered[missing])
            ++missing;
        if (missing == end) {
            from = end;
            continue;
        }
        // That figure ended Ghostscript, or kept it busy too long: the ones after it go on afresh.
        inks[missing].kind = Ink::Kind::Failed;
        inks[missing].error = failure;
        answered[missing] = true;
        from = missing + 1;
    }
    return inks;
}

size_t InkRun::MeasureFrom(const std::vector<InkFigure>& figures, size_t from, std::vector<Ink>& inks,
                           std::vector<bool>& answered, const std::function<bool()>& stop, std::string& failure)
{
    const std::string nonce = platform::RandomName(16);
    const std::string driver = folder_ + platform::PathDelim + kDriverName;
    platform::DeleteFile(driver);
    const std::string text = DriverText(nonce);
    platform::File file = platform::CreateNewFile(driver);
    const bool written = file.IsOpen() && file.Write(text.data(), text.size()) && file.Close();
    if (!written) {
        failure = "The box check's program cannot be written.";
        return figures.size();
    }
    std::vector<std::string> words = GsWords(program_, "bbox");
    AddPageWords(figures, words);
    words.push_back(driver);
    const size_t end = AddFigureWords(figures, from, words);
    const GsJobResult result = RunGsJob(folder_, words, stop, kTimeLimitMs, [&](const std::string& line) {
        Ink ink;
        const int index = ParseAnswer(line, nonce, ink);
        if (index < static_cast<int>(from) || index >= static_cast<int>(end) || answered[static_cast<size_t>(index)])
            return false;
        inks[static_cast<size_t>(index)] = ink;
        answered[static_cast<size_t>(index)] = true;
        return true;
    });
    platform::DeleteFile(driver);
    failure = GsErrorText(result);
    return end;
}

}  // namespace preview
