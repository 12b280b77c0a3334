// The game state of one field window. Every field is 16-bit; flags are -1 or 0.
#pragma once

#include <cstdint>

namespace field {

inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

struct ShipState {
    int16_t moveLeft = 0;
    int16_t moveRight = 0;
    int16_t shotLive = 0;
    int16_t shotSpeed = 0;
    int16_t weaponType = 0;
    int16_t shotsLeft = 0;
};

struct PlayField {
    int16_t level = 0;
    int16_t dead = 0;
    int16_t MaxPlayers = 0;
    ShipState ship[2];
    int16_t powerupFalling = 0;
    int16_t blastFrames = 0;
};

}  // namespace field
