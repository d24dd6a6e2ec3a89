// The main of every test binary: a Qt application on the offscreen platform and the designed font.
#include "toolkit/Form.h"
#include "toolkit/Thread.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    toolkit::ApplyDesignFont();
    const int result = RUN_ALL_TESTS();
    // End as the program ends: a worker whose end step has run is deleted only by the event
    // loop, which the last test may not have run again.
    toolkit::TThread::WaitForAll();
    return result;
}
