// SPDX-License-Identifier: GPL-3.0-or-later
// Where a figure puts its ink, as Ghostscript's bbox device sees it: each figure in a Ghostscript
// that no other figure has run in, forked from one initialised for the measure where the fork
// helper runs the configured Ghostscript, else a fresh process; so that nothing a figure prints
// or leaves behind counts for another.
#pragma once

#include "ghostscript/ConversionSettings.h"
#include "ghostscript/GsPlaces.h"
#include "gsfork/InkProgram.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

class ForkedGhostscript;

namespace preview {

// The ink of one figure, in points from the box's lower left corner.
struct Ink {
    enum class Kind { Drawn, Empty, Failed };
    Kind kind = Kind::Failed;
    double left = 0, bottom = 0, right = 0, top = 0;
    std::string error;   // Failed: what went wrong
};

class InkRun {
public:
    // How far beyond its box a figure's ink is seen, at least, on every side.
    static constexpr double kReach = static_cast<double>(gsfork::ink::kReach);
    // A box larger than this on a side is not measured.
    static constexpr double kLargestSide = static_cast<double>(gsfork::ink::kLargestSide);
    // How long Ghostscript may take over one figure.
    static constexpr int kTimeLimitMs = gsfork::ink::kTimeLimitSeconds * 1000;
    // Fewer figures than this are measured by fresh processes: an initialised Ghostscript costs a start.
    static constexpr int kFiguresForForking = 2;

    // program: the word that starts Ghostscript. With engine Parallel and at least
    // kFiguresForForking figures to measure, the fork helper is started for it where it can be,
    // its start going on beside the caller (stop is asked meanwhile) and the first measures
    // waiting for it; else each figure gets a fresh process. At most atOnce figures
    // are measured at a time (0: as many as ask).
    InkRun(std::string program, ConversionEngine engine = ConversionEngine::Fresh, int figures = 1, int atOnce = 0,
           const std::function<bool()>& stop = {});
    ~InkRun();
    InkRun(const InkRun&) = delete;
    InkRun& operator=(const InkRun&) = delete;

    // Whether figures are forked from an initialised Ghostscript; waits for the helper's start.
    bool Forked() const;
    // The ink of the figure prepared at figurePath, its box width x height points with its corner
    // at 0 0, by a Ghostscript that may read and write folder only (the figure's own, which is
    // left as it was). Once stop says yes, that Ghostscript is ended. Callable from several threads.
    Ink Measure(const std::string& folder, const std::string& figurePath, double width, double height,
                const std::function<bool()>& stop = {}) const;

    // Reads an answer line marked with mark: false for any other line, and for one whose numbers
    // do not stand for ink on the page.
    static bool ParseAnswer(const std::string& line, const std::string& mark, Ink& ink);

private:
    // The helper, once its start is through (waits for it); null when there is none.
    ForkedGhostscript* Helper() const;
    Ink MeasureForked(ForkedGhostscript& forked, const std::string& folder, const std::string& figurePath,
                      const std::function<bool()>& stop, bool& gone) const;
    Ink MeasureFresh(const std::string& folder, const std::string& figurePath, const std::function<bool()>& stop) const;

    const std::string program_;
    std::shared_future<std::unique_ptr<ForkedGhostscript>> forked_;
    mutable GsPlaces places_;
};

}  // namespace preview
