// A property of both stream readers: any run of well-formed messages, cut into arrivals
// at any places, reads as the same messages as when each arrives alone.
#include <cstdlib>
#include <string>
#include <vector>

#include "lobby/chat_messages.h"
#include "net/game_messages.h"
#include "number/number_text.h"

namespace {

// Takes the input's bytes one at a time, and zeros once they run out.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    int16_t number() { return static_cast<int16_t>(next() | (next() << 8)); }

private:
    const uint8_t* data_;
    size_t size_, at_ = 0;
};

std::string GameMessage(Bytes& in) {
    using number::NumberText;
    const auto coordinate = [&] {
        const int16_t whole = in.number();
        return (in.next() & 7) == 0 ? NumberText(whole + 0.5f) : NumberText(static_cast<float>(whole));
    };
    switch (in.next() % 8) {
    case 0: {
        std::string z = "z" + NumberText(static_cast<int16_t>(in.next() % 10));
        for (int k = 0; k < 8; ++k) z += coordinate() + coordinate() + "abdhiltu^("[in.next() % 10];
        return z;
    }
    case 1: return "q" + NumberText(static_cast<int16_t>(in.next() % 5)) + NumberText(in.number());
    case 2: return "e";
    case 3: return "w" + coordinate();
    case 4: return std::string(net::kMoveLeftMessage);
    case 5: return std::string(net::kMoveRightMessage);
    default: return std::string(net::kShootMessage);
    }
}

std::string ChatMessage(Bytes& in) {
    switch (in.next() % 3) {
    case 0: return std::string(lobby::kChallengeMessage);
    case 1: return std::string(lobby::kBeginMessage);
    default: {
        // Typed text: any bytes but a line's end.
        std::string handle, line;
        for (int n = in.next() % 8; n > 0; --n) handle += static_cast<char>(in.next() % 126 + 1);
        for (int n = in.next() % 64; n > 0; --n) line += static_cast<char>(in.next() % 126 + 1);
        for (std::string* text : {&handle, &line})
            for (char& c : *text)
                if (c == '\r' || c == '\n') c = ' ';
        return lobby::ChatLineMessage(handle, line);
    }
    }
}

// The arrivals: the stream cut at places that the input picks.
std::vector<std::string> Cut(const std::string& stream, Bytes& in) {
    std::vector<std::string> arrivals;
    for (size_t p = 0; p < stream.size();) {
        const size_t piece = 1 + (in.more() ? in.next() : stream.size());
        arrivals.push_back(stream.substr(p, piece));
        p += piece;
    }
    return arrivals;
}

std::vector<std::string> ReadGame(const std::vector<std::string>& arrivals) {
    net::GameStreamReader reader;
    std::vector<std::string> read;
    for (const std::string& arrival : arrivals)
        for (const net::GameStreamReader::Message& m : reader.read(arrival)) net::Append(read, m.text, m.amends);
    return read;
}

// What the lobby makes of the chat: the transcript, and the challenge and begin
// messages in their places in it.
std::string ReadChat(const std::vector<std::string>& arrivals) {
    lobby::ChatStreamReader reader;
    std::string read;
    for (const std::string& arrival : arrivals)
        for (const lobby::ChatStreamReader::Piece& piece : reader.read(arrival)) {
            if (piece.message == lobby::ChatMessage::Other) std::abort();  // nothing is lost
            read += piece.message == lobby::ChatMessage::ChatLine ? piece.text
                    : piece.message == lobby::ChatMessage::Challenge ? "<r>"
                                                                      : "<b>";
        }
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    std::vector<std::string> game, chat;
    std::string gameStream, chatStream;
    for (int n = in.next() % 12; n > 0; --n) {
        game.push_back(GameMessage(in));
        gameStream += game.back();
        chat.push_back(ChatMessage(in));
        chatStream += chat.back();
    }
    if (ReadGame(game) != game) std::abort();
    if (ReadGame(Cut(gameStream, in)) != game) std::abort();
    if (ReadChat(Cut(chatStream, in)) != ReadChat(chat)) std::abort();
    return 0;
}
