#include "app/desktop/pad_keys.h"

#include <algorithm>

namespace app::pad {

int RepeatTiming::intervalMs() const { return 1000 / std::clamp(rate, 1, 1000); }

bool StickSide::update(int push) {
    pushed_ = pushed_ ? push >= kLeave : push >= kEnter;
    return pushed_;
}

const char* KeyName(Key key) {
    switch (key) {
    case Key::Left: return "Left";
    case Key::Right: return "Right";
    case Key::Up: return "Up";
    case Key::Down: return "Down";
    case Key::Enter: return "Enter";
    }
    return "?";
}

void PadKeys::let(Key key, std::vector<KeyEvent>& out) {
    KeyState& k = keys_[static_cast<int>(key)];
    if (k.holders > 0 && --k.holders == 0) out.push_back({key, KeyEvent::Release, route_});
}

bool PadKeys::holdsAny() const {
    return std::any_of(std::begin(keys_), std::end(keys_), [](const KeyState& k) { return k.holders > 0; });
}

std::vector<KeyEvent> PadKeys::update(const PadState& state, Route route, int64_t nowMs) {
    std::vector<KeyEvent> out;
    // The stick's side opposite a push reads negative; -32768 flips within int.
    const bool stickLeft = stickLeft_.update(-state.leftX);
    const bool stickRight = stickRight_.update(state.leftX);
    const bool down[kSourceCount] = {state.dpadLeft || stickLeft, state.dpadRight || stickRight, state.a,
                                     state.rightShoulder, state.back};
    // Another window takes the pad: what was held there is let go there, and what is
    // was held before and still is counts again only once it has been let go (a held A
    // does not answer the box that opens while it fires).
    if (route.id != route_) {
        for (Held& h : sources_)
            if (h.down && !h.ignored) let(h.key, out);
        route_ = route.id;
        for (int s = 0; s < kSourceCount; ++s) {
            const bool heldOn = sources_[s].down && down[s];
            sources_[s] = {heldOn, heldOn, Key::Up};
        }
    }
    for (int s = 0; s < kSourceCount; ++s) {
        Held& h = sources_[s];
        if (!down[s]) {
            if (h.down && !h.ignored) let(h.key, out);
            h = {};
            continue;
        }
        if (h.down) continue;
        h.down = true;
        if (route.id == 0) {  // no window of the program is active
            h.ignored = true;
            continue;
        }
        switch (s) {
        case kLeft: h.key = Key::Left; break;
        case kRight: h.key = Key::Right; break;
        case kA: h.key = route.box ? Key::Enter : Key::Up; break;
        case kShoulder: h.key = Key::Up; break;
        default: h.key = Key::Down; break;
        }
        KeyState& k = keys_[static_cast<int>(h.key)];
        if (k.holders++ == 0) {
            out.push_back({h.key, KeyEvent::Press, route_});
            k.nextRepeatMs = nowMs + timing_.delayMs;
        }
    }
    // At most one repeat per key and reading: a late reading (a stalled tick) does not
    // catch up with a burst.
    const int interval = timing_.intervalMs();
    for (int i = 0; i < kKeyCount; ++i) {
        KeyState& k = keys_[i];
        if (!timing_.on || k.holders == 0 || nowMs < k.nextRepeatMs) continue;
        out.push_back({static_cast<Key>(i), KeyEvent::Repeat, route_});
        k.nextRepeatMs += interval;
        if (k.nextRepeatMs <= nowMs) k.nextRepeatMs = nowMs + interval;
    }
    return out;
}

std::vector<KeyEvent> PadKeys::releaseAll() {
    std::vector<KeyEvent> out;
    for (Held& h : sources_) {
        if (h.down && !h.ignored) let(h.key, out);
        h = {};
    }
    stickLeft_ = {};
    stickRight_ = {};
    return out;
}

}  // namespace app::pad
