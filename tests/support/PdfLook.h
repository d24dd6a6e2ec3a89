// SPDX-License-Identifier: GPL-3.0-or-later
// What a reader sees of a PDF, as one text that two PDFs can be compared by: its pages, page
// size and rotation as pdfinfo reads them, and a fingerprint of its first page's pixels rendered
// by pdftoppm at 72 dpi. Empty pixels when there is no readable PDF.
#pragma once

#include "platform/Files.h"
#include "platform/OpenFiles.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace testutil {

// A short fingerprint of many bytes, so that a difference shows as two lines and not as pixels.
inline std::string Fingerprint(const std::string& bytes)
{
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ULL;
    char text[40];
    std::snprintf(text, sizeof text, "%zu bytes %016llx", bytes.size(), static_cast<unsigned long long>(h));
    return text;
}

inline std::string PdfLook(const std::string& pdf)
{
    const std::string quoted = ShellPath(pdf);
    return Shell("pdfinfo " + quoted + " 2>/dev/null | grep -E '^(Pages|Page size|Page rot)'") +
           "pixels: " + Fingerprint(Shell("pdftoppm -r 72 -singlefile " + quoted + " 2>/dev/null"));
}

// The same of a PDF held open (one the program has not put anywhere yet), through a copy in dir.
inline std::string PdfLook(platform::File& pdf, const TempDir& dir)
{
    const std::string copy = dir / "look.pdf";
    platform::DeleteFile(copy);
    platform::File to = platform::CreateNewFile(copy);
    const bool copied = platform::CopyFileContents(pdf, to);
    to.Close();
    return copied ? PdfLook(copy) : std::string("no copy");
}

}  // namespace testutil
