// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/batch/RealLookingFigures.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace figures {

namespace {

// A small fixed generator, so that every run draws the same figures.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    double Next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) / 16777216.0;
    }

private:
    uint32_t state_;
};

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

std::string Header(const char* creator, int left, int bottom, int right, int top, int index)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: " + std::string(creator) + "\n%%Title: figure " +
           std::to_string(index) + "\n%%BoundingBox: " + std::to_string(left) + " " + std::to_string(bottom) + " " +
           std::to_string(right) + " " + std::to_string(top) + "\n%%Pages: 1\n%%EndComments\n";
}

// Axes with ticks and numbered labels, as a plotting program draws them.
std::string Axes(int width, int height)
{
    std::string ps = "0 setgray 0.5 setlinewidth newpath 0 0 M " + std::to_string(width) + " 0 L " +
                     std::to_string(width) + " " + std::to_string(height) + " L 0 " + std::to_string(height) +
                     " L closepath stroke\n/Helvetica findfont 8 scalefont setfont\n";
    for (int i = 0; i <= 5; ++i) {
        const std::string x = std::to_string(width * i / 5), y = std::to_string(height * i / 5);
        ps += x + " 0 M 0 4 V stroke " + x + " -10 M (" + std::to_string(i * 20) + ") Cshow\n";
        ps += "0 " + y + " M 4 0 V stroke -4 " + y + " M (" + Number(i * 0.2) + ") Rshow\n";
    }
    return ps;
}

const char* const kPlotProlog =
    "/gnudict 64 dict def gnudict begin\n/M {moveto} bind def /L {lineto} bind def /V {rlineto} bind def\n"
    "/Rshow { dup stringwidth pop neg -3 rmoveto show } def\n/Cshow { dup stringwidth pop -2 div 0 rmoveto show } def\n"
    "/LT { setrgbcolor [] 0 setdash 1 setlinewidth } def /LTd { setrgbcolor [3 2] 0 setdash } def\nend\n"
    "%%EndProlog\ngnudict begin gsave\n";

std::string LinePlot(int index)
{
    Random r(static_cast<uint32_t>(index));
    std::string ps = Header("gnuplot 5.4 patchlevel 4", 50, 50, 410, 302, index) + kPlotProlog + "80 70 translate\n" +
                     Axes(310, 210);
    const char* colours[] = {"0.58 0 0.83", "0 0.62 0.45", "0.34 0.71 0.91"};
    for (int curve = 0; curve < 3; ++curve) {
        ps += std::string(colours[curve]) + (curve == 2 ? " LTd" : " LT") + "\nnewpath 0 105 M\n";
        const double phase = r.Next() * 6.28, amplitude = 40 + r.Next() * 50;
        for (int i = 1; i <= 120; ++i)
            ps += Number(i * 310.0 / 120) + " " + Number(105 + amplitude * std::sin(i / 12.0 + phase)) + " L\n";
        ps += "stroke\n";
    }
    ps += "0 setgray /Helvetica findfont 10 scalefont setfont 240 190 M (sin x) Rshow 155 -25 M (x) Cshow\n";
    return ps + "grestore end\nshowpage\n%%Trailer\n%%EOF\n";
}

std::string Graph(int index)
{
    Random r(static_cast<uint32_t>(index) + 1000);
    std::string ps = Header("graphviz version 2.43.0 (0)", 36, 36, 290, 332, index) +
                     "%%BeginProlog\n/graphviz 32 dict def graphviz begin\n"
                     "/ellipse_path { /ry exch def /rx exch def /y exch def /x exch def matrix currentmatrix newpath "
                     "x y translate rx ry scale 0 0 1 0 360 arc setmatrix } bind def\n"
                     "/alignedtext { /text exch def /width exch def /just exch def text stringwidth pop just mul 0 "
                     "rmoveto text show } bind def\nend\n%%EndProlog\ngraphviz begin\n"
                     "/Times-Roman findfont 14 scalefont setfont\n";
    const int nodes = 6;
    double x[nodes], y[nodes];
    for (int i = 0; i < nodes; ++i) {
        x[i] = 80 + r.Next() * 170;
        y[i] = 300 - i * 45;
        ps += "0 setgray 1 setlinewidth " + Number(x[i]) + " " + Number(y[i]) + " 27 18 ellipse_path stroke\n" +
              Number(x[i]) + " " + Number(y[i] - 4) + " moveto -0.5 20 (n" + std::to_string(i) + ") alignedtext\n";
    }
    for (int i = 1; i < nodes; ++i) {
        const int from = static_cast<int>(r.Next() * i);
        ps += "newpath " + Number(x[from]) + " " + Number(y[from] - 18) + " moveto " + Number(x[from]) + " " +
              Number(y[from] - 40) + " " + Number(x[i]) + " " + Number(y[i] + 40) + " " + Number(x[i]) + " " +
              Number(y[i] + 28) + " curveto stroke\nnewpath " + Number(x[i] - 3.5) + " " + Number(y[i] + 28) +
              " moveto " + Number(x[i]) + " " + Number(y[i] + 18) + " lineto " + Number(x[i] + 3.5) + " " +
              Number(y[i] + 28) + " lineto closepath fill\n";
    }
    return ps + "end\nshowpage\n%%EOF\n";
}

std::string Scatter(int index, int points, bool large = false)
{
    Random r(static_cast<uint32_t>(index) + 2000);
    std::string ps = Header(large ? "matplotlib version 3.6.3" : "matplotlib version 3.6.3, http://matplotlib.org/", 18,
                            180, 594, 612, index) +
                     kPlotProlog + "60 220 translate\n/p { 1.5 0 360 arc fill } bind def\n" + Axes(500, 360);
    ps += "0.12 0.47 0.71 setrgbcolor\n";
    for (int i = 0; i < points; ++i) {
        if (i % 1000 == 999)
            ps += Number(r.Next()) + " 0.5 0.3 setrgbcolor\n";
        ps += "newpath " + Number(r.Next() * 500) + " " + Number(r.Next() * r.Next() * 360) + " p\n";
    }
    return ps + "grestore end\nshowpage\n%%EOF\n";
}

// A colour image in hexadecimal, as a raster converter writes one.
std::string Image(int index, int width, int height)
{
    Random r(static_cast<uint32_t>(index) + 3000);
    std::string ps = Header("ImageMagick 6.9.11", 0, 0, width, height, index) +
                     "%%BeginProlog\n/DirectClassPacket { currentfile color_packet readhexstring pop pop "
                     "DirectClassImage } bind def\n%%EndProlog\n/buffer " + std::to_string(width * 3) +
                     " string def\ngsave " + std::to_string(width) + " " + std::to_string(height) + " scale\n" +
                     std::to_string(width) + " " + std::to_string(height) + " 8 [" + std::to_string(width) +
                     " 0 0 -" + std::to_string(height) + " 0 " + std::to_string(height) +
                     "] { currentfile buffer readhexstring pop } false 3 colorimage\n";
    static const char hex[] = "0123456789abcdef";
    const double cx = r.Next() * width, cy = r.Next() * height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            const int rgb[3] = {static_cast<int>(128 + 127 * std::sin(d / 9)), (x * 255) / width, (y * 255) / height};
            for (int c : rgb) {
                ps += hex[(c >> 4) & 15];
                ps += hex[c & 15];
            }
        }
        ps += '\n';
    }
    return ps + "grestore\nshowpage\n%%EOF\n";
}

// A bar chart with a legend, each bar in its own CMYK colour, as a drawing program exports one.
std::string CmykBars(int index)
{
    Random r(static_cast<uint32_t>(index) + 4000);
    std::string ps = Header("Adobe Illustrator(R) 24.0", 0, 0, 320, 220, index) +
                     "%%BeginProlog\n/AI 16 dict def AI begin\n/k { setcmykcolor } bind def\n"
                     "/re { 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath } bind def\n"
                     "end\n%%EndProlog\nAI begin\n0 0 0 1 k 0.5 setlinewidth newpath 30 20 moveto 300 20 lineto stroke\n"
                     "/Helvetica findfont 9 scalefont setfont\n";
    const char* inks[] = {"0.85 0.1 0 0", "0 0.6 1 0", "0.3 0 0.9 0.1", "0 0 0 0.45"};
    for (int bar = 0; bar < 8; ++bar) {
        const double height = 20 + r.Next() * 150;
        ps += std::string(inks[bar % 4]) + " k newpath " + std::to_string(40 + bar * 32) + " 20 24 " + Number(height) +
              " re fill\n0 0 0 1 k " + std::to_string(44 + bar * 32) + " 8 moveto (Q" + std::to_string(bar + 1) +
              ") show\n";
    }
    return ps + "0 0 0 1 k 40 200 moveto (Sales by quarter) show\nend\nshowpage\n%%EOF\n";
}

}  // namespace

std::string SmallCmyk(int index)
{
    return CmykBars(index);
}

std::string Small(int index)
{
    switch (index % 4) {
    case 0: return LinePlot(index);
    case 1: return Graph(index);
    case 2: return Scatter(index, 150);
    default: return Image(index, 48, 32);
    }
}

std::string Large(int index, size_t bytes)
{
    if (index % 2 == 0) {
        // Six hexadecimal digits a pixel, at the 4:3 shape of a photograph.
        const int width = static_cast<int>(std::sqrt(bytes / 6.0 * 4 / 3));
        return Image(index, width, width * 3 / 4);
    }
    return Scatter(index, static_cast<int>(bytes / 25), true);
}

}  // namespace figures
