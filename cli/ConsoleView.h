// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion worker's view when there is no window: the figures and their PDFs, progress and
// errors written to the console report, and the tally of what came of each figure.
#pragma once

#include "cli/ConsoleReport.h"
#include "convert/ConversionView.h"
#include "platform/Terminal.h"

#include <string>
#include <unordered_map>
#include <vector>

class ConsoleView : public ConversionView {
public:
    struct Figure {
        std::string path;    // absolute: what the worker converts
        std::string shown;   // as the user named it
        std::string pdf;     // where its PDF goes
    };

    // done: figures already through before the run (up to date, or failed before it); total: all.
    ConsoleView(std::vector<Figure> figures, ConsoleReport& report, int done, int total);

    const std::vector<std::string>& Files() const override { return paths_; }
    // An interrupt ends the run as Cancel does: the figure under way gets no PDF.
    bool IsCancelled() const override { return platform::Interrupted(); }
    std::string PdfPathFor(size_t index) const override { return figures_[index].pdf; }
    void StartFile(const std::string& path, int percent, int converted, int total) override;
    void BeginStep(Step) override {}
    void EndStep(Step) override {}
    void EndFile(int percent, int converted, int total) override;
    void FigureDone(size_t index, const FigureOutcome& outcome) override;
    void EndRun() override { ended_ = true; }

    bool Ended() const { return ended_; }
    int Converted() const { return converted_; }
    // Every figure of the run that was not converted counts: none is reported as done unless its
    // PDF was written.
    int Failed() const { return static_cast<int>(figures_.size()) - converted_; }

private:
    const std::vector<Figure> figures_;
    std::vector<std::string> paths_;
    std::unordered_map<std::string, size_t> indexOf_;
    ConsoleReport& report_;
    size_t current_ = 0;
    int done_;
    const int total_;
    int converted_ = 0;
    bool ended_ = false;
};
