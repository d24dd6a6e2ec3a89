// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/FigureNames.h"

#include "platform/Find.h"
#include "platform/Names.h"

#include <algorithm>
#include <iterator>

const char* const kFigureNamesText = ".eps, .epsi, .epsf, .ps";

namespace {

// Encapsulated PostScript under each of its usual names, and PostScript, whose PDF is named the
// same way.
const char* const kFigureMasks[] = {"*.eps", "*.epsi", "*.epsf", "*.ps"};

}  // namespace

bool HasFigureName(const std::string& path)
{
    const std::string name = platform::ExtractFileName(path);
    return std::any_of(std::begin(kFigureMasks), std::end(kFigureMasks),
                       [&](const char* mask) { return platform::MatchesMask(name, mask); });
}
