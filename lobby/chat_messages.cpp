#include "lobby/chat_messages.h"

namespace lobby {

std::string TranscriptLine(const std::string& handle, const std::string& line) {
    return handle + ": " + line + "\r\n";
}

std::string ChatLineMessage(const std::string& handle, const std::string& line) {
    return "t " + TranscriptLine(handle, line);
}

ChatMessage RecognizeChat(std::string_view text) {
    if (!text.empty() && text[0] == 't') return ChatMessage::ChatLine;
    if (text == kChallengeMessage) return ChatMessage::Challenge;
    if (text == kBeginMessage) return ChatMessage::Begin;
    return ChatMessage::Other;
}

std::string_view ChatLineText(std::string_view text) { return text.size() > 2 ? text.substr(2) : std::string_view(); }

}  // namespace lobby
