#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/network/bind_helper.h"
#include "app/display_check.h"
#include "app/view/game_icon.h"
#include "app/program.h"

namespace {

constexpr const char* kUsageLine = "Usage: zorbex [--zoom N] [--port-forwarding on|off]\n";
constexpr const char* kHelp =
    "Usage: zorbex [--zoom N] [--port-forwarding on|off]\n"
    "A small arcade shooter against waves of saucers, for one player or two over the network.\n"
    "\n"
    "  --zoom N   draw every window N times its designed size (a whole number from 1);\n"
    "             without it, the factor last set with Ctrl+Plus and Ctrl+Minus, or the\n"
    "             one that suits the screen. Ctrl+0 goes back to that one.\n"
    "  --port-forwarding on|off\n"
    "             while hosting, ask the home router (UPnP or NAT-PMP) to forward the\n"
    "             chat and game ports to this machine, or not; without it, as\n"
    "             port_forwarding in ~/.config/zorbex/zorbex.conf says (on unless false).\n"
    "  --help     show this and exit\n"
    "It takes no other options; see zorbex(6).\n"
    "\n"
    "Keys: Left and Right move the ship, Up fires, Down (on its release) starts again.\n"
    "Game pads (read through SDL 2's game controller interface; a pad SDL does not know takes\n"
    "a mapping in SDL_GAMECONTROLLERCONFIG): the D-pad and the left stick move, A and the right\n"
    "shoulder fire, Back starts again; on a box A is Enter. With both fields shown, the first\n"
    "pad plays Player 1 and the second player2.\n";

// The zoom given on the command line: a whole number from 1, else 0.
int ZoomArgument(const char* text) {
    if (!text || *text < '0' || *text > '9') return 0;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > 64) return 0;
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything reads the environment: the right to bind the game's ports goes to
    // a helper of its own, and this process keeps no capability at all.
    if (!app::KeepBindRightApart()) {
        std::fprintf(stderr, "zorbex: could not give up its capabilities; it does not start with them\n");
        return 1;
    }
    // The options, read as plain strings and nothing more.
    int zoom = 0;
    std::optional<bool> forwarding;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        const char* value = nullptr;
        if (std::strcmp(arg, "--port-forwarding") == 0 || std::strncmp(arg, "--port-forwarding=", 18) == 0) {
            value = arg[17] == '=' ? arg + 18 : i + 1 < argc ? argv[++i] : nullptr;
            if (value && std::strcmp(value, "on") == 0) {
                forwarding = true;
            } else if (value && std::strcmp(value, "off") == 0) {
                forwarding = false;
            } else {
                std::fprintf(stderr, "zorbex: --port-forwarding takes on or off\n%s", kUsageLine);
                return 2;
            }
            continue;
        }
        if (std::strcmp(arg, "--zoom") == 0)
            value = i + 1 < argc ? argv[++i] : nullptr;
        else if (std::strncmp(arg, "--zoom=", 7) == 0)
            value = arg + 7;
        else {
            std::fprintf(stderr, "zorbex: unknown option %s\n%s", arg, kUsageLine);
            return 2;
        }
        zoom = ZoomArgument(value);
        if (zoom == 0) {
            std::fprintf(stderr, "zorbex: --zoom takes a whole number from 1 to 64\n%s", kUsageLine);
            return 2;
        }
    }
    std::string noDisplay;
    if (!app::ChooseDisplay(noDisplay)) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return 1;
    }
    // The game's own options are read above: Qt is given none, so its own options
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
    options.forwarding = forwarding.value_or(app::KeptForwarding());
    options.zoom = zoom;
    app::Program program(options);
    if (zoom > 0 && program.view()) {
        // Every window must still fit the screen.
        const int largest = program.view()->largestZoom();
        if (zoom > largest) {
            std::fprintf(stderr, "zorbex: at zoom %d the windows would not fit the screen; drawn at %d\n", zoom, largest);
            program.view()->setZoom(largest);
        }
    }
    program.start();
    return application.exec();
}
