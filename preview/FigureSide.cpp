// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/FigureSide.h"

#include "platform/Platform.h"
#include "preview/InkRun.h"
#include "preview/PreparedFigure.h"

#include <algorithm>

namespace preview {

namespace {

const char* const kWorkFolderPrefix = "vellora-preview-";
constexpr double kLeastMargin = 8;
constexpr double kMarginShare = 0.1;

}  // namespace

PointArea AreaToShow(const BoxCheck& check)
{
    const double w = static_cast<double>(check.width), h = static_cast<double>(check.height);
    const double margin = std::max(kLeastMargin, kMarginShare * std::max(w, h));
    PointArea area{-margin, -margin, w + margin, h + margin};
    if (check.ink.kind == Ink::Kind::Drawn) {
        const double pad = margin / 2;
        area.left = std::min(area.left, check.ink.left - pad);
        area.bottom = std::min(area.bottom, check.ink.bottom - pad);
        area.right = std::max(area.right, check.ink.right + pad);
        area.top = std::max(area.top, check.ink.top + pad);
    }
    return area;
}

FigureDrawing DrawFigureSide(const std::string& epsPath, const std::function<bool()>& stop)
{
    FigureDrawing drawing;
    drawing.epsPath = epsPath;
    platform::RemoveAbandonedWorkFolders(kWorkFolderPrefix);
    const platform::WorkFolder folder(kWorkFolderPrefix);
    if (!folder.IsOpen()) {
        drawing.error = "No private folder can be made for Ghostscript.";
        return drawing;
    }
    const PreparedFigure figure(epsPath, folder.Path(), "figure.eps", stop);
    if (!figure.Ready()) {
        drawing.error = figure.ErrorText();
        return drawing;
    }
    drawing.prepared = true;
    const std::vector<Ink> ink = InkRun(folder.Path()).Measure({{figure.Path(), figure.Width(), figure.Height()}}, stop);
    drawing.check = CompareBox(figure.Width(), figure.Height(), ink.front());
    if (stop && stop())
        return drawing;
    drawing.area = AreaToShow(drawing.check);
    const double resolution = RasterRun::ResolutionFor(drawing.area.Width(), drawing.area.Height());
    folder.RemoveAllBut({"figure.eps"});
    drawing.raster = RasterRun(folder.Path()).DrawFigure(figure.Path(), drawing.area, resolution, stop);
    if (!drawing.raster.drawn)
        drawing.error = drawing.raster.error;
    return drawing;
}

}  // namespace preview
