// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/PdfSide.h"

#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/WorkFolder.h"
#include "preview/PdfPage.h"

namespace preview {

namespace {

const char* const kWorkFolderPrefix = "vellora-preview-";
const char* const kPdfCopy = "page.pdf";
// A page whose size cannot be read is drawn at this resolution, and measured on its picture.
constexpr double kResolutionOfUnknownPage = 72;

uint32_t BigEndian(const std::string& b, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// The PDF as it is now, copied from the descriptor that was read: Ghostscript opens only the copy.
bool CopyInto(platform::File& pdf, const std::string& copyPath)
{
    platform::File copy = platform::CreateNewFile(copyPath);
    return copy.IsOpen() && platform::CopyFileContents(pdf, copy) && copy.Close();
}

}  // namespace

bool PngSize(const std::string& png, long& width, long& height)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (png.size() < 24 || png.compare(0, 8, kSignature, 8) != 0 || png.compare(12, 4, "IHDR") != 0)
        return false;
    width = static_cast<long>(BigEndian(png, 16));
    height = static_cast<long>(BigEndian(png, 20));
    return true;
}

PdfDrawing DrawPdfSide(const std::string& epsPath, const std::string& program, const std::function<bool()>& stop)
{
    PdfDrawing drawing;
    drawing.epsPath = epsPath;
    drawing.pdfPath = platform::ChangeFileExt(epsPath, ".pdf");
    if (!platform::FileExists(drawing.pdfPath))
        return drawing;
    drawing.exists = true;
    platform::File pdf = platform::OpenRegularFile(drawing.pdfPath);
    if (!pdf.IsOpen()) {
        drawing.error = "The PDF cannot be opened.";
        return drawing;
    }
    platform::RemoveAbandonedWorkFolders(kWorkFolderPrefix);
    const platform::WorkFolder folder(kWorkFolderPrefix);
    const std::string copyPath = folder.Path() + platform::PathDelim + kPdfCopy;
    if (!folder.IsOpen() || !CopyInto(pdf, copyPath)) {
        drawing.error = "The PDF cannot be copied for Ghostscript.";
        return drawing;
    }
    const bool sized = FirstPageSize(pdf, drawing.pageWidth, drawing.pageHeight);
    pdf.Close();
    const double resolution =
        sized ? RasterRun::ResolutionFor(drawing.pageWidth, drawing.pageHeight) : kResolutionOfUnknownPage;
    drawing.raster = RasterRun(folder.Path(), program).DrawPdf(copyPath, resolution, stop);
    long w = 0, h = 0;
    if (!drawing.raster.drawn) {
        drawing.error = drawing.raster.error;
    } else if (!sized && PngSize(drawing.raster.png, w, h)) {
        drawing.pageWidth = w * 72.0 / resolution;
        drawing.pageHeight = h * 72.0 / resolution;
    }
    return drawing;
}

}  // namespace preview
