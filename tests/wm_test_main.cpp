// The window manager tests run on an X desktop of their own: an Xvfb with openbox, or with
// no window manager at all when given --no-window-manager; --screen WIDTHxHEIGHT sets the
// size of its screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "qt_harness.h"
#include "x_desktop.h"

testing_support::XDesktop* Desktop = nullptr;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    bool windowManager = true;
    std::string screen = "1280x800";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-window-manager") == 0) windowManager = false;
        if (std::strcmp(argv[i], "--screen") == 0 && i + 1 < argc) screen = argv[++i];
    }
    testing_support::XDesktop desktop;
    if (!desktop.start(windowManager, screen)) {
        std::fprintf(stderr, "no X desktop: Xvfb%s could not be started\n", windowManager ? " or openbox" : "");
        return 1;
    }
    Desktop = &desktop;
    testing_support::OwnSettingsFolder settings;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("QT_QPA_PLATFORMTHEME");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    return RUN_ALL_TESTS();
}
