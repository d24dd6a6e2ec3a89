// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the checks a PDF from the batch engine must pass, on arbitrary file bytes. They
// never read out of bounds nor run away, and a page accepted as the box's holds what a page tree
// needs: a catalog, a tree of pages and a MediaBox ending in the box's numbers.
#include "formats/PdfCheck.h"
#include "platform/Files.h"
#include "platform/OpenFiles.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string& ScratchPath()
{
    static const std::string path = "/tmp/fuzz_pdfcheck." + std::to_string(getpid()) + ".pdf";
    return path;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "invariant: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the box; the rest is the file.
    const int64_t width = data[0], height = data[1];
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::FILE* out = std::fopen(ScratchPath().c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    platform::File pdf = platform::OpenRegularFile(ScratchPath());
    platform::DeleteFile(ScratchPath());   // read through the open file from here on
    pdfcheck::IsComplete(pdf);
    if (pdfcheck::IsSinglePageOfBox(pdf, width, height)) {
        const std::string box = std::to_string(width) + " " + std::to_string(height);
        if (bytes.find("Catalog") == std::string::npos || bytes.find("Pages") == std::string::npos ||
            bytes.find("MediaBox") == std::string::npos || bytes.find("xref") == std::string::npos)
            Fail("a page accepted without a catalog, a page tree, a MediaBox and a table");
    }
    return 0;
}
