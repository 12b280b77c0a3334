/*
 * Keeps one entry for each held key with the time of its next repeat: press() sets it, due()
 * reports and advances those reached, and nextMs() gives the earliest.
 */
#include "app/toolkit/key_repeat.h"

#include <algorithm>

namespace app {

// The clamp prevents a division by zero and an interval of 0: 25 gives 40 ms, 5000 gives 1.
int RepeatTiming::intervalMs() const { return 1000 / std::clamp(rate, 1, 1000); }

void KeyRepeat::press(int key, int64_t nowMs) {
    const auto at = std::lower_bound(held_.begin(), held_.end(), key, [](const Held& h, int k) { return h.key < k; });
    const int64_t first = nowMs + std::max(timing_.delayMs, 0);
    if (at != held_.end() && at->key == key) at->nextMs = first;
    else held_.insert(at, {key, first});
}

void KeyRepeat::release(int key) {
    held_.erase(std::remove_if(held_.begin(), held_.end(), [key](const Held& h) { return h.key == key; }),
                held_.end());
}

bool KeyRepeat::held(int key) const {
    return std::any_of(held_.begin(), held_.end(), [key](const Held& h) { return h.key == key; });
}

std::vector<int> KeyRepeat::due(int64_t nowMs) {
    std::vector<int> keys;
    if (!timing_.on) return keys;
    const int interval = timing_.intervalMs();
    for (Held& h : held_) {
        if (nowMs < h.nextMs) continue;
        keys.push_back(h.key);
        h.nextMs += interval;
        // A slightly late call keeps the pace, a very late one starts afresh: at 40 ms and due at
        // 1000, a call at 1010 sets 1040, one at 1100 sets 1140.
        if (h.nextMs <= nowMs) h.nextMs = nowMs + interval;
    }
    return keys;
}

std::optional<int64_t> KeyRepeat::nextMs() const {
    if (!timing_.on || held_.empty()) return std::nullopt;
    int64_t next = held_.front().nextMs;
    for (const Held& h : held_) next = std::min(next, h.nextMs);
    return next;
}

}  // namespace app
