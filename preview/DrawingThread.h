// SPDX-License-Identifier: GPL-3.0-or-later
// One drawing of one side of the preview, off the user-interface thread: the worker draws, then
// hands the drawing to the window in its end step. A stop request ends Ghostscript at once.
#pragma once

#include "preview/FigureSide.h"
#include "preview/PdfSide.h"
#include "preview/PreviewView.h"
#include "toolkit/Thread.h"

#include <atomic>
#include <string>

class DrawingThread : public toolkit::Thread {
public:
    enum class Side { Figure, Pdf };

    // How many drawings of each side are under way, and the most at once since the last reset:
    // kept by whoever starts the drawings, for those who watch it.
    class Counts {
    public:
        int InFlight(Side side) const { return inFlight_[Slot(side)].load(); }
        int PeakInFlight(Side side) const { return peak_[Slot(side)].load(); }
        void ResetPeak();
        void Began(Side side);
        void Ended(Side side) { --inFlight_[Slot(side)]; }

    private:
        static size_t Slot(Side side) { return side == Side::Figure ? 0 : 1; }
        std::atomic<int> inFlight_[2] = {0, 0};
        std::atomic<int> peak_[2] = {0, 0};
    };

    // program: the word that starts Ghostscript, taken when the drawing is asked for; counts:
    // where the drawing counts itself while under way, which outlives it.
    DrawingThread(PreviewView* view, Side side, std::string epsPath, std::string program, Counts& counts);

    Side WhichSide() const { return side_; }
    const std::string& EpsPath() const { return epsPath_; }

protected:
    void Execute() override;
    void Finish() override;

private:
    PreviewView* view_;
    Side side_;
    std::string epsPath_;
    std::string program_;
    Counts& counts_;
    preview::FigureDrawing figure_;
    preview::PdfDrawing pdf_;
};
