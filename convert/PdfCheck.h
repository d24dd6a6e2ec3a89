// Tells a complete PDF from a cut one by its ends: the header, and the cross-reference pointer
// with the end-of-file mark that a writer puts last.
#pragma once

#include "platform/Platform.h"

namespace pdfcheck {

// True when the file starts with "%PDF-" and ends with "startxref", its offset and "%%EOF".
bool IsComplete(platform::File& pdf);

}  // namespace pdfcheck
