// The game channel between the host field and the client field.
//
// Wire grammar (no framing: one send is one message, one arrival is read as one text):
//   saucer positions  "z" level { left top glyph } x 8   host, every 2 s and after a new wave
//   powerup drop      "q" badge column                   host, when it drops a badge
//   end               "e"                                host, when the game ends
//   ship place        "w" left                           both, on releasing Left or Right
//   move left         " MoveLeftShipB"                   both, on every Left key-down
//   move right        " MoveRightShipB"                  both, on every Right key-down
//   shoot             " ShootShipB"                      both, on Up while no own shot flies
// Every number is written by NumberText, so each one starts with a blank or a "-".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/window_model.h"

namespace net {

inline constexpr std::string_view kMoveLeftMessage = " MoveLeftShipB";
inline constexpr std::string_view kMoveRightMessage = " MoveRightShipB";
inline constexpr std::string_view kShootMessage = " ShootShipB";
inline constexpr std::string_view kEndMessage = "e";

std::string SaucerPosMessage(int16_t level, const std::array<ui::Label, 8>& saucers);
std::string PowerupDropMessage(int16_t badge, int16_t column);
std::string ShipPlaceMessage(float left);

enum class GameMessage { None, SaucerPos, DropPowerup, End, ShipPlace, MoveLeft, MoveRight, Shoot };

// The host tests "w" first, then the three whole texts.
GameMessage RecognizeAtHost(std::string_view text);
// The client tests "z ", "q ", "e", "w ", then the three whole texts.
GameMessage RecognizeAtClient(std::string_view text);

// What the readers make of a recognised text. They read as the host's messages have
// always been read, misreadings included, and never fail.
struct SaucerPlace {
    double left = 0, top = 0;  // a Top of 0 is a destroyed saucer
    std::string glyph;
};
struct SaucerPositions {
    int16_t level = 0;
    std::array<SaucerPlace, 8> saucers;
};
struct PowerupDrop {
    int16_t badge = 0;
    double column = 0;
};

SaucerPositions ReadSaucerPositions(std::string_view text);
PowerupDrop ReadPowerupDrop(std::string_view text);
// The Left of a ship-place message.
double ReadShipPlace(std::string_view text);

}  // namespace net
