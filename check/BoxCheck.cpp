// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/BoxCheck.h"

#include "check/PreparedFigure.h"
#include "platform/Names.h"
#include "platform/Process.h"
#include "platform/UserFolders.h"
#include "platform/WorkFolder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

namespace preview {

namespace {

// Measures figures on several threads and judges each box by its ink. CheckBoxes opens one work
// folder and one InkRun shared by the workers, which claim indexes from an atomic counter. For a
// claimed index CheckOne prepares the figure in a subfolder, has its ink measured and passes the
// result to CompareBox, which settles the outcome. The text functions then word a finished check
// without changing it.
const char* const kWorkFolderPrefix = "vellora-check-";

// Yields the full overhang once it exceeds the tolerance, not the part beyond it: 1.2 stays 1.2,
// while 1.0 and negative values give 0.
double Past(double by)
{
    return by > BoxCheck::kTolerance ? by : 0;
}

std::string Whole(double value)
{
    return std::to_string(static_cast<long long>(std::lround(value)));
}

std::string Points(double value)
{
    return Whole(value) + " pt";
}

// Both limits must be passed. A side of 100 around a drawing of 5 counts, but 50 around 2 does
// not: it is 25 times as long yet just 48 points longer. A drawing of no extent counts once the
// side exceeds 72.
bool MuchLonger(double side, double drawn)
{
    return side > BoxCheck::kMuchLargerTimes * drawn && side - drawn > BoxCheck::kMuchLargerBy;
}

// The share decides for long sides and the fixed amount for short ones: a side of 200 needs more
// than 20 points free, a side of 30 more than 4.
bool Roomy(double room, double side)
{
    return room > BoxCheck::kWellInsideBy && room > BoxCheck::kWellInsideShare * side;
}

// Every figure's folder name has the same length, so that no name begins another.
std::string FolderName(size_t index)
{
    // Index 7 gives f000000007. The buffer also holds the 20 digits of the largest 64-bit index.
    char name[24];
    std::snprintf(name, sizeof name, "f%09zu", index);
    return name;
}

BoxCheck CheckOne(const std::string& epsPath, const platform::WorkFolder& folder, size_t index, const InkRun& run,
                  const std::function<bool()>& stop, BoxComment comment)
{
    BoxCheck check;
    const std::string name = FolderName(index);
    const std::string own = folder.Path() + platform::PathDelim + name;
    if (!platform::MakePrivateFolder(own)) {
        // The outcome is left at its initial Failed, so setting the error is enough.
        check.error = "No private folder can be made for Ghostscript.";
        return check;
    }
    const PreparedFigure figure(epsPath, own, "figure.eps", stop, comment);
    if (!figure.Ready()) {
        check.error = figure.ErrorText();
    } else {
        const Ink ink = run.Measure(own, figure.Path(), figure.Width(), figure.Height(), stop);
        // The comparison uses the size of the prepared figure, the same one the ink was measured
        // with.
        check = CompareBox(figure.Width(), figure.Height(), ink);
    }
    // Removed as soon as the figure is done, prepared or not, so that a long run does not pile up
    // files.
    folder.RemoveEntry(name);
    return check;
}

}  // namespace

bool BoxCheck::LiesWellInside() const
{
    // Here over nine tenths of one side is free, so one end of it has far more room than Roomy
    // asks for.
    if (outcome == Outcome::MuchLarger)
        return true;
    if (outcome != Outcome::Inside)
        return false;
    // Room at a single side is enough; the drawing may touch the other three.
    return Roomy(ink.left, width) || Roomy(width - ink.right, width) || Roomy(ink.bottom, height) ||
           Roomy(height - ink.top, height);
}

BoxCheck CompareBox(double width, double height, const Ink& ink)
{
    BoxCheck check;
    check.width = width;
    check.height = height;
    check.ink = ink;
    switch (ink.kind) {
    case Ink::Kind::Failed:
        check.outcome = BoxCheck::Outcome::Failed;
        check.error = ink.error;
        return check;
    case Ink::Kind::Empty:
        check.outcome = BoxCheck::Outcome::Empty;
        return check;
    case Ink::Kind::Drawn:
        break;
    }
    // The box's corner is at 0 0, so ink left of it or below it has negative coordinates. With a
    // width of 200, ink from -12 to 203 gives left 12 and right 3.
    check.left = Past(-ink.left);
    check.bottom = Past(-ink.bottom);
    check.right = Past(ink.right - width);
    check.top = Past(ink.top - height);
    const bool outside = check.left > 0 || check.top > 0 || check.right > 0 || check.bottom > 0;
    const bool muchLarger = MuchLonger(width, ink.right - ink.left) || MuchLonger(height, ink.top - ink.bottom);
    // Outside comes first: a tiny drawing that crosses the edge of a huge box is reported as cut,
    // not as having too large a box.
    check.outcome = outside      ? BoxCheck::Outcome::Outside
                    : muchLarger ? BoxCheck::Outcome::MuchLarger
                                 : BoxCheck::Outcome::Inside;
    return check;
}

std::string OverhangText(const BoxCheck& check)
{
    std::string text;
    const std::pair<const char*, double> sides[] = {
        {"left", check.left}, {"top", check.top}, {"right", check.right}, {"bottom", check.bottom}};
    for (const auto& [side, by] : sides) {
        if (by > 0)
            text += (text.empty() ? "" : ", ") + std::string(side) + " " + Points(by);
    }
    return text;
}

std::string BoxFindingText(const BoxCheck& check)
{
    switch (check.outcome) {
    case BoxCheck::Outcome::Inside: return {};
    case BoxCheck::Outcome::Outside: return "the drawing extends past its box: " + OverhangText(check);
    case BoxCheck::Outcome::MuchLarger:
        return "the box is much larger than its drawing: " + Whole(check.width) + " x " + Whole(check.height) +
               " pt around " + Whole(check.ink.right - check.ink.left) + " x " +
               Whole(check.ink.top - check.ink.bottom) + " pt";
    case BoxCheck::Outcome::Empty: return "the figure draws nothing";
    case BoxCheck::Outcome::Failed:
        // Keeps the report to one line. Without a line break find gives npos, and substr then
        // takes the whole text.
        return "the box could not be checked: " + check.error.substr(0, check.error.find('\n'));
    }
    return {};
}

std::string BoxCheckText(const std::string& name, const BoxCheck& check)
{
    const std::string finding = BoxFindingText(check);
    return finding.empty() ? finding : name + ": " + finding;
}

std::vector<BoxCheck> CheckBoxes(const std::vector<std::string>& epsPaths, const std::string& program,
                                 ConversionEngine engine, const std::function<bool()>& stop, BoxComment comment)
{
    // Sized before the threads start, so each worker writes to its own element without a lock and
    // results keep the order of the paths.
    std::vector<BoxCheck> checks(epsPaths.size());
    platform::RemoveAbandonedWorkFolders(kWorkFolderPrefix);
    const platform::WorkFolder folder(kWorkFolderPrefix);
    if (!folder.IsOpen()) {
        for (BoxCheck& check : checks)
            check.error = "No private folder can be made for Ghostscript.";
        return checks;
    }
    // With no paths the parallel case starts no threads and the empty result is returned.
    const size_t threads = engine == ConversionEngine::Single
                               ? 1
                               : std::min(epsPaths.size(), static_cast<size_t>(platform::ProcessorCount()));
    const InkRun run(program, engine, static_cast<int>(epsPaths.size()), static_cast<int>(threads), stop);
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            // The increment hands out an index once, and a worker held up by a slow figure does
            // not delay the others.
            for (size_t i; (i = next++) < epsPaths.size();) {
                // After a stop the remaining indexes are still claimed, so those figures get a
                // reason instead of an empty error.
                if (stop && stop())
                    checks[i].error = "Stopped.";
                else
                    checks[i] = CheckOne(epsPaths[i], folder, i, run, stop, comment);
            }
        });
    }
    // The workers use this function's locals by reference, and destroying a thread not yet joined
    // would end the program.
    for (std::thread& worker : workers)
        worker.join();
    return checks;
}

}  // namespace preview
