#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

int main(int argc, char** argv) {
    // Test discovery runs the binary without the test environment; no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    unsetenv("QT_QPA_PLATFORMTHEME");
    // The player's settings stay the player's: what the tests' programs keep goes here.
    QTemporaryDir settings;
    setenv("XDG_CONFIG_HOME", qPrintable(settings.path()), 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
