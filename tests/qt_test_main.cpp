#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "qt_harness.h"

int main(int argc, char** argv) {
    // Test discovery runs the binary without the test environment; no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    unsetenv("QT_QPA_PLATFORMTHEME");
    testing_support::OwnSettingsFolder settings;
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
