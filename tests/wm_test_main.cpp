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
std::string NoDesktop;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    bool windowManager = true;
    std::string screen = "1280x800";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-window-manager") == 0) windowManager = false;
        if (std::strcmp(argv[i], "--screen") == 0 && i + 1 < argc) screen = argv[++i];
    }
    testing_support::XDesktop desktop;
    const testing_support::XDesktop::Start started = desktop.start(windowManager, screen);
    if (started != testing_support::XDesktop::Start::Up) {
        const std::string why = started == testing_support::XDesktop::Start::NoServer
                                    ? "no X desktop: Xvfb could not be started"
                                    : "no window manager: openbox did not start, or did not take the screen within a minute";
        std::fprintf(stderr, "%s\n", why.c_str());
        NoDesktop = why;  // each test is skipped, saying why
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        int qtArgc = 1;
        QApplication application(qtArgc, argv);
        return RUN_ALL_TESTS();
    }
    Desktop = &desktop;
    testing_support::OwnSettingsFolder settings;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("QT_QPA_PLATFORMTHEME");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    return RUN_ALL_TESTS();
}
