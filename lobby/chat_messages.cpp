/*
 * Builds and takes apart the lobby's chat traffic as plain text. For sending, ChatLineMessage
 * wraps the line that TranscriptLine makes, and ChatLineText undoes that wrapping. For receiving,
 * ChatStreamReader::read walks each arrival through its Place, the one thing that lasts between
 * calls, so arrivals must be passed in order and reset called before a new connection's bytes.
 */
#include "lobby/chat_messages.h"

namespace lobby {

std::string TranscriptLine(const std::string& handle, const std::string& line) {
    return handle + ": " + line + "\r\n";
}

std::string ChatLineMessage(const std::string& handle, const std::string& line) {
    return "t " + TranscriptLine(handle, line);
}

std::string OwnLine(const std::string& text) { return "** " + text + "\r\n"; }

ChatMessage RecognizeChat(std::string_view text) {
    // A first 't' decides alone, while the other two must match the whole text: "task" is a
    // ChatLine, "rb" is Other.
    if (!text.empty() && text[0] == 't') return ChatMessage::ChatLine;
    if (text == kChallengeMessage) return ChatMessage::Challenge;
    if (text == kBeginMessage) return ChatMessage::Begin;
    return ChatMessage::Other;
}

namespace {
// The closing '\0' is needed because find_first_of takes this array as a C string and stops there.
constexpr char kMessageStarts[] = {'t', kChallengeMessage[0], kBeginMessage[0], '\0'};
}  // namespace

void ChatStreamReader::reset() { place_ = Place::Between; }

std::vector<ChatStreamReader::Piece> ChatStreamReader::read(std::string_view arrival) {
    std::vector<Piece> pieces;
    size_t p = 0;
    while (p < arrival.size()) {
        switch (place_) {
        case Place::Between: {
            const char c = arrival[p];
            if (c == kChallengeMessage[0] || c == kBeginMessage[0]) {
                pieces.push_back({c == kChallengeMessage[0] ? ChatMessage::Challenge : ChatMessage::Begin, {}});
                ++p;
            } else if (c == 't') {
                place_ = Place::AfterT;
                ++p;
            } else {
                // The byte at p starts no message, so stop lies past p and the loop moves on.
                const size_t end = arrival.find_first_of(kMessageStarts, p);
                const size_t stop = end == std::string_view::npos ? arrival.size() : end;
                pieces.push_back({ChatMessage::Other, std::string(arrival.substr(p, stop - p))});
                p = stop;
            }
            break;
        }
        case Place::AfterT:
            // The second character of "t " is not the transcript's, whatever it is; a CR
            // there still begins the line's end.
            place_ = arrival[p] == '\r' ? Place::InLineAfterCr : Place::InLine;
            ++p;
            break;
        case Place::InLine:
        case Place::InLineAfterCr: {
            size_t end = arrival.size();
            bool whole = false;
            // With "t Al: hi\r" and then "\nr", the first arrival yields "Al: hi\r"; here the lone
            // LF completes the line, and "r" follows as a Challenge.
            if (place_ == Place::InLineAfterCr && arrival[p] == '\n') {
                end = p + 1;
                whole = true;
            } else if (const size_t crlf = arrival.find("\r\n", p); crlf != std::string_view::npos) {
                end = crlf + 2;
                whole = true;
            }
            pieces.push_back({ChatMessage::ChatLine, std::string(arrival.substr(p, end - p))});
            place_ = whole ? Place::Between : arrival[end - 1] == '\r' ? Place::InLineAfterCr : Place::InLine;
            p = end;
            break;
        }
        }
    }
    return pieces;
}

std::string_view ChatLineText(std::string_view text) { return text.size() > 2 ? text.substr(2) : std::string_view(); }

}  // namespace lobby
