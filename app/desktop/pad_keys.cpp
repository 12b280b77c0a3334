#include "app/desktop/pad_keys.h"

#include <algorithm>

namespace app::pad {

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
    int& holders = holders_[static_cast<int>(key)];
    if (holders > 0 && --holders == 0) {
        repeat_.release(static_cast<int>(key));
        out.push_back({key, KeyEvent::Release, route_});
    }
}

bool PadKeys::holdsAny() const {
    return std::any_of(std::begin(holders_), std::end(holders_), [](int holders) { return holders > 0; });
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
        if (holders_[static_cast<int>(h.key)]++ == 0) {
            out.push_back({h.key, KeyEvent::Press, route_});
            if (!route.windowRepeats) repeat_.press(static_cast<int>(h.key), nowMs);
        }
    }
    for (int key : repeat_.due(nowMs)) out.push_back({static_cast<Key>(key), KeyEvent::Repeat, route_});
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

bool PadSlots::mayBe(const PadIdentity& last, const PadIdentity& pad) {
    return last.guid == pad.guid && (last.serial.empty() || pad.serial.empty() || last.serial == pad.serial);
}

int PadSlots::take(const PadIdentity& pad) {
    // Its own place, where free: of two such (two pads of one model, both away), the one
    // it had at the same path.
    int own = -1;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (s.held || !mayBe(s.last, pad)) continue;
        if (own < 0 || (s.last.path == pad.path && slots_[static_cast<size_t>(own)].last.path != pad.path))
            own = static_cast<int>(i);
    }
    if (own < 0)
        for (size_t i = 0; i < slots_.size() && own < 0; ++i)
            if (!slots_[i].held) own = static_cast<int>(i);
    if (own < 0) {
        own = static_cast<int>(slots_.size());
        slots_.emplace_back();
    }
    slots_[static_cast<size_t>(own)] = {pad, true};
    return own;
}

void PadSlots::leave(int slot) {
    if (slot >= 0 && static_cast<size_t>(slot) < slots_.size()) slots_[static_cast<size_t>(slot)].held = false;
}

}  // namespace app::pad
