// SPDX-License-Identifier: GPL-3.0-or-later
// What the preview's drawing workers need of the window they draw for. Both calls are made on
// the user-interface thread, through a synchronous hand-over, once a drawing is over.
#pragma once

#include "preview/FigureSide.h"
#include "preview/PdfSide.h"

class PreviewView {
public:
    virtual ~PreviewView() = default;

    // A drawing of the left side is over: drawn, failed, or (cancelled) of no more use.
    virtual void FigureDrawn(const preview::FigureDrawing& drawing, bool cancelled) = 0;
    // The same for the right side.
    virtual void PdfDrawn(const preview::PdfDrawing& drawing, bool cancelled) = 0;
};
