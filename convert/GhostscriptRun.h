// SPDX-License-Identifier: GPL-3.0-or-later
// Ghostscript for the figures of one conversion run: one process for the whole run where the run
// and the settings allow it, else a process per figure. A figure the one process hands back is
// converted again by a process of its own, so every figure comes out as it would alone.
#pragma once

#include "convert/BatchEngine.h"
#include "convert/ConversionSettings.h"
#include "convert/FigurePdf.h"
#include "platform/Platform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GhostscriptRun {
public:
    // After this many figures in a row that the one process failed on itself (it ended, ran out
    // of time, or made a page other than the figure's), the rest of the run goes figure by figure:
    // the settings or the Ghostscript make it fail every time, and every try costs a start.
    static constexpr int kFailuresBeforeGivingUp = 3;

    // folder: the run's private folder; fileTotal: how many files the run has; settings: the run's.
    GhostscriptRun(const platform::WorkFolder& folder, int fileTotal, ConversionSettings settings);

    // Whether the next figure goes to the one process for the run.
    bool Batched() const { return batch_ != nullptr; }

    // Clears the folder for the next figure; only what the one process needs between figures stays.
    void ClearFolder() const;

    // Converts the rewritten figure at inputPath, whose page is width x height points; a process
    // of its own writes outputPath. The PDF, complete and open for its commit; not open when
    // Ghostscript gave none, or once stop said yes, which ends Ghostscript at once.
    FigurePdf Convert(const std::string& inputPath, const std::string& outputPath, int64_t width, int64_t height,
                      const std::function<bool()>& stop);

private:
    // The figure in the one process: its PDF, none once cancelled, or nothing when it is to be
    // redone alone.
    std::optional<FigurePdf> InOneProcess(const std::string& inputPath, int64_t width, int64_t height,
                                          const std::function<bool()>& stop);
    void ClearForAlone(const std::string& inputPath) const;
    void CountHandBack(BatchEngine::Reason reason);

    const platform::WorkFolder& folder_;
    const ConversionSettings settings_;
    std::unique_ptr<BatchEngine> batch_;
    int failuresInARow_ = 0;
};
