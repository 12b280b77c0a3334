// The chat channel's codec on its own.
#include <gtest/gtest.h>

#include "lobby/chat_messages.h"

using namespace lobby;

// The text on the wire is the transcript line with "t " in front. Nothing is trimmed or refused:
// the name " a " keeps both blanks, so after the prefix two blanks stand before the "a".
TEST(ChatMessages, BuildsAChatLineAsItGoesAndAsItShows) {
    EXPECT_EQ(ChatLineMessage("ace", "hello"), "t ace: hello\r\n");
    EXPECT_EQ(TranscriptLine("ace", "hello"), "ace: hello\r\n");
    EXPECT_EQ(ChatLineMessage(" a ", ""), "t  a : \r\n");  // as typed, an empty line too
    EXPECT_EQ(kChallengeMessage, "r");
    EXPECT_EQ(kBeginMessage, "b");
}

// RecognizeChat judges a whole text. A first letter "t" is enough for a chat line, while "r" and
// "b" count only when they are the entire text, so "rb" is Other here although ChatStreamReader
// parts it into two messages.
TEST(ChatMessages, RecognisesEachFormOnItsOwnAndExactly) {
    struct Case {
        const char* text;
        ChatMessage kind;
        const char* transcript;  // what a chat line adds
    };
    // ChatLineText drops the first two characters whatever the second one is: "txy" leaves "y",
    // and "t" or "tx" leaves nothing. It does so once per text, so in the second row the "t "
    // before "bo" stays in the transcript.
    const Case cases[] = {
        {"t ace: hi\r\n", ChatMessage::ChatLine, "ace: hi\r\n"},
        {"t ace: hi\r\nt bo: yo\r\n", ChatMessage::ChatLine, "ace: hi\r\nt bo: yo\r\n"},
        {"t", ChatMessage::ChatLine, ""},
        {"t ", ChatMessage::ChatLine, ""},
        {"tx", ChatMessage::ChatLine, ""},
        {"txy", ChatMessage::ChatLine, "y"},
        {"r", ChatMessage::Challenge, ""},
        {"b", ChatMessage::Begin, ""},
        {"rb", ChatMessage::Other, ""},
        {"r ", ChatMessage::Other, ""},
        {"R", ChatMessage::Other, ""},
        {"B", ChatMessage::Other, ""},
        {"T x", ChatMessage::Other, ""},
        {"", ChatMessage::Other, ""},
        {" t x", ChatMessage::Other, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RecognizeChat(c.text), c.kind);
        if (c.kind == ChatMessage::ChatLine) {
            EXPECT_EQ(ChatLineText(c.text), c.transcript);
        }
    }
}

TEST(ChatStreamReader, JoinedAndCutMessagesReadAsSent) {
    using P = ChatStreamReader::Piece;
    const P challenge{ChatMessage::Challenge, ""}, begin{ChatMessage::Begin, ""};
    const auto line = [](const char* text) { return P{ChatMessage::ChatLine, text}; };
    struct Case {
        const char* what;
        std::vector<std::string> arrivals;
        std::vector<P> read;
    };
    // A cut line is not held back until its CR LF. "t bob: h" gives "bob: h" at once, and the
    // reader remembers that it is inside a line, so "i\r\n" comes next as a ChatLine without a
    // prefix. Only a lone "t" waits, as its prefix is not yet complete.
    const Case cases[] = {
        {"a chat line and a challenge", {"t bob: hi\r\nr"}, {line("bob: hi\r\n"), challenge}},
        {"a challenge and a begin", {"rb"}, {challenge, begin}},
        {"a begin and a chat line", {"bt bob: go\r\n"}, {begin, line("bob: go\r\n")}},
        {"two chat lines", {"t a: 1\r\nt b: 2\r\n"}, {line("a: 1\r\n"), line("b: 2\r\n")}},
        {"r and b inside a line are its text", {"t a: r b\r\n"}, {line("a: r b\r\n")}},
        {"a line cut inside", {"t bob: h", "i\r\nr"}, {line("bob: h"), line("i\r\n"), challenge}},
        {"a line cut between CR and LF", {"t bob: hi\r", "\nb"}, {line("bob: hi\r"), line("\n"), begin}},
        {"a line cut in its prefix", {"t", " bob: hi\r\n"}, {line("bob: hi\r\n")}},
        {"what begins no message", {"xyz", "r"}, {{ChatMessage::Other, "xyz"}, challenge}},
    };
    for (const Case& c : cases) {
        // Each case needs its own reader, because an unfinished line carries over from one arrival
        // to the next.
        ChatStreamReader reader;
        std::vector<P> read;
        for (const std::string& arrival : c.arrivals)
            for (const P& piece : reader.read(arrival)) read.push_back(piece);
        EXPECT_EQ(read, c.read) << c.what;
    }
}

// The message is 3009 bytes long and arrives as 1448, 1448 and 113. The "t " is dropped from the
// first piece only, so the joined pieces equal the transcript line.
TEST(ChatStreamReader, ALongLineInPiecesReadsAsOneLine) {
    const std::string message = ChatLineMessage("bob", std::string(3000, 'x'));
    ChatStreamReader reader;
    std::string shown;
    for (size_t p = 0; p < message.size(); p += 1448)
        for (const ChatStreamReader::Piece& piece : reader.read(message.substr(p, 1448))) {
            ASSERT_EQ(piece.message, ChatMessage::ChatLine);
            shown += piece.text;
        }
    EXPECT_EQ(shown, TranscriptLine("bob", std::string(3000, 'x')));
    // And the next message is read on its own.
    const std::vector<ChatStreamReader::Piece> next = reader.read("r");
    // Inside a line an "r" would be text. Reading it as a challenge shows that the CR LF in the
    // last piece ended the line.
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].message, ChatMessage::Challenge);
}
