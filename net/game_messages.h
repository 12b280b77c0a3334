// The game channel between the host field and the client field.
//
// Wire grammar. One send is one message, but TCP hands over bytes: the network may join
// messages into one arrival or cut one into two, so a receiver splits the stream by this
// grammar (GameStreamReader below):
//   saucer positions  "z" level { left top glyph } x 8   host, every 2 s and after a new wave
//   powerup drop      "q" badge column                   host, when it drops a badge
//   end               "e"                                host, when the game ends
//   ship place        "w" left                           both, on releasing Left or Right
//   move left         " MoveLeftShipB"                   both, on every Left key-down
//   move right        " MoveRightShipB"                  both, on every Right key-down
//   shoot             " ShootShipB"                      both, on Up while no own shot flies
// Every number is written by NumberText, so each one starts with a blank or a "-". A
// message ends where the next one begins (the fixed texts begin with a blank and a
// capital, the others with their letter) or where its grammar is complete.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace net {

inline constexpr std::string_view kMoveLeftMessage = " MoveLeftShipB";
inline constexpr std::string_view kMoveRightMessage = " MoveRightShipB";
inline constexpr std::string_view kShootMessage = " ShootShipB";
inline constexpr std::string_view kEndMessage = "e";

std::string PowerupDropMessage(int16_t badge, int16_t column);
std::string ShipPlaceMessage(float left);

// Splits the bytes of each arrival into the channel's messages, in order, and keeps an
// incomplete tail for the next arrival: a saucer-position message is held until its
// eighth glyph has come. A ship-place or powerup-drop message whose last number runs to
// the end of an arrival is handed out at once (a lone message reads as it always has);
// should the next arrival go on with more digits of that number, the whole message is
// handed out again, marked as amending the one before. Text that can begin no message is
// handed on as it came, up to where the next message begins, and holds nothing back.
class GameStreamReader {
public:
    struct Message {
        std::string text;
        bool amends = false;  // the message before it, with more of its last number
        bool operator==(const Message&) const = default;
    };
    // No tail is ever longer than the longest message the senders write.
    static constexpr size_t kLongestMessage = 1 + 6 + 8 * (2 * 13 + 1);

    std::vector<Message> read(std::string_view arrival);
    // A new connection: nothing of the last one is kept.
    void reset();
    const std::string& tail() const { return tail_; }

private:
    std::string tail_;  // an incomplete message at the end of the last arrival
    std::string open_;  // the last message handed out, if its last number reached the end
};

// What a stream reads as, message by message: a message marked `amends` takes the place
// of the one before it, the only one it can amend. The one home of that rule, for every
// reader of the channel (the sides apply an amendment as a correction of what they did).
template <class T>
void Append(std::vector<T>& read, T message, bool amends) {
    if (amends && !read.empty())
        read.back() = std::move(message);
    else
        read.push_back(std::move(message));
}

enum class GameMessage { None, SaucerPos, DropPowerup, End, ShipPlace, MoveLeft, MoveRight, Shoot };

// The host tests "w" first, then the three whole texts.
GameMessage RecognizeAtHost(std::string_view text);
// The client tests "z ", "q ", "e", "w ", then the three whole texts.
GameMessage RecognizeAtClient(std::string_view text);

// What the readers make of a recognised text. They read as the host's messages have
// always been read, misreadings included, and never fail.
struct SaucerPlace {
    double left = 0, top = 0;  // a Top of 0 is a destroyed saucer
    std::string glyph;         // the saucer's caption
};
struct SaucerPositions {
    int16_t level = 0;
    std::array<SaucerPlace, 8> saucers;
};
struct PowerupDrop {
    int16_t badge = 0;
    double column = 0;
};

// The host's wave as it is written: each saucer's Left, Top and caption.
std::string SaucerPosMessage(const SaucerPositions& wave);
SaucerPositions ReadSaucerPositions(std::string_view text);
PowerupDrop ReadPowerupDrop(std::string_view text);
// The Left of a ship-place message.
double ReadShipPlace(std::string_view text);

// Each message decoded once, into the value of its kind, as each side reads it.
namespace message {
struct Unknown {};  // no message of this side: nothing is done with it
struct Wave {
    SaucerPositions wave;
};
struct Drop {
    PowerupDrop drop;
};
struct End {};
struct ShipPlace {
    double left = 0;
};
struct MoveLeft {};
struct MoveRight {};
struct Shoot {};
}  // namespace message

using HostMessage = std::variant<message::Unknown, message::ShipPlace, message::MoveLeft, message::MoveRight,
                                 message::Shoot>;
using ClientMessage = std::variant<message::Unknown, message::Wave, message::Drop, message::End, message::ShipPlace,
                                   message::MoveLeft, message::MoveRight, message::Shoot>;
HostMessage DecodeAtHost(std::string_view text);
ClientMessage DecodeAtClient(std::string_view text);

}  // namespace net
