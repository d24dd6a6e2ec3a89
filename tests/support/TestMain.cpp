// SPDX-License-Identifier: GPL-3.0-or-later
// The main of every test binary: a Qt application on the offscreen platform, with the designed
// font and key rules as the program has them.
#include "tests/support/Headless.h"
#include "toolkit/AltKeys.h"
#include "toolkit/Form.h"
#include "toolkit/Thread.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testutil::UseOffscreenPlatformUnlessSet();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    toolkit::ApplyDesignFont();
    toolkit::KeepAltKeysOutOfTextFields();
    const int result = RUN_ALL_TESTS();
    // End as the program ends: a worker whose end step has run is deleted only by the event
    // loop, which the last test may not have run again.
    toolkit::Thread::WaitForAll();
    return result;
}
