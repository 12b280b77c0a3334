// What a game pad's buttons and stick mean as keys: the keys a pad holds, their presses,
// the desktop's auto-repeat while they are held and their releases; and which player a pad
// plays. Plain C++, no toolkit and no SDL: the adapter in app/desktop/gamepads.h reads the
// pads and sends what this decides.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/toolkit/key_repeat.h"

namespace app::pad {

// The keys a pad plays: the arrows, and Enter for the boxes.
enum class Key : uint8_t { Left, Right, Up, Down, Enter };
inline constexpr int kKeyCount = 5;

// One reading of a pad, in SDL's game controller terms (axes from -32768 to 32767).
struct PadState {
    bool dpadLeft = false, dpadRight = false, dpadUp = false, dpadDown = false;
    bool a = false;              // the south face button
    bool rightShoulder = false;
    bool back = false;           // Back, or Select
    int leftX = 0, leftY = 0;    // the left stick; only its sideways push counts
};

using app::RepeatTiming;

// Where a pad's keys go right now. `id` is the adapter's name for one window (it changes
// whenever the window that takes the pad changes); 0 means none of the program's windows
// is active. `box`: that window is a box, where A is Enter. `windowRepeats`: the window
// repeats its held keys itself (a field window, as it does the keyboard's), so the pad
// only presses and lets go there.
struct Route {
    uint32_t id = 0;
    bool box = false;
    bool windowRepeats = false;
};

struct KeyEvent {
    enum Kind : uint8_t { Press, Repeat, Release };
    Key key;
    Kind kind;
    uint32_t route;  // the window it goes to
    bool operator==(const KeyEvent&) const = default;
};

// One side of the left stick, pushed past a dead zone: it counts from half way out, and
// once counted, until it comes back inside a third of the way, so that a stick that
// trembles around half way is one push, not a storm of them.
class StickSide {
public:
    static constexpr int kEnter = 16384;  // half of the axis
    static constexpr int kLeave = 10923;  // a third of it
    // `push`: the axis as read, positive towards this side. Returns whether it counts.
    bool update(int push);
    bool pushed() const { return pushed_; }

private:
    bool pushed_ = false;
};

// One pad's keys. update() is given the pad's state once per tick (and where its keys
// go); it returns the key events due, at most one repeat per key and tick (none where the
// window repeats held keys itself).
class PadKeys {
public:
    explicit PadKeys(RepeatTiming timing = {}) : repeat_(timing) {}

    std::vector<KeyEvent> update(const PadState& state, Route route, int64_t nowMs);
    // The pad has gone (or is no longer read): every held key is let go.
    std::vector<KeyEvent> releaseAll();
    bool holdsAny() const;

private:
    // A source (a button, or a direction of D-pad and stick together) keeps the key it
    // started as until it is let go: A pressed in the game stays Up when a box opens.
    enum Source : uint8_t { kLeft, kRight, kA, kShoulder, kBack, kSourceCount };
    struct Held {
        bool down = false;
        bool ignored = false;  // held through a change of window: counts again once let go
        Key key = Key::Up;
    };
    void let(Key key, std::vector<KeyEvent>& out);

    KeyRepeat repeat_;
    StickSide stickLeft_, stickRight_;
    Held sources_[kSourceCount];
    int holders_[kKeyCount] = {};
    uint32_t route_ = 0;
};

// Who a pad is, as SDL 2 tells it: the GUID names the make and model, the serial (where
// the device gives one) the pad itself, and the path where the system found it tells two
// pads of one model apart for as long as each keeps its port.
struct PadIdentity {
    std::string guid, serial, path;
};

// The players' places: the first pad plugged in is pad 1 (Player 1, the host field in a
// game for two on one machine), the second pad 2, and so on. A pad unplugged keeps its
// place, and takes it again when plugged back, until another pad has taken it: a pad that
// comes takes the place it had if that is free, else the first free one.
class PadSlots {
public:
    // The place of a pad that comes (0 for pad 1).
    int take(const PadIdentity& pad);
    // The pad in that place has gone; the place remembers it.
    void leave(int slot);
    // Two places or more have been taken in this run: the pads play the two fields.
    bool twoPlayers() const { return slots_.size() >= 2; }

private:
    struct Slot {
        PadIdentity last;  // the pad that had it
        bool held = false;
    };
    // Whether `last` may be the pad that comes: the same model, and the same serial where
    // both have one.
    static bool mayBe(const PadIdentity& last, const PadIdentity& pad);
    std::vector<Slot> slots_;
};

const char* KeyName(Key key);

}  // namespace app::pad
