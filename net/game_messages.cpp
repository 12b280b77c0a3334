#include "net/game_messages.h"

#include <algorithm>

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

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// Where the message that starts at a position ends, by its grammar.
class MessageScanner {
public:
    enum class End { Complete, OpenNumber, Incomplete, Malformed };
    explicit MessageScanner(std::string_view text) : text_(text) {}

    // Scans the message at `from`; `end` is one past its last character. Complete: its
    // grammar is whole, or the next message begins right after it. OpenNumber: complete,
    // but its last number runs to the end of the text. Incomplete: the text ends before
    // the grammar does. Malformed: the grammar breaks off where something else begins.
    End scan(size_t from, size_t& end) const {
        size_t p = from;
        End result = End::Complete;
        switch (text_[from]) {
        case 'e':
            p = from + 1;
            break;
        case 'w':
            p = from + 1;
            result = number(p);
            break;
        case 'q':
            p = from + 1;
            result = number(p);
            if (result == End::OpenNumber) result = End::Incomplete;
            if (result == End::Complete) result = number(p);
            break;
        case 'z':
            p = from + 1;
            result = number(p);
            for (int value = 0; value < 16 && result == End::Complete; ++value) {
                result = number(p);
                if (result == End::OpenNumber) result = End::Incomplete;
                if (result != End::Complete || value % 2 == 0) continue;
                if (p == text_.size()) result = End::Incomplete;
                else ++p;  // the saucer's glyph
            }
            if (result == End::OpenNumber) result = End::Incomplete;
            break;
        default:
            result = fixedText(from, p);
            break;
        }
        end = p;
        return result;
    }

    // Where a message can begin: its letter, or a blank and a capital.
    bool beginsMessage(size_t p) const {
        const char c = text_[p];
        if (c == 'z' || c == 'q' || c == 'e' || c == 'w') return true;
        return c == ' ' && (p + 1 == text_.size() || (text_[p + 1] >= 'A' && text_[p + 1] <= 'Z'));
    }

private:
    // A blank or "-", then digits.
    End number(size_t& p) const {
        if (p == text_.size()) return End::Incomplete;
        if (text_[p] != ' ' && text_[p] != '-') return End::Malformed;
        if (p + 1 < text_.size() && beginsMessage(p)) return End::Malformed;  // a fixed text
        if (p + 1 == text_.size()) return End::Incomplete;
        p += 1;
        if (!IsNumberChar(text_[p])) return End::Malformed;  // the sign goes with the text before
        while (p < text_.size() && IsNumberChar(text_[p])) ++p;
        return p == text_.size() ? End::OpenNumber : End::Complete;
    }

    // A broken fixed text ends where it leaves the text it began as.
    End fixedText(size_t from, size_t& p) const {
        const std::string_view rest = text_.substr(from);
        size_t matched = 0;
        for (std::string_view fixed : {kMoveLeftMessage, kMoveRightMessage, kShootMessage}) {
            if (StartsWith(rest, fixed)) {
                p = from + fixed.size();
                return End::Complete;
            }
            if (rest.size() < fixed.size() && StartsWith(fixed, rest)) {
                p = text_.size();
                return End::Incomplete;
            }
            size_t same = 0;
            while (same < rest.size() && rest[same] == fixed[same]) ++same;
            matched = std::max(matched, same);
        }
        p = from + matched;
        return End::Malformed;
    }

    std::string_view text_;
};

}  // namespace

void GameStreamReader::reset() {
    tail_.clear();
    open_.clear();
}

std::vector<GameStreamReader::Message> GameStreamReader::read(std::string_view arrival) {
    std::vector<Message> messages;
    std::string text = std::move(tail_);
    tail_.clear();
    size_t p = 0;
    if (text.empty() && !open_.empty()) {
        // More digits of the last number of the message handed out last.
        while (p < arrival.size() && IsNumberChar(arrival[p])) ++p;
        if (open_.size() + p > kLongestMessage) p = 0;  // no message is that long
        if (p > 0) {
            open_.append(arrival.substr(0, p));
            messages.push_back({open_, true});
        }
        if (p < arrival.size()) open_.clear();
        arrival.remove_prefix(p);
        p = 0;
    } else {
        open_.clear();
    }
    text.append(arrival);

    const MessageScanner scanner(text);
    while (p < text.size()) {
        size_t end = p;
        const MessageScanner::End kind = scanner.beginsMessage(p) ? scanner.scan(p, end) : MessageScanner::End::Malformed;
        if (kind == MessageScanner::End::Incomplete) {
            if (text.size() - p <= kLongestMessage) {
                tail_ = text.substr(p);
                break;
            }
            end = text.size();  // longer than any message: read as it came
        }
        if (end == p) {
            // Nothing of a message here: hand on everything up to where one begins.
            do ++end;
            while (end < text.size() && !scanner.beginsMessage(end));
        }
        messages.push_back({text.substr(p, end - p), false});
        if (kind == MessageScanner::End::OpenNumber) open_ = messages.back().text;
        p = end;
    }
    return messages;
}

std::string SaucerPosMessage(const SaucerPositions& wave) {
    std::string text = "z" + NumberText(wave.level);
    for (const SaucerPlace& saucer : wave.saucers)
        text += NumberText(ToSingle(saucer.left)) + NumberText(ToSingle(saucer.top)) + saucer.glyph;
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

HostMessage DecodeAtHost(std::string_view text) {
    switch (RecognizeAtHost(text)) {
    case GameMessage::ShipPlace: return message::ShipPlace{ReadShipPlace(text)};
    case GameMessage::MoveLeft: return message::MoveLeft{};
    case GameMessage::MoveRight: return message::MoveRight{};
    case GameMessage::Shoot: return message::Shoot{};
    default: return message::Unknown{};
    }
}

ClientMessage DecodeAtClient(std::string_view text) {
    switch (RecognizeAtClient(text)) {
    case GameMessage::SaucerPos: return message::Wave{ReadSaucerPositions(text)};
    case GameMessage::DropPowerup: return message::Drop{ReadPowerupDrop(text)};
    case GameMessage::End: return message::End{};
    case GameMessage::ShipPlace: return message::ShipPlace{ReadShipPlace(text)};
    case GameMessage::MoveLeft: return message::MoveLeft{};
    case GameMessage::MoveRight: return message::MoveRight{};
    case GameMessage::Shoot: return message::Shoot{};
    case GameMessage::None: break;
    }
    return message::Unknown{};
}

}  // namespace net
