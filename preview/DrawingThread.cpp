// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/DrawingThread.h"

#include <atomic>

namespace {

std::atomic<int> inFlight[2];
std::atomic<int> peak[2];

size_t Slot(DrawingThread::Side side)
{
    return side == DrawingThread::Side::Figure ? 0 : 1;
}

std::atomic<int>& Counter(DrawingThread::Side side)
{
    return inFlight[Slot(side)];
}

void NotePeak(DrawingThread::Side side, int now)
{
    std::atomic<int>& most = peak[Slot(side)];
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
}

}  // namespace

DrawingThread::DrawingThread(PreviewView* view, Side side, std::string epsPath, std::string program)
    : view_(view)
    , side_(side)
    , epsPath_(std::move(epsPath))
    , program_(std::move(program))
{
}

int DrawingThread::InFlight(Side side)
{
    return Counter(side).load();
}

int DrawingThread::PeakInFlight(Side side)
{
    return peak[Slot(side)].load();
}

void DrawingThread::ResetPeak()
{
    peak[0] = 0;
    peak[1] = 0;
}

void DrawingThread::Execute()
{
    NotePeak(side_, ++Counter(side_));
    const auto stop = [this] { return Terminated(); };
    if (side_ == Side::Figure)
        figure_ = preview::DrawFigureSide(epsPath_, program_, stop);
    else
        pdf_ = preview::DrawPdfSide(epsPath_, program_, stop);
    --Counter(side_);
}

void DrawingThread::Finish()
{
    if (side_ == Side::Figure)
        view_->FigureDrawn(figure_, Terminated());
    else
        view_->PdfDrawn(pdf_, Terminated());
}
