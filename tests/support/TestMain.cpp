// The main of every test binary: a Qt application on the offscreen platform and the designed font.
#include "toolkit/Form.h"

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
    return RUN_ALL_TESTS();
}
