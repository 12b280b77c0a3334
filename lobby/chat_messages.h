// The chat channel between the two lobby windows, TCP port 1008.
//
// Grammar. One send is one message; TCP may join messages into one arrival or cut one
// into several, so a receiver splits the stream (ChatStreamReader below):
//   chat line   "t " handle ": " line CR LF   handle and line as typed, blanks included
//   challenge   "r"                           are you ready?
//   begin       "b"                           the sender has started its side of the game
//
// A message is held against each form on its own, exactly and case-sensitively: it
// begins with "t" (its transcript part is all after the first two characters, up to and
// including its CR LF), it is "r", it is "b".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lobby {

inline constexpr std::string_view kChallengeMessage = "r";
inline constexpr std::string_view kBeginMessage = "b";

// A chat line as the sender's own transcript shows it: handle ": " line CR LF.
std::string TranscriptLine(const std::string& handle, const std::string& line);
// The chat line message: "t " and the transcript line.
std::string ChatLineMessage(const std::string& handle, const std::string& line);

// A line of the program's own in a transcript, never sent: marked so that it does not
// read as a chat line "handle: line".
std::string OwnLine(const std::string& text);

enum class ChatMessage { ChatLine, Challenge, Begin, Other };

ChatMessage RecognizeChat(std::string_view text);

// Splits the bytes of each arrival into chat messages, in order. A chat line whose CR LF
// has not come yet is handed out as far as it came, and the next arrival goes on with it,
// so that nothing of a line waits and a long line in pieces reads as one line. Nothing is
// kept between arrivals but where the stream stands. Text that begins no message is
// handed on as it came, up to where the next one begins.
class ChatStreamReader {
public:
    struct Piece {
        ChatMessage message;
        // ChatLine: what the transcript gains. Other: the text as it came.
        std::string text;
        bool operator==(const Piece&) const = default;
    };
    std::vector<Piece> read(std::string_view arrival);
    // A new connection: nothing of the last one is kept.
    void reset();

private:
    enum class Place { Between, AfterT, InLine, InLineAfterCr };
    Place place_ = Place::Between;
};
// What a received chat line adds to the transcript: all after its first two characters.
std::string_view ChatLineText(std::string_view text);

}  // namespace lobby
