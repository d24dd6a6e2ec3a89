// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/FigureSide.h"

#include "check/InkRun.h"
#include "check/PreparedFigure.h"
#include "platform/WorkFolder.h"

#include <algorithm>
#include <future>

namespace preview {

namespace {

const char* const kWorkFolderPrefix = "vellora-preview-";
constexpr double kLeastMargin = 8;
constexpr double kMarginShare = 0.1;

bool Contains(const PointArea& outer, const PointArea& inner)
{
    return inner.left >= outer.left && inner.bottom >= outer.bottom && inner.right <= outer.right &&
           inner.top <= outer.top;
}

}  // namespace

PointArea AreaToShow(const BoxCheck& check)
{
    const double w = check.width, h = check.height;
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

FigureDrawing DrawFigureSide(const std::string& epsPath, const std::string& program,
                             const std::function<bool()>& stop)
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
    // The ink is measured while the figure is drawn over its box's margins; only ink beyond
    // those calls for a second drawing over the larger area.
    drawing.check.width = figure.Width();
    drawing.check.height = figure.Height();
    const PointArea plain = AreaToShow(drawing.check);
    std::future<Ink> ink = std::async(std::launch::async, [&] {
        return InkRun(program).Measure(folder.Path(), figure.Path(), figure.Width(), figure.Height(), stop);
    });
    RasterRun raster(folder.Path(), program);
    drawing.raster = raster.DrawFigure(figure.Path(), plain, RasterRun::ResolutionFor(plain.Width(), plain.Height()), stop);
    drawing.check = CompareBox(figure.Width(), figure.Height(), ink.get());
    drawing.area = AreaToShow(drawing.check);
    if (stop && stop())
        return drawing;
    if (!Contains(plain, drawing.area)) {
        const double resolution = RasterRun::ResolutionFor(drawing.area.Width(), drawing.area.Height());
        drawing.raster = raster.DrawFigure(figure.Path(), drawing.area, resolution, stop);
    } else {
        drawing.area = plain;
    }
    if (!drawing.raster.drawn)
        drawing.error = drawing.raster.error;
    return drawing;
}

}  // namespace preview
