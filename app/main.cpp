#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/bind_helper.h"
#include "app/display_check.h"
#include "app/game_icon.h"
#include "app/program.h"

namespace {

constexpr const char kHelp[] =
    "Usage: zorbex\n"
    "A small arcade shooter against waves of saucers, for one player or two over the network.\n"
    "It takes no other options; see zorbex(6).\n"
    "\n"
    "Keys: Left and Right move the ship, Up fires, Down (on its release) starts again.\n"
    "Game pads (read through SDL 2's game controller interface; a pad SDL does not know takes\n"
    "a mapping in SDL_GAMECONTROLLERCONFIG): the D-pad and the left stick move, A and the right\n"
    "shoulder fire, Back starts again; on a box A is Enter. With both fields shown, the first\n"
    "pad plays Player 1 and the second player2.\n";

}  // namespace

int main(int argc, char** argv) {
    // Before anything reads the environment: the right to bind the game's ports goes to
    // a helper of its own, and this process keeps no capability at all.
    if (!app::KeepBindRightApart()) {
        std::fprintf(stderr, "zorbex: could not give up its capabilities; it does not start with them\n");
        return 1;
    }
    // The one option, read as a plain string and nothing more.
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    std::string noDisplay;
    if (!app::ChooseDisplay(noDisplay)) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return 1;
    }
    // The game takes no command line: Qt is given none either, so its own options
    // (-style, -stylesheet FILE, -platform, ...) cannot act. Its environment stays.
    int qtArgc = 1;
    char name[] = "zorbex";
    char* qtArgv[] = {name, nullptr};
    QApplication application(qtArgc, qtArgv);
    // Closing a window is the model's to decide; the program ends only through it.
    QApplication::setQuitOnLastWindowClosed(false);
    app::PresentApplication();
    app::ProgramOptions options;
    options.gamepads = true;
    app::Program program(options);
    program.start();
    return application.exec();
}
