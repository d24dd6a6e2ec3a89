// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/Raster.h"

#include "ghostscript/GsJob.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/WholeFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace preview {

namespace {

constexpr size_t kLargestPicture = 256u << 20;
const char* const kFigurePicture = "figure.png";
const char* const kPdfPicture = "pdf.png";
const char* const kNoPdfInterpreter = "This Ghostscript has no PDF interpreter, so it cannot draw PDF files.";

// With a point whatever the user's locale, which the window's toolkit takes on.
std::string Number(double value)
{
    char text[64];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    return std::string(text, written.ptr);
}

// Ghostscript reads "%d" in an output name as a page-number template.
std::string OutputFileWord(const std::string& path)
{
    std::string word = "-sOutputFile=";
    for (char c : path)
        word += c == '%' ? std::string("%%") : std::string(1, c);
    return word;
}

// Smooth edges for text and lines, as a viewer shows them.
void AddPictureWords(double resolution, const std::string& output, std::vector<std::string>& words)
{
    words.push_back("-r" + Number(resolution));
    words.push_back("-dTextAlphaBits=4");
    words.push_back("-dGraphicsAlphaBits=4");
    words.push_back("-dLastPage=1");
    words.push_back(OutputFileWord(output));
}

}  // namespace

RasterRun::RasterRun(std::string folder, std::string program)
    : folder_(std::move(folder))
    , program_(std::move(program))
{
}

double RasterRun::ResolutionFor(double width, double height)
{
    const double side = std::max({width, height, 1.0});
    return std::clamp(kPixelsOnLongerSide * 72.0 / side, 1.0, kFinestResolution);
}

long RasterRun::PixelsFor(double points, double resolution)
{
    const double pixels = std::ceil(points * resolution / 72.0 - 1e-6);
    // Compared before the conversion, which is undefined for a value past the type's range.
    if (!(pixels <= static_cast<double>(kMostPixels)))
        return 0;
    return pixels < 1 ? 1 : static_cast<long>(pixels);
}

Raster RasterRun::DrawFigure(const std::string& figurePath, const PointArea& area, double resolution,
                             const std::function<bool()>& stop)
{
    const long width = PixelsFor(area.Width(), resolution), height = PixelsFor(area.Height(), resolution);
    if (width == 0 || height == 0) {
        Raster raster;
        raster.error = "The area to draw is too large.";
        return raster;
    }
    const std::string output = folder_ + platform::PathDelim + kFigurePicture;
    std::vector<std::string> words = GsWords(program_, "png16m");
    AddPictureWords(resolution, output, words);
    // The page is the area whatever size the figure asks for; the Install procedure moves the box's
    // corner to its place in it at every page set-up, the figure's own included.
    words.push_back("-dFIXEDMEDIA");
    words.push_back("-g" + std::to_string(width) + "x" + std::to_string(height));
    words.push_back("-c");
    words.push_back("<< /Install { " + Number(-area.left) + " " + Number(-area.bottom) + " translate } >> setpagedevice");
    words.push_back("-f");
    words.push_back(figurePath);
    // A figure that never turns its page still shows.
    words.push_back("-c");
    words.push_back("showpage");
    return Run(std::move(words), output, resolution, stop);
}

Raster RasterRun::DrawPdf(const std::string& pdfPath, double resolution, const std::function<bool()>& stop)
{
    bool lacking = false;
    Raster raster = DrawPdfWith(false, pdfPath, resolution, stop, lacking);
    if (raster.drawn || !lacking || (stop && stop()))
        return raster;
    raster = DrawPdfWith(true, pdfPath, resolution, stop, lacking);
    if (!raster.drawn && lacking)
        raster.error = kNoPdfInterpreter;
    return raster;
}

Raster RasterRun::DrawPdfWith(bool legacy, const std::string& pdfPath, double resolution,
                              const std::function<bool()>& stop, bool& lacking)
{
    const std::string output = folder_ + platform::PathDelim + kPdfPicture;
    std::vector<std::string> words = GsWords(program_, "png16m");
    if (legacy)
        words.push_back("-dNEWPDF=false");
    AddPictureWords(resolution, output, words);
    // Ghostscript tells only its standard error, which is not read, that it has no PDF
    // interpreter; it asks the same question of itself here and says so on its output.
    words.push_back("-c");
    words.push_back(std::string("/pdfavailable where { pop pdfavailable not { (") + kNoPdfInterpreterLine +
                    ") = flush } if } if");
    words.push_back("-f");
    words.push_back(pdfPath);
    lacking = false;
    return Run(std::move(words), output, resolution, stop,
               [&lacking](const std::string& line) { lacking = lacking || line == kNoPdfInterpreterLine; });
}

Raster RasterRun::Run(std::vector<std::string> words, const std::string& output, double resolution,
                      const std::function<bool()>& stop, const std::function<void(const std::string&)>& onLine)
{
    Raster raster;
    raster.resolution = resolution;
    platform::DeleteFile(output);
    const GsJobResult result = RunGsJob(folder_, std::move(words), stop, kTimeLimitMs, [&onLine](const std::string& line) {
        if (onLine)
            onLine(line);
        return false;
    });
    std::string readError;
    if (result.exitCode != 0 || result.stopped ||
        platform::ReadRegularFile(output, kLargestPicture, raster.png, readError) != platform::ReadOutcome::Read) {
        raster.png.clear();
        raster.error = result.stopped ? "Stopped." : GsErrorText(result);
    } else {
        raster.drawn = true;
    }
    platform::DeleteFile(output);
    return raster;
}

}  // namespace preview
