// The program's own repeat of held keys, for the keyboard on a field window and for the
// pads alike: every key held repeats on its own, after the desktop's delay and then at its
// rate, whatever other key is pressed or let go meanwhile (the desktop repeats only the
// last key pressed). Plain C++: the view and the pads read the clock and deliver.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace app {

// The key repeat of the desktop: the first repeat after `delayMs`, then `rate` a second.
struct RepeatTiming {
    int delayMs = 660;
    int rate = 25;
    bool on = true;  // the desktop may have turned the repeat off
    // What the figures are ("X server", "X's defaults"), for the line the program writes.
    const char* source = "X's defaults";
    int intervalMs() const;
};

// The held keys' schedules. Keys are the caller's own small numbers.
class KeyRepeat {
public:
    explicit KeyRepeat(RepeatTiming timing = {}) : timing_(timing) {}
    const RepeatTiming& timing() const { return timing_; }
    // Keys held go on at the old pace until pressed again.
    void setTiming(RepeatTiming timing) { timing_ = timing; }

    // Pressed (or pressed again): its first repeat comes after the delay.
    void press(int key, int64_t nowMs);
    void release(int key);
    void releaseAll() { held_.clear(); }
    bool held(int key) const;
    bool holdsAny() const { return !held_.empty(); }
    // The keys whose repeat has come by `nowMs`, in the order of their numbers, each at
    // most once: a late reading (a stalled tick) does not catch up with a burst.
    std::vector<int> due(int64_t nowMs);
    // When the next repeat comes; none while nothing is held or the repeat is off.
    std::optional<int64_t> nextMs() const;

private:
    struct Held {
        int key;
        int64_t nextMs;
    };
    RepeatTiming timing_;
    std::vector<Held> held_;  // in the order of the keys' numbers
};

}  // namespace app
