// SPDX-License-Identifier: GPL-3.0-or-later
// The size of a PDF's first page, read from its page tree, so that the preview can draw the PDF
// at the scale of its figure before Ghostscript has seen it.
#pragma once

#include "platform/OpenFiles.h"

namespace preview {

// The first page's MediaBox, inherited from the tree where the page has none. False when the
// file's objects cannot be read so far (a compressed cross-reference table, a cut file).
bool FirstPageSize(platform::File& pdf, double& width, double& height);

}  // namespace preview
