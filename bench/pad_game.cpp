// The game in single play with one of SDL's virtual pads plugged in, for the benchmarks of
// a pad: bench/display_cost.sh measures its whole cost with the pad attached and idle, and
// bench_key_to_pixel presses the pad's D-pad through lines on standard input ("L1" Left
// down, "L0" up, "R1", "R0" for Right). The lines are read on a thread of their own that
// sets the pad's state as a device would, without waking the program.
#include <SDL.h>

#include <QApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "app/program.h"
#include "app/toolkit/desktop_keys.h"

int main() {
    int argc = 1;
    char name[] = "zorbex";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    app::ProgramOptions options;
    options.gamepads = true;
    options.zoom = 1;  // the benchmarks' places are those of zoom 1
    app::Program program(options);
    if (!program.gamepads() || !program.gamepads()->started()) {
        std::fprintf(stderr, "pad_game: SDL's game controller interface does not start\n");
        return 1;
    }
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Bench Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!pad) {
        std::fprintf(stderr, "pad_game: no virtual pad (%s)\n", SDL_GetError());
        return 1;
    }
    const app::RepeatTiming repeat = app::DesktopKeyRepeat();
    std::fprintf(stderr, "pad_game: key repeat after %d ms, then %d a second%s, from %s\n", repeat.delayMs, repeat.rate,
                 repeat.on ? "" : " (turned off)", repeat.source);
    program.start();
    std::thread([pad] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.size() != 2) continue;
            const auto button = line[0] == 'L' ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
            SDL_JoystickSetVirtualButton(pad, button, line[1] == '1' ? 1 : 0);
        }
    }).detach();
    return application.exec();
}
