// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/DrawingThread.h"

#include <utility>

void DrawingThread::Counts::ResetPeak()
{
    peak_[0] = 0;
    peak_[1] = 0;
}

void DrawingThread::Counts::Began(Side side)
{
    const int now = ++inFlight_[Slot(side)];
    std::atomic<int>& most = peak_[Slot(side)];
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
}

DrawingThread::DrawingThread(PreviewView* view, Side side, std::string epsPath, std::string program, Counts& counts)
    : view_(view)
    , side_(side)
    , epsPath_(std::move(epsPath))
    , program_(std::move(program))
    , counts_(counts)
{
}

void DrawingThread::Execute()
{
    counts_.Began(side_);
    const auto stop = [this] { return Terminated(); };
    if (side_ == Side::Figure)
        figure_ = preview::DrawFigureSide(epsPath_, program_, stop);
    else
        pdf_ = preview::DrawPdfSide(epsPath_, program_, stop);
    counts_.Ended(side_);
}

void DrawingThread::Finish()
{
    if (side_ == Side::Figure)
        view_->FigureDrawn(figure_, Terminated());
    else
        view_->PdfDrawn(pdf_, Terminated());
}
