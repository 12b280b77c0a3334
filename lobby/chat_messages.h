// The chat channel between the two lobby windows, TCP port 1008.
//
// Grammar. No framing: one send is one message, one arrival is taken as one text.
//   chat line   "t " handle ": " line CR LF   handle and line as typed, blanks included
//   challenge   "r"                           are you ready?
//   begin       "b"                           the sender has started its side of the game
//
// A receiver holds an arrival against each form on its own, exactly and case-sensitively:
// it begins with "t" (its transcript part is all after the first two characters), it is
// "r", it is "b". Two messages that arrive together are one text: "r" or "b" joined to
// anything is not recognised, and two chat lines are one line to the transcript.
#pragma once

#include <string>
#include <string_view>

namespace lobby {

inline constexpr std::string_view kChallengeMessage = "r";
inline constexpr std::string_view kBeginMessage = "b";

// A chat line as the sender's own transcript shows it: handle ": " line CR LF.
std::string TranscriptLine(const std::string& handle, const std::string& line);
// The chat line message: "t " and the transcript line.
std::string ChatLineMessage(const std::string& handle, const std::string& line);

enum class ChatMessage { ChatLine, Challenge, Begin, Other };

ChatMessage RecognizeChat(std::string_view text);
// What a received chat line adds to the transcript: all after its first two characters.
std::string_view ChatLineText(std::string_view text);

}  // namespace lobby
