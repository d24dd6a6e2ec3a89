// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures drawn by Ghostscript's PNG device: an area around a prepared figure, or the first page
// of a PDF copied into the private folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace preview {

// A rectangle in points, from the figure's box corner.
struct PointArea {
    double left = 0, bottom = 0, right = 0, top = 0;
    double Width() const { return right - left; }
    double Height() const { return top - bottom; }
};

struct Raster {
    bool drawn = false;
    std::string png;           // the picture's bytes
    double resolution = 0;     // pixels per inch
    std::string error;         // not drawn: why
};

class RasterRun {
public:
    static constexpr int kTimeLimitMs = 20000;
    // A picture is drawn with about this many pixels on its longer side.
    static constexpr double kPixelsOnLongerSide = 1000;
    static constexpr double kFinestResolution = 1200;
    // The line a PDF drawing's Ghostscript prints first when it cannot read PDF files as it
    // stands: a Ghostscript 10.0 built without its PDF interpreter in C (as the Windows one may
    // be) still has the older one in PostScript, which -dNEWPDF=false chooses.
    static constexpr const char* kNoPdfInterpreterLine = "VELLORA no-pdf-interpreter";

    // program: the word that starts Ghostscript.
    RasterRun(std::string folder, std::string program);

    // A picture's side has at most this many pixels.
    static constexpr long kMostPixels = 100000;

    // The resolution that gives a picture of width x height points its pixels.
    static double ResolutionFor(double width, double height);
    // The pixels that points take at resolution, at least 1; 0 when that is more than
    // kMostPixels, or no number at all.
    static long PixelsFor(double points, double resolution);
    // The figure prepared at figurePath, whose box's corner is at 0 0, over area.
    Raster DrawFigure(const std::string& figurePath, const PointArea& area, double resolution,
                      const std::function<bool()>& stop);
    // The first page of the PDF at pdfPath, with the older PDF interpreter where Ghostscript
    // has only that one.
    Raster DrawPdf(const std::string& pdfPath, double resolution, const std::function<bool()>& stop);

private:
    // The PDF drawn with the older interpreter (legacy) or Ghostscript's default one.
    // lacking: Ghostscript said it cannot read PDF files so.
    Raster DrawPdfWith(bool legacy, const std::string& pdfPath, double resolution, const std::function<bool()>& stop,
                       bool& lacking);
    // onLine sees every line Ghostscript prints.
    Raster Run(std::vector<std::string> words, const std::string& output, double resolution,
               const std::function<bool()>& stop, const std::function<void(const std::string&)>& onLine = {});

    std::string folder_;
    std::string program_;
};

}  // namespace preview
