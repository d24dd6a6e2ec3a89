// Test programs, benchmarks and drivers run without a display: the offscreen platform, unless
// the caller chose one.
#pragma once

#include <cstdlib>

namespace testutil {

inline void UseOffscreenPlatformUnlessSet()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace testutil
