// The chat channel's codec on its own.
#include <gtest/gtest.h>

#include "lobby/chat_messages.h"

using namespace lobby;

TEST(ChatMessages, BuildsAChatLineAsItGoesAndAsItShows) {
    EXPECT_EQ(ChatLineMessage("ace", "hello"), "t ace: hello\r\n");
    EXPECT_EQ(TranscriptLine("ace", "hello"), "ace: hello\r\n");
    EXPECT_EQ(ChatLineMessage(" a ", ""), "t  a : \r\n");  // as typed, an empty line too
    EXPECT_EQ(kChallengeMessage, "r");
    EXPECT_EQ(kBeginMessage, "b");
}

TEST(ChatMessages, RecognisesEachFormOnItsOwnAndExactly) {
    struct Case {
        const char* text;
        ChatMessage kind;
        const char* transcript;  // what a chat line adds
    };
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
