// SPDX-License-Identifier: GPL-3.0-or-later
// What the shared sources ask of each system's own: random bytes from the system's generator.
#pragma once

#include <cstddef>

namespace platform {

// Fills count bytes; false when the system gave none this time.
bool FillRandomBytes(unsigned char* bytes, size_t count);

}  // namespace platform
