#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/bind_helper.h"
#include "app/display_check.h"
#include "app/game_icon.h"
#include "app/program.h"

int main() {
    // Before anything reads the environment: the right to bind the game's ports goes to
    // a helper of its own, and this process keeps no capability at all.
    if (!app::KeepBindRightApart()) {
        std::fprintf(stderr, "zorbex: could not give up its capabilities; it does not start with them\n");
        return 1;
    }
    std::string noDisplay;
    if (!app::ChooseDisplay(noDisplay)) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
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
