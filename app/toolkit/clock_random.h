// The process's random generator: small and fast, since the rules re-seed it from the
// clock up to five times a tick.
#pragma once

#include <chrono>
#include <cstdint>

#include "ui/services.h"

namespace app {

class ClockRandom : public ui::Random {
public:
    ClockRandom() { reseed(); }
    double next() override {
        // splitmix64; the top 53 bits give a uniform double in [0, 1).
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
    }
    void reseed() override {
        state_ = static_cast<uint64_t>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count());
    }

private:
    uint64_t state_ = 0;
};

}  // namespace app
