// What a game pad's buttons and stick mean as keys: the keys a pad holds, their presses,
// the desktop's auto-repeat while they are held and their releases. Plain C++, no toolkit
// and no SDL: the adapter in app/gamepads.h reads the pads and sends what this decides.
#pragma once

#include <cstdint>
#include <vector>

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

// The key repeat of the desktop: the first repeat after `delayMs`, then `rate` a second.
struct RepeatTiming {
    int delayMs = 660;
    int rate = 25;
    bool on = true;  // the desktop may have turned the repeat off
    // What the figures are ("X server", "X's defaults"), for the line the program writes.
    const char* source = "X's defaults";
    int intervalMs() const;
};

// Where a pad's keys go right now. `id` is the adapter's name for one window (it changes
// whenever the window that takes the pad changes); 0 means none of the program's windows
// is active. `box`: that window is a box, where A is Enter.
struct Route {
    uint32_t id = 0;
    bool box = false;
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
// go); it returns the key events due, at most one repeat per key and tick.
class PadKeys {
public:
    explicit PadKeys(RepeatTiming timing = {}) : timing_(timing) {}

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
    struct KeyState {
        int holders = 0;
        int64_t nextRepeatMs = 0;
    };
    void let(Key key, std::vector<KeyEvent>& out);

    RepeatTiming timing_;
    StickSide stickLeft_, stickRight_;
    Held sources_[kSourceCount];
    KeyState keys_[kKeyCount];
    uint32_t route_ = 0;
};

const char* KeyName(Key key);

}  // namespace app::pad
