#include "net/game_messages.h"

#include "number/number_text.h"

namespace net {

using number::NumberText;
using number::NumberValue;
using number::RoundToInt16;
using number::ToSingle;
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string_view After(std::string_view text, size_t count) {
    return count < text.size() ? text.substr(count) : std::string_view{};
}

// Characters of the text counted from 1; position 0 and positions past the end hold
// no character, whose digit value is 0.
double DigitAt(const std::string& text, size_t position) {
    if (position == 0 || position > text.size()) return 0.0;
    const char c = text[position - 1];
    return (c >= '0' && c <= '9') ? c - '0' : 0.0;
}

}  // namespace

std::string SaucerPosMessage(int16_t level, const std::array<ui::Label, 8>& saucers) {
    std::string text = "z" + NumberText(level);
    for (const ui::Label& saucer : saucers)
        text += NumberText(saucer.left()) + NumberText(saucer.top()) + saucer.caption;
    return text;
}

std::string PowerupDropMessage(int16_t badge, int16_t column) {
    return "q" + NumberText(badge) + NumberText(column);
}

std::string ShipPlaceMessage(float left) { return "w" + NumberText(left); }

GameMessage RecognizeAtHost(std::string_view text) {
    if (StartsWith(text, "w")) return GameMessage::ShipPlace;
    if (text == kMoveLeftMessage) return GameMessage::MoveLeft;
    if (text == kMoveRightMessage) return GameMessage::MoveRight;
    if (text == kShootMessage) return GameMessage::Shoot;
    return GameMessage::None;
}

GameMessage RecognizeAtClient(std::string_view text) {
    if (StartsWith(text, "z ")) return GameMessage::SaucerPos;
    if (StartsWith(text, "q ")) return GameMessage::DropPowerup;
    if (text == kEndMessage) return GameMessage::End;
    if (StartsWith(text, "w ")) return GameMessage::ShipPlace;
    if (text == kMoveLeftMessage) return GameMessage::MoveLeft;
    if (text == kMoveRightMessage) return GameMessage::MoveRight;
    if (text == kShootMessage) return GameMessage::Shoot;
    return GameMessage::None;
}

SaucerPositions ReadSaucerPositions(std::string_view message) {
    SaucerPositions read;
    read.level = RoundToInt16(message.size() >= 3 ? NumberValue(message.substr(2, 1)) : 0.0);
    // After "z", the level and their blanks: sixteen values, each followed by a blank,
    // "120 240a 2640 240a ...". Positions count from 1, as the host's reader always has;
    // position 0 holds nothing and reads as a 0 digit, so the first Left only gains a
    // leading zero. A value's digits run up to its blank, and every character that is not
    // a digit counts as 0: a Top's glyph is read as one more 0 digit, so "240a" gives
    // 2400, and the division by 10 below takes it off again. What is not a whole,
    // positive number is misread in the same way ("." and "-" are 0 digits), and a value
    // missing at the end is 0.
    const std::string text = std::string(After(message, 4)) + ' ';
    size_t p = 0;
    for (SaucerPlace& saucer : read.saucers) {
        for (double* value : {&saucer.left, &saucer.top}) {
            double a = 0.0;
            while (p <= text.size() && !(p >= 1 && text[p - 1] == ' ')) {
                a = a * 10.0 + DigitAt(text, p);
                ++p;
            }
            ++p;
            *value = a;
        }
        saucer.top /= 10.0;  // without the glyph's 0 digit
        const size_t glyph = p - 2;  // the last character before the blank
        if (glyph >= 1 && glyph <= text.size()) saucer.glyph = text.substr(glyph - 1, 1);
    }
    return read;
}

PowerupDrop ReadPowerupDrop(std::string_view message) {
    const std::string text = std::string(After(message, 2)) + ' ';
    return {RoundToInt16(NumberValue(text.substr(0, 1))), NumberValue(After(text, 2))};
}

double ReadShipPlace(std::string_view text) { return NumberValue(After(text, 2)); }

}  // namespace net
