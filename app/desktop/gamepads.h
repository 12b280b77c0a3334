// Game pads, through SDL 2's game controller interface (input only: no SDL window, video
// or audio). Each pad is a keyboard for the game: what app/pad_keys.h makes of its
// buttons and stick is sent as the key events the keyboard sends, to the window of the
// program that has the keyboard (a box included). Runs on the GUI thread.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/desktop/pad_keys.h"
#include "app/toolkit/desktop_keys.h"

struct _SDL_GameController;

namespace app {

class Gamepads : public QObject {
public:
    // At most this many pads are read; more are named and left alone.
    static constexpr int kMaxPads = 8;
    // Read at most once per tick of the rules while a pad is attached; without one, for
    // pads plugged in, at most once a second in wake-ups the program has anyway, and
    // for a few seconds after the system's input devices change.
    static constexpr int kTickMs = 10;
    static constexpr int kLookForPadsMs = 1000;

    // `bothFields`: the widgets of the host and the client field while both are shown,
    // nulls otherwise. Once two pads have played in this run, pad 1 then steers the one and
    // pad 2 the other; before, one pad steers the active window. `repeatsHeldKeys`: whether
    // a widget repeats held keys itself (the field windows do), where a pad then only
    // presses and lets go; elsewhere the pad repeats at `timing`.
    explicit Gamepads(std::function<std::pair<QWidget*, QWidget*>()> bothFields,
                      std::function<bool(const QWidget*)> repeatsHeldKeys = {},
                      RepeatTiming timing = DesktopKeyRepeat());
    ~Gamepads() override;
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // SDL's game controller interface started (without it the program plays on keys).
    bool started() const { return started_; }
    int padCount() const { return static_cast<int>(pads_.size()); }
    // The rules' tick is about to run: the pads are read (at most once per tick) and their
    // keys handled at once, so that a press is a key of this very tick.
    void atTick();
    // Reads the pads now; `atOnce`: their keys are handled before it returns, else posted.
    void poll(bool atOnce = false);

private:
    struct Pad {
        _SDL_GameController* controller = nullptr;
        int32_t instance = -1;
        std::string name;
        int slot = 0;  // its place: 0 is pad 1
        pad::PadKeys keys;
        QPointer<QWidget> to, before;  // the window it steers, and the one before
        uint32_t route = 0, routeBefore = 0;
    };

    void maybePoll();
    void plugged(int deviceIndex);
    struct Due {
        QPointer<QWidget> to;
        pad::KeyEvent event;
    };
    void unplugged(int32_t instance, std::vector<Due>& due);
    void collect(Pad& pad, const std::vector<pad::KeyEvent>& events, std::vector<Due>& due);
    static void send(const std::vector<Due>& due, bool atOnce);
    pad::Route routeFor(Pad& pad);

    std::function<std::pair<QWidget*, QWidget*>()> bothFields_;
    std::function<bool(const QWidget*)> repeatsHeldKeys_;
    RepeatTiming timing_;
    pad::PadSlots slots_;
    bool started_ = false;
    std::vector<std::unique_ptr<Pad>> pads_;  // in the order they came
    uint32_t routes_ = 0;
    QElapsedTimer clock_;
    qint64 lastPollMs_ = -1000000;
    // With a pad attached: read in every wake-up of the event loop that comes a tick or
    // more after the last reading (connected only then, it costs nothing without a pad).
    QMetaObject::Connection wakeUps_;
    void followWakeUps();
    // With a pad attached, reads it when the program sleeps longer than a tick; restarted
    // at every wake-up, so it never fires while the game runs.
    QTimer idle_;
    // Without one: the folder of the input devices is watched (inotify), and a change is
    // followed by readings every 100 ms for three seconds, until SDL has seen the device.
    int devices_ = -1;
    std::unique_ptr<QSocketNotifier> devicesChanged_;
    QTimer settle_;
    int settleLeft_ = 0;
};

}  // namespace app
