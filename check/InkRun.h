// SPDX-License-Identifier: GPL-3.0-or-later
// Where figures put their ink, as Ghostscript's bbox device sees it: many figures in one
// Ghostscript, each in a save of its own, on a page that reaches far beyond each box.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace preview {

// A figure prepared in the folder: its copy and its box's size in points.
struct InkFigure {
    std::string path;
    int64_t width = 0, height = 0;
};

// The ink of one figure, in points from the box's lower left corner.
struct Ink {
    enum class Kind { Drawn, Empty, Failed };
    Kind kind = Kind::Failed;
    double left = 0, bottom = 0, right = 0, top = 0;
    std::string error;   // Failed: what went wrong
};

class InkRun {
public:
    // How far beyond its box a figure's ink is seen, on every side.
    static constexpr double kReach = 2000;
    // A box larger than this on a side is not measured.
    static constexpr int64_t kLargestSide = 100000;
    // How long Ghostscript may take over one figure.
    static constexpr int kTimeLimitMs = 20000;

    // folder: the caller's private folder, where the figures are and Ghostscript may work.
    // program: the word that starts Ghostscript.
    InkRun(std::string folder, std::string program);
    // The ink of every figure, in order. A figure that ended Ghostscript fails alone: the ones
    // after it are measured by a fresh Ghostscript. Once stop says yes, the rest fail.
    std::vector<Ink> Measure(const std::vector<InkFigure>& figures, const std::function<bool()>& stop = {});

    // The driver that each figure's run is wrapped in, each answer marked with nonce.
    static std::string DriverText(const std::string& nonce);
    // Reads an answer line of the driver: the figure's index, or -1 for any other line.
    static int ParseAnswer(const std::string& line, const std::string& nonce, Ink& ink);

private:
    // Measures the figures from from on in one Ghostscript, as many as its command line takes;
    // returns the end of those. failure: what Ghostscript said when it ended early.
    size_t MeasureFrom(const std::vector<InkFigure>& figures, size_t from, std::vector<Ink>& inks,
                       std::vector<bool>& answered, const std::function<bool()>& stop, std::string& failure);
    // The words that run figures[from...] each inside the driver's wrap; returns the end of those.
    static size_t AddFigureWords(const std::vector<InkFigure>& figures, size_t from, std::vector<std::string>& words);

    std::string folder_;
    std::string program_;
};

}  // namespace preview
