// Firing while steering, as a player holds the keys: the game in single play on an Xvfb of
// its own, Up held through XTEST (the X server repeats it, as a desktop does) alone and
// then with Left held as well, and the same with a virtual pad's A and D-pad. Reports the
// shots the host field launched per second in each phase, as played (a shot flies until it
// hits or leaves the field, and Up fires again at the first key-down after), and with each
// shot ended by the bench at the next tick, which shows every key-down of Up that the rules
// saw (the repeat's rate); and the ticks per second.
//   bench_held_fire [SECONDS_PER_PHASE [SCREEN ZOOM]]   (5 s, 1920x1080 at zoom 3)
#include <SDL.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/program.h"
#include "virtual_pad.h"
#include "x_desktop.h"

namespace {

void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds, looking after every event, or `boundMs` passed.
bool RunUntil(const std::function<bool()>& done, int boundMs = 10000) {
    QElapsedTimer since;
    since.start();
    while (!done()) {
        if (since.elapsed() > boundMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Counts the launches of ship 0's main shot, seen tick by tick: a shot lives for many
// ticks and ends only in one, so each rise of `shotLive` is one launch. `endAtOnce`: the
// shot is ended at the tick after its launch, so that the next key-down of Up fires.
struct ShotCounter {
    ShotCounter(field::FieldWindow& form, bool endAtOnce) : form_(form), rules_(form.Timer1.onTick) {
        form.Timer1.onTick = [this, endAtOnce] {
            field::ShipState& ship = form_.play.ship[0];
            if (endAtOnce && ship.shotLive != field::kFalse) {
                ++shots;
                ship.shotLive = field::kFalse;
                form_.lblLasers[0].visible = false;
                wasLive_ = false;
            }
            rules_();
            ++ticks;
            const bool live = ship.shotLive != field::kFalse;
            if (!endAtOnce && live && !wasLive_) ++shots;
            wasLive_ = live;
        };
    }
    ~ShotCounter() { form_.Timer1.onTick = rules_; }
    long shots = 0, ticks = 0;

private:
    field::FieldWindow& form_;
    std::function<void()> rules_;
    bool wasLive_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string screen = argc > 3 ? argv[2] : "1920x1080";
    const int zoom = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    testing_support::XDesktop desk;
    if (desk.start(false, screen) != testing_support::XDesktop::Start::Up) {
        std::fprintf(stderr, "held_fire: no Xvfb\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");  // the machine's own pads stay out of it
    int qtArgc = 1;
    char name[] = "zorbex";
    char* qtArgv[] = {name, nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setQuitOnLastWindowClosed(false);
    app::ProgramOptions options;
    options.gamepads = true;
    options.zoom = zoom;
    app::Program program(options);
    program.start();
    field::FieldWindow& host = program.windows().Form1();
    std::printf("%s at zoom %d, %d s a phase\n", screen.c_str(), zoom, seconds);
    if (!RunUntil([&] { return QApplication::activeWindow() == program.view()->widgetOf(host); })) {
        std::fprintf(stderr, "held_fire: the field never had the keyboard\n");
        return 1;
    }
    // Saucers kept high, so that no lose box ends a phase: a shot flies its whole way.
    const auto lift = [&] {
        for (ui::Label& s : host.lblSaucerz) s.setTop(0);
    };
    const auto phase = [&](const char* what, const std::function<void()>& hold, const std::function<void()>& letGo) {
        double shots[2] = {}, ticks = 0;
        for (bool endAtOnce : {false, true}) {
            lift();
            {
                // Counted once the held key repeats: its first press and one repeat fired.
                ShotCounter started(host, true);
                hold();
                if (!RunUntil([&] { return started.shots >= 2; })) std::fprintf(stderr, "held_fire: no repeat\n");
            }
            ShotCounter count(host, endAtOnce);
            for (int s = 0; s < seconds * 10; ++s) {
                lift();
                RunFor(100);
            }
            shots[endAtOnce] = static_cast<double>(count.shots) / seconds;
            ticks = static_cast<double>(count.ticks) / seconds;
            letGo();
            RunUntil([&] { return host.play.ship[0].shotLive == field::kFalse; });
        }
        std::printf("%-30s %6.2f shots/s as played, %6.2f key-downs of Up/s  (%.0f ticks/s)\n", what, shots[0],
                    shots[1], ticks);
    };
    constexpr uint32_t kUp = 0xff52, kLeft = 0xff51, kRight = 0xff53;
    phase("keyboard: Up held", [&] { desk.key(kUp, true); }, [&] { desk.key(kUp, false); });
    // The second key comes once Up repeats: what the desktop then repeats is that key alone.
    const auto upRepeats = [&] {
        ShotCounter up(host, true);
        RunUntil([&] { return up.shots >= 2; });
    };
    phase("keyboard: Up and Left held", [&] {
        desk.key(kUp, true);
        upRepeats();
        desk.key(kLeft, true);
    }, [&] {
        desk.key(kLeft, false);
        desk.key(kUp, false);
    });
    phase("keyboard: Up, Left then Right", [&] {
        desk.key(kUp, true);
        upRepeats();
        desk.key(kLeft, true);
        RunUntil([&] { return host.play.ship[0].moveLeft != field::kFalse; });
        desk.key(kLeft, false);
        desk.key(kRight, true);
    }, [&] {
        desk.key(kRight, false);
        desk.key(kUp, false);
    });

    testing_support::VirtualPad pad("Bench Pad");
    if (!pad.ok() || !program.gamepads() || !program.gamepads()->started()) {
        std::fprintf(stderr, "held_fire: no virtual pad (%s)\n", SDL_GetError());
        return 0;
    }
    RunUntil([&] {
        program.gamepads()->poll();
        return program.gamepads()->padCount() > 0;
    });
    const auto button = [&](SDL_GameControllerButton b, bool down) { pad.button(b, down); };
    phase("pad: A held", [&] { button(SDL_CONTROLLER_BUTTON_A, true); },
          [&] { button(SDL_CONTROLLER_BUTTON_A, false); });
    phase("pad: A and D-pad left held", [&] {
        button(SDL_CONTROLLER_BUTTON_A, true);
        upRepeats();
        button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    }, [&] {
        button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
        button(SDL_CONTROLLER_BUTTON_A, false);
    });
    return 0;
}
