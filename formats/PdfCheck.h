// SPDX-License-Identifier: GPL-3.0-or-later
// Tells a complete PDF from a cut one by its ends: the header, and the cross-reference pointer
// with the end-of-file mark that a writer puts last; and reads what pages it holds.
#pragma once

#include "platform/OpenFiles.h"

#include <cstdint>

namespace pdfcheck {

// True when the file starts with "%PDF-" and ends with "startxref", its offset and "%%EOF".
bool IsComplete(platform::File& pdf);
// What the file's page tree holds against a box of width by height: exactly one page whose
// MediaBox is [0 0 width height], other pages (or another page), or nothing that could be read
// as a catalog and its tree of pages.
enum class PagesOfBox { OnePageOfTheBox, OtherPages, Unreadable };
PagesOfBox PagesAgainstBox(platform::File& pdf, int64_t width, int64_t height);
// True when the file's page tree holds exactly one page and that page's MediaBox is
// [0 0 width height].
bool IsSinglePageOfBox(platform::File& pdf, int64_t width, int64_t height);

}  // namespace pdfcheck
