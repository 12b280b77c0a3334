#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <xcb/xcb.h>

#include "app/bind_helper.h"
#include "app/game_icon.h"
#include "app/program.h"

namespace {

// Qt aborts when it finds no display; say so plainly instead.
bool DisplayAvailable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::string(platform).rfind("xcb", 0) != 0) return true;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland && !(platform && *platform)) return true;
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const bool ok = connection && xcb_connection_has_error(connection) == 0;
    if (connection) xcb_disconnect(connection);
    return ok;
}

}  // namespace

int main() {
    // Before anything reads the environment: the right to bind the game's ports goes to
    // a helper of its own, and this process keeps no capability at all.
    if (!app::KeepBindRightApart()) {
        std::fprintf(stderr, "zorbex: could not give up its capabilities; it does not start with them\n");
        return 1;
    }
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "zorbex: no display to open its window on (is DISPLAY set?)\n");
        return 1;
    }
    // The game takes no command line: Qt is given none either, so its own options
    // (-style, -stylesheet FILE, -platform, ...) cannot act. Its environment stays.
    int argc = 1;
    char name[] = "zorbex";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    // Closing a window is the model's to decide; the program ends only through it.
    QApplication::setQuitOnLastWindowClosed(false);
    app::PresentApplication();
    app::Program program;
    program.start();
    return application.exec();
}
