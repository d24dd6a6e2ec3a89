// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: what the program takes from the box check's answers and the sizes it draws
// pictures at. An answer line (as it stands, and after a good mark) is taken only with ink on the
// measuring page, a box the right way round; any two numbers give a picture side from 0 (refused)
// to the most pixels, never a conversion of a number too large for it.
#include "check/InkRun.h"
#include "preview/Raster.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kMark = "Mark0123456789ab";

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

bool OnPage(double points)
{
    return std::isfinite(points) && points >= -preview::InkRun::kReach &&
           points <= preview::InkRun::kLargestSide + preview::InkRun::kReach;
}

void CheckAnswer(const std::string& line)
{
    preview::Ink ink;
    if (!preview::InkRun::ParseAnswer(line, kMark, ink))
        return;
    if (ink.kind == preview::Ink::Kind::Failed)
        Fail("an answer taken as a failure");
    if (ink.kind == preview::Ink::Kind::Drawn &&
        (!OnPage(ink.left) || !OnPage(ink.bottom) || !OnPage(ink.right) || !OnPage(ink.top) || ink.left > ink.right ||
         ink.bottom > ink.top))
        Fail("ink off the page taken");
}

void CheckPixels(const uint8_t* data, size_t size)
{
    if (size < 2 * sizeof(double))
        return;
    double points = 0, resolution = 0;
    std::memcpy(&points, data, sizeof points);
    std::memcpy(&resolution, data + sizeof points, sizeof resolution);
    const long pixels = preview::RasterRun::PixelsFor(points, resolution);
    if (pixels < 0 || pixels > preview::RasterRun::kMostPixels)
        Fail("a picture side out of range");
    const double fitted = preview::RasterRun::ResolutionFor(points, resolution);
    if (std::isfinite(points) && std::isfinite(resolution) && !(fitted >= 1 && fitted <= preview::RasterRun::kFinestResolution))
        Fail("a resolution out of range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckAnswer(text);
    CheckAnswer(std::string("VELLORA ") + kMark + " ink " + text);
    CheckPixels(data, size);
    return 0;
}
