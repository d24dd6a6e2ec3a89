// SPDX-License-Identifier: GPL-3.0-or-later
// EPS figures made the way common plotting and drawing programs write them: a line plot with
// axes and labels, a graph of nodes and curved edges, a scatter plot, a raster image; and large
// ones of a few megabytes.
#pragma once

#include <cstddef>
#include <string>

namespace figures {

// The index-th small figure of a run; the kinds take turns and the data changes with index.
std::string Small(int index);
// The same in print colours, as a drawing program writes a figure for a printer: its fills and
// text in CMYK.
std::string SmallCmyk(int index);
// A figure of about the given size in bytes: a raster image or a dense scatter plot by turns.
std::string Large(int index, size_t bytes);

}  // namespace figures
