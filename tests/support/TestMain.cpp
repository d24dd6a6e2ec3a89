// SPDX-License-Identifier: GPL-3.0-or-later
// The main of every test binary: a Qt application on the offscreen platform, with the designed
// font and key rules as the program has them, and a folder of its own for the servers its runs
// leave.
#include "tests/support/Headless.h"
#include "tests/support/Servers.h"
#include "toolkit/AltKeys.h"
#include "toolkit/Form.h"
#include "toolkit/Thread.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testutil::UseOffscreenPlatformUnlessSet();
    const testutil::OwnServersFolder servers;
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
