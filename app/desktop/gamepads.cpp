#include "app/desktop/gamepads.h"

#include <SDL.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/inotify.h>
#include <unistd.h>

namespace app {
namespace {

// A pad's name as the device gives it, fit for one line: printable ASCII, not too long.
std::string ShownName(const char* name) {
    std::string shown;
    for (const char* c = name ? name : ""; *c && shown.size() < 64; ++c)
        shown += (*c >= 0x20 && *c < 0x7f) ? *c : '?';
    return shown.empty() ? "a pad with no name" : shown;
}

int QtKey(pad::Key key) {
    switch (key) {
    case pad::Key::Left: return Qt::Key_Left;
    case pad::Key::Right: return Qt::Key_Right;
    case pad::Key::Up: return Qt::Key_Up;
    case pad::Key::Down: return Qt::Key_Down;
    case pad::Key::Enter: return Qt::Key_Return;
    }
    return 0;
}

// Everything but the pads' coming and going is read from their state, once per tick:
// SDL's queue holds no motion or button events, however fast a pad sends them.
void IgnoreInputEvents() {
    // SDL_JOYDEVICEADDED and SDL_JOYDEVICEREMOVED are left out on purpose: poll() learns of pads
    // from those two, and ignoring them here would leave pads_ empty.
    for (Uint32 type : {SDL_JOYAXISMOTION, SDL_JOYBALLMOTION, SDL_JOYHATMOTION, SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP,
                        SDL_JOYBATTERYUPDATED, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONDOWN,
                        SDL_CONTROLLERBUTTONUP, SDL_CONTROLLERDEVICEADDED, SDL_CONTROLLERDEVICEREMOVED,
                        SDL_CONTROLLERDEVICEREMAPPED, SDL_CONTROLLERTOUCHPADDOWN, SDL_CONTROLLERTOUCHPADMOTION,
                        SDL_CONTROLLERTOUCHPADUP, SDL_CONTROLLERSENSORUPDATE, SDL_SENSORUPDATE})
        SDL_EventState(type, SDL_IGNORE);
}

// Who the pad at `deviceIndex` is, for its place among the players.
pad::PadIdentity Identity(int deviceIndex, SDL_GameController* controller) {
    pad::PadIdentity id;
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(deviceIndex), guid, sizeof guid);
    id.guid = guid;
    if (const char* serial = SDL_GameControllerGetSerial(controller)) id.serial = serial;
    if (const char* path = SDL_JoystickPathForIndex(deviceIndex)) id.path = path;
    return id;
}

}  // namespace

Gamepads::Gamepads(std::function<std::pair<QWidget*, QWidget*>()> bothFields,
                   std::function<bool(const QWidget*)> repeatsHeldKeys, RepeatTiming timing)
    : bothFields_(std::move(bothFields)), repeatsHeldKeys_(std::move(repeatsHeldKeys)), timing_(timing) {
    // Input only: SDL keeps its hands off the program's signals and needs no display.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "zorbex: game pads cannot be read (%s); the keyboard plays\n", SDL_GetError());
        return;
    }
    started_ = true;
    IgnoreInputEvents();
    clock_.start();
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] { maybePoll(); });
    settle_.setInterval(100);
    connect(&settle_, &QTimer::timeout, this, [this] {
        poll();
        if (--settleLeft_ <= 0 || !pads_.empty()) settle_.stop();
    });
    devices_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (devices_ >= 0 && inotify_add_watch(devices_, "/dev/input", IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVE) < 0) {
        ::close(devices_);
        devices_ = -1;
    }
    if (devices_ >= 0) {
        devicesChanged_ = std::make_unique<QSocketNotifier>(devices_, QSocketNotifier::Read);
        connect(devicesChanged_.get(), &QSocketNotifier::activated, this, [this] {
            char drained[4096];
            while (::read(devices_, drained, sizeof drained) > 0) {
            }
            settleLeft_ = 30;
            settle_.start();
        });
    }
}

// Held keys are released before the pads are closed, and posted rather than sent so that no widget
// code runs in the middle of teardown. The notifier goes before its descriptor is closed, and the
// controllers before SDL's subsystem quits.
Gamepads::~Gamepads() {
    if (!started_) return;
    std::vector<Due> due;
    for (auto& p : pads_) {
        collect(*p, p->keys.releaseAll(), due);
        SDL_GameControllerClose(p->controller);
    }
    send(due, false);
    pads_.clear();
    devicesChanged_.reset();
    if (devices_ >= 0) ::close(devices_);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Ties polling to the event loop only while there are pads, so a program without them is not woken
// for nothing. The connection is made once, when the first pad appears, and dropped when the last
// one goes.
void Gamepads::followWakeUps() {
    if (pads_.empty()) {
        disconnect(wakeUps_);
        wakeUps_ = {};
        idle_.stop();
    } else if (!wakeUps_) {
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            wakeUps_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { maybePoll(); });
        idle_.start(kTickMs + 2);
    }
}

// Runs each time the event loop is about to sleep, which can be far more often than a tick, so the
// elapsed time decides whether a reading is due. The idle timer is set 2 ms past a tick so that a
// reading is due when it fires.
void Gamepads::maybePoll() {
    if (!started_) return;
    const qint64 now = clock_.elapsed();
    const qint64 every = pads_.empty() ? kLookForPadsMs : kTickMs;
    if (now - lastPollMs_ >= every) poll();
    // Restarting costs no wake-up; it fires only when nothing else woke the program.
    if (pads_.empty()) idle_.stop();
    else idle_.start(kTickMs + 2);
}

// Takes a fresh reading if the last is at least half a tick old, and delivers its keys before
// returning, so that the caller's tick already sees them.
void Gamepads::atTick() {
    if (!started_) return;
    const qint64 now = clock_.elapsed();
    if (now - lastPollMs_ >= (pads_.empty() ? kLookForPadsMs : kTickMs / 2)) poll(true);
}

void Gamepads::poll(bool atOnce) {
    if (!started_) return;
    lastPollMs_ = clock_.elapsed();
    SDL_GameControllerUpdate();
    std::vector<Due> due;
    SDL_Event events[16];
    // Bounded: a flood of pads coming and going waits for the next reading.
    for (int round = 0; round < 4; ++round) {
        const int n = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED);
        for (int i = 0; i < n; ++i) {
            if (events[i].type == SDL_JOYDEVICEADDED) plugged(events[i].jdevice.which);
            else unplugged(events[i].jdevice.which, due);
        }
        if (n < 16) break;
    }
    // Anything else SDL queued goes; the pads' coming and going that waits stays.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_JOYDEVICEADDED - 1);
    SDL_FlushEvents(SDL_JOYDEVICEREMOVED + 1, SDL_LASTEVENT);
    // A pad gone whose removal waits in the queue lets go of its keys now.
    for (size_t i = pads_.size(); i-- > 0;)
        if (!SDL_GameControllerGetAttached(pads_[i]->controller)) unplugged(pads_[i]->instance, due);
    for (const auto& pad : pads_) {
        Pad& p = *pad;
        SDL_GameController* c = p.controller;
        pad::PadState s;
        s.dpadLeft = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        s.dpadRight = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        s.dpadUp = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
        s.dpadDown = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        s.a = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A);
        s.rightShoulder = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
        s.back = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_BACK);
        s.leftX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        s.leftY = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
        const pad::Route route = routeFor(p);
        collect(p, p.keys.update(s, route, lastPollMs_), due);
    }
    followWakeUps();
    // Sent once every pad has been read: what a key does cannot change the pads read.
    send(due, atOnce);
}

void Gamepads::plugged(int deviceIndex) {
    const std::string name = ShownName(SDL_JoystickNameForIndex(deviceIndex));
    if (!SDL_IsGameController(deviceIndex)) {
        std::fprintf(stderr, "zorbex: game pad %s has no known button layout and is left alone "
                             "(SDL_GAMECONTROLLERCONFIG can give it one)\n", name.c_str());
        return;
    }
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (const auto& p : pads_)
        if (p->instance == instance) return;
    if (static_cast<int>(pads_.size()) >= kMaxPads) {
        std::fprintf(stderr, "zorbex: game pad %s is left alone: %d pads are in use\n", name.c_str(), kMaxPads);
        return;
    }
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        std::fprintf(stderr, "zorbex: game pad %s cannot be opened (%s)\n", name.c_str(), SDL_GetError());
        return;
    }
    auto p = std::make_unique<Pad>();
    p->controller = controller;
    p->instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    p->name = name;
    p->keys = pad::PadKeys(timing_);
    p->slot = slots_.take(Identity(deviceIndex, controller));
    std::fprintf(stderr, "zorbex: game pad %d plugged in: %s\n", p->slot + 1, name.c_str());
    pads_.push_back(std::move(p));
}

void Gamepads::unplugged(int32_t instance, std::vector<Due>& due) {
    for (size_t i = 0; i < pads_.size(); ++i) {
        Pad& p = *pads_[i];
        if (p.instance != instance) continue;
        // What it held is let go: the ship stops, nothing repeats on.
        collect(p, p.keys.releaseAll(), due);
        std::fprintf(stderr, "zorbex: game pad %d unplugged: %s\n", p.slot + 1, p.name.c_str());
        slots_.leave(p.slot);
        SDL_GameControllerClose(p.controller);
        pads_.erase(pads_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

pad::Route Gamepads::routeFor(Pad& p) {
    // Pad input counts only while one of the program's windows is active, as keys do.
    QWidget* active = QApplication::activeWindow();
    QWidget* to = nullptr;
    bool box = false;
    if (!active) {
    } else if (qobject_cast<QDialog*>(active)) {
        box = true;  // the box has the keyboard, whoever's pad
        to = QApplication::focusWidget() ? QApplication::focusWidget() : active;
    } else if (const auto [host, client] = slots_.twoPlayers() && bothFields_ ? bothFields_() : std::pair<QWidget*, QWidget*>{};
               host && client) {
        to = p.slot == 0 ? host : p.slot == 1 ? client : nullptr;  // a third pad has no field
    } else {
        to = QApplication::focusWidget() ? QApplication::focusWidget() : active;
    }
    if (!to) {
        if (p.route != 0) {
            p.before = p.to;
            p.routeBefore = p.route;
        }
        p.to = nullptr;
        p.route = 0;
        return {};
    }
    if (p.to != to || p.route == 0) {
        p.before = p.to;
        p.routeBefore = p.route;
        p.to = to;
        if (++routes_ == 0) ++routes_;
        p.route = routes_;
    }
    return {p.route, box, !box && repeatsHeldKeys_ && repeatsHeldKeys_(to)};
}

// Matches each event's route to the pad's current or previous widget. An event with an older
// route, or whose widget no longer exists, is dropped.
void Gamepads::collect(Pad& p, const std::vector<pad::KeyEvent>& events, std::vector<Due>& due) {
    for (const pad::KeyEvent& e : events) {
        QWidget* to = e.route == p.route ? p.to.data() : e.route == p.routeBefore ? p.before.data() : nullptr;
        if (to) due.push_back({to, e});  // else that window has gone
    }
}

void Gamepads::send(const std::vector<Due>& due, bool atOnce) {
    for (const Due& d : due) {
        if (!d.to) continue;
        const pad::KeyEvent& e = d.event;
        const int key = QtKey(e.key);
        const QString text = e.key == pad::Key::Enter ? QStringLiteral("\r") : QString();
        const QEvent::Type type = e.kind == pad::KeyEvent::Release ? QEvent::KeyRelease : QEvent::KeyPress;
        const bool repeat = e.kind == pad::KeyEvent::Repeat;
        // From the pads' own keyboard: a window that lets go of the keyboard's keys when it
        // loses the focus keeps those of a pad, which lets go of them itself.
        const QInputDevice* from = PadKeyboard();
        if (atOnce) {
            QKeyEvent event(type, key, Qt::NoModifier, 0, 0, 0, text, repeat, 1, from);
            QApplication::sendEvent(d.to, &event);
        } else {
            QCoreApplication::postEvent(d.to, new QKeyEvent(type, key, Qt::NoModifier, 0, 0, 0, text, repeat, 1, from));
        }
    }
}

}  // namespace app
