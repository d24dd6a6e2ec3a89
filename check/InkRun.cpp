// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/InkRun.h"

#include "ghostscript/FigureGhostscript.h"
#include "ghostscript/ForkedGhostscript.h"
#include "ghostscript/GsJob.h"
#include "gsfork/GsForkProtocol.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/WholeFiles.h"
#include "platform/WorkFolder.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace preview {

namespace {

const char* const kInitFolderPrefix = "vellora-ink-";
constexpr size_t kMarkLength = 16;
constexpr size_t kKeptLines = 40;
constexpr double kPixelsPerPoint = gsfork::ink::kResolution / 72.0;
constexpr double kPagePixels = static_cast<double>(gsfork::ink::kPageSide) * kPixelsPerPoint;

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// A pixel of the page: a number Ghostscript wrote, with a point whatever the user's locale, that
// lies on the page.
bool ParsePixel(const std::string& word, double& value)
{
    const char* end = word.data() + word.size();
    const std::from_chars_result read = std::from_chars(word.data(), end, value);
    return !word.empty() && read.ec == std::errc() && read.ptr == end && std::isfinite(value) && value >= 0 &&
           value <= kPagePixels;
}

double PointsFromPixel(double pixel)
{
    return pixel / kPixelsPerPoint - InkRun::kReach;
}

bool Measurable(double width, double height)
{
    return width <= InkRun::kLargestSide && height <= InkRun::kLargestSide;
}

// The words of the Ghostscript that measures for program: safe, quiet, the bbox device's page.
std::vector<std::string> DeviceWords(const std::string& program)
{
    std::vector<std::string> words = GsWords(program, gsfork::ink::kDevice);
    for (std::string& w : gsfork::ink::DeviceWords())
        words.push_back(std::move(w));
    return words;
}

// The figure's answer, once its Ghostscript has ended with exitCode having printed lines: the
// last answer line counts, and only after a clean end.
Ink InkFrom(const GsJobResult& result, const std::vector<std::string>& lines, const std::string& mark)
{
    Ink ink;
    bool answered = false;
    for (const std::string& line : lines) {
        Ink read;
        if (InkRun::ParseAnswer(line, mark, read)) {
            ink = read;
            answered = true;
        }
    }
    if (answered && result.exitCode == 0 && !result.timedOut && !result.stopped)
        return ink;
    ink = Ink();
    ink.error = result.stopped ? "Stopped." : GsErrorText(result);
    return ink;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

InkRun::InkRun(std::string program, ConversionEngine engine, int figures, int atOnce,
               const std::function<bool()>& stop)
    : program_(std::move(program)), places_(atOnce)
{
    if (engine != ConversionEngine::Parallel || figures < kFiguresForForking)
        return;
    platform::RemoveAbandonedWorkFolders(kInitFolderPrefix);
    // The helper's start goes on beside the run, and its folder goes once it is through.
    auto init = std::make_shared<platform::WorkFolder>(kInitFolderPrefix);
    if (!init->IsOpen())
        return;
    std::vector<std::string> words = DeviceWords(program_);
    words.erase(words.begin());   // the program
    forked_ = ForkedGhostscript::StartBesideWith(program_, std::move(words), init->Path(),
                                                 FigureGhostscript::kMemoryLimitBytes, gsfork::ink::kTimeLimitSeconds,
                                                 stop, [init]() mutable { init.reset(); })
                  .share();
}

InkRun::~InkRun() = default;

bool InkRun::Forked() const
{
    return Helper() != nullptr;
}

ForkedGhostscript* InkRun::Helper() const
{
    return forked_.valid() ? forked_.get().get() : nullptr;
}

Ink InkRun::Measure(const std::string& folder, const std::string& figurePath, double width, double height,
                    const std::function<bool()>& stop) const
{
    if (!Measurable(width, height)) {
        Ink ink;
        ink.error = "The box is too large to check.";
        return ink;
    }
    const GsPlaces::Place place(places_);
    if (ForkedGhostscript* const forked = Helper()) {
        bool gone = false;
        Ink ink = MeasureForked(*forked, folder, figurePath, stop, gone);
        if (!gone)
            return ink;
        // The helper went: this figure and the rest get fresh processes.
    }
    return MeasureFresh(folder, figurePath, stop);
}

// The answer is in the output file the helper's child left in the figure's folder, which goes
// once it is read.
Ink InkRun::MeasureForked(ForkedGhostscript& forked, const std::string& folder, const std::string& figurePath,
                          const std::function<bool()>& stop, bool& gone) const
{
    const std::string mark = platform::RandomName(kMarkLength);
    const std::optional<int> code = forked.MeasureInk(folder, figurePath, mark, stop);
    GsJobResult result;
    result.started = true;
    result.stopped = stop && stop();
    gone = !code && !result.stopped;
    if (!code)
        return InkFrom(result, {}, mark);
    const std::string outputPath = folder + platform::PathDelim + gsfork::kOutputName;
    std::string output, error;
    platform::ReadRegularFile(outputPath, gsfork::kOutputLimit, output, error);
    platform::DeleteFile(outputPath);
    const std::vector<std::string> lines = Lines(output);
    result.exitCode = *code;
    result.timedOut = *code == gsfork::kTimedOut;
    result.output.assign(lines.begin(), lines.begin() + static_cast<long>(std::min(lines.size(), kKeptLines)));
    return InkFrom(result, lines, mark);
}

// The figure is named on the command line, the one way safe mode lets every system's Ghostscript
// read it; what runs around it comes before and after it there.
Ink InkRun::MeasureFresh(const std::string& folder, const std::string& figurePath,
                         const std::function<bool()>& stop) const
{
    const std::string mark = platform::RandomName(kMarkLength);
    std::vector<std::string> words = DeviceWords(program_);
    for (const std::string& w : {std::string("-c"), gsfork::ink::Setup(mark), std::string("-f"), figurePath,
                                 std::string("-c"), gsfork::ink::AfterFigure()})
        words.push_back(w);
    std::vector<std::string> answers;
    const GsJobResult result = RunGsJob(folder, std::move(words), stop, kTimeLimitMs, [&](const std::string& line) {
        Ink ink;
        if (ParseAnswer(line, mark, ink))
            answers.push_back(line);
        return false;
    });
    return InkFrom(result, answers, mark);
}

bool InkRun::ParseAnswer(const std::string& line, const std::string& mark, Ink& ink)
{
    const std::vector<std::string> w = Words(line);
    if (w.size() < 4 || w[0] != gsfork::ink::kAnswerTag || w[1] != mark || w[2] != gsfork::ink::kAnswerKind)
        return false;
    if (w.size() == 4 && w[3] == gsfork::ink::kEmpty) {
        ink = Ink();
        ink.kind = Ink::Kind::Empty;
        return true;
    }
    double px[4];
    if (w.size() != 7)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        if (!ParsePixel(w[3 + i], px[i]))
            return false;
    }
    if (px[0] > px[2] || px[1] > px[3])
        return false;
    ink = Ink();
    ink.kind = Ink::Kind::Drawn;
    ink.left = PointsFromPixel(px[0]);
    ink.bottom = PointsFromPixel(px[1]);
    ink.right = PointsFromPixel(px[2]);
    ink.top = PointsFromPixel(px[3]);
    return true;
}

}  // namespace preview
