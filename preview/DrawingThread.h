// SPDX-License-Identifier: GPL-3.0-or-later
// One drawing of one side of the preview, off the user-interface thread: the worker draws, then
// hands the drawing to the window in its end step. A stop request ends Ghostscript at once.
#pragma once

#include "preview/FigureSide.h"
#include "preview/PdfSide.h"
#include "preview/PreviewView.h"
#include "toolkit/Thread.h"

#include <string>

class DrawingThread : public toolkit::Thread {
public:
    enum class Side { Figure, Pdf };

    // program: the word that starts Ghostscript, taken when the drawing is asked for.
    DrawingThread(PreviewView* view, Side side, std::string epsPath, std::string program);

    Side WhichSide() const { return side_; }
    const std::string& EpsPath() const { return epsPath_; }
    // Drawings of a side under way now, over all windows.
    static int InFlight(Side side);
    // The most drawings of a side under way at once since the last reset.
    static int PeakInFlight(Side side);
    static void ResetPeak();

protected:
    void Execute() override;
    void Finish() override;

private:
    PreviewView* view_;
    Side side_;
    std::string epsPath_;
    std::string program_;
    preview::FigureDrawing figure_;
    preview::PdfDrawing pdf_;
};
