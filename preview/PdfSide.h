// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's right side: the PDF beside the figure as it is on disk, drawn by Ghostscript from
// a copy in a private folder.
#pragma once

#include "preview/Raster.h"

#include <functional>
#include <string>

namespace preview {

struct PdfDrawing {
    std::string epsPath;
    std::string pdfPath;
    bool exists = false;     // there is a PDF beside the figure
    Raster raster;
    double pageWidth = 0, pageHeight = 0;   // its first page, in points
    std::string error;       // there is one, and it was not drawn: why
};

// The size a PNG picture declares in its header; false when the bytes are no PNG.
bool PngSize(const std::string& png, long& width, long& height);

// Draws the PDF beside the figure at epsPath, if there is one, with the Ghostscript that the word
// program starts.
PdfDrawing DrawPdfSide(const std::string& epsPath, const std::string& program, const std::function<bool()>& stop);

}  // namespace preview
