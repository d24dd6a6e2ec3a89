// SPDX-License-Identifier: GPL-3.0-or-later
// Test programs, benchmarks and drivers run without a display: the offscreen platform, unless
// the caller chose one.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace testutil {

inline void UseOffscreenPlatformUnlessSet()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
}

}  // namespace testutil
