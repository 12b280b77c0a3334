/*
 * Checks the game channel from its texts up to their effect on a field: what the senders write,
 * how one text is recognised and read, how a stream is parted into messages, and what each side
 * then does with them. Client and Host feed bytes through a real side, so their tests pass through
 * GameStreamReader as well as the readers. Messages have no separator. The stream reader holds a
 * text whose end must still come, but hands on one that ends in a number at once, and marks it as
 * amended if the next arrival brings more digits.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures.h"
#include "machine.h"
#include "net/game_messages.h"
#include "net/game_sides.h"

using namespace net;
using field::FieldWindow;
using field::Role;
using testing_support::SideUnderTest;
using testing_support::FieldFixture;

namespace {

// After "z" and the level 0 come eight saucers, each written as Left, Top and a glyph: " 120 240a"
// is Left 120, Top 240, glyph "a". The blank before a number is the place of its sign, which is
// why -15 is written without one.
constexpr const char* kDesigned =
    "z 0 120 240a 2640 240a 1080 1320a 2040 1080a 840 240a 3120 1080a 1680 360a 480 840a";

// The readers' plain values, as the game side applies them to its field. A reader test
// follows its text with a byte that begins no message: a text that the senders would
// have gone on with is then read as it came, not held for the rest.
struct Client : SideUnderTest<ClientSide> {
    // A fresh field already has saucer 0 at the designed 120. Moving all of them to 7, 7 with size
    // 1 by 1 makes sure that the places and sizes checked later come from the message.
    Client() : SideUnderTest(Role::Client) {
        for (ui::Label& s : form.lblSaucerz) s.place(7, 7, 1, 1);
    }
    ui::Label& saucer(int k) { return form.lblSaucerz[k]; }
};
struct Host : SideUnderTest<HostSide> {
    Host() : SideUnderTest(Role::Host) {}
};

}  // namespace

TEST(GameMessages, SaucerPositionsOfTheDesignedWave) {
    FieldFixture f;
    FieldWindow host(Role::Host, f.services());
    const std::string text = SaucerPosMessage(WaveOf(host));
    EXPECT_EQ(text, kDesigned);
    EXPECT_EQ(text.size(), 83u);
    // A destroyed saucer keeps its place in the text with Left and Top 0, so the eight stay in
    // order and the reader can tell that it is gone.
    host.KillSaucer(1);
    EXPECT_NE(SaucerPosMessage(WaveOf(host)).find(" 120 240a 0 0a 1080"), std::string::npos);
    EXPECT_EQ(PowerupDropMessage(3, 1200), "q 3 1200");
    EXPECT_EQ(ShipPlaceMessage(2160), "w 2160");
    EXPECT_EQ(ShipPlaceMessage(-15), "w-15");
}

// Each side has its own recogniser, and both judge the whole text. The host takes any text that
// begins with "w", while the client wants the blank after it, so "w-15" is None there. Two joined
// moves match nothing here, as parting them is the stream reader's work.
TEST(GameMessages, RecognitionOrders) {
    struct Case {
        const char* text;
        GameMessage host, client;
    };
    using G = GameMessage;
    const Case cases[] = {
        {" MoveLeftShipB", G::MoveLeft, G::MoveLeft},
        {" MoveRightShipB", G::MoveRight, G::MoveRight},
        {" ShootShipB", G::Shoot, G::Shoot},
        {" MoveLeftShipB MoveLeftShipB", G::None, G::None},
        {" moveleftshipb", G::None, G::None},
        {"w 2160", G::ShipPlace, G::ShipPlace},
        {"w-15", G::ShipPlace, G::None},
        {"w", G::ShipPlace, G::None},
        {"e", G::None, G::End},
        {"e MoveLeftShipB", G::None, G::None},
        {"z 0 1 2a", G::None, G::SaucerPos},
        {"z", G::None, G::None},
        {"q 3 1200", G::None, G::DropPowerup},
        {"", G::None, G::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecognizeAtHost(c.text), c.host) << c.text;
        EXPECT_EQ(RecognizeAtClient(c.text), c.client) << c.text;
    }
}

TEST(ReadHostUpdate, ReadsTheDesignedWaveBack) {
    Client c;
    // These values are wrong on purpose: the level must be taken from the text, and dead counted
    // anew from its saucers.
    c.form.play.level = 4;
    c.form.play.dead = 5;
    c.arrive(kDesigned);
    const float places[8][2] = {{120, 240},  {2640, 240},  {1080, 1320}, {2040, 1080},
                                {840, 240},  {3120, 1080}, {1680, 360},  {480, 840}};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(c.saucer(k).left(), places[k][0]) << k;
        EXPECT_EQ(c.saucer(k).top(), places[k][1]) << k;
        EXPECT_EQ(c.saucer(k).caption, "a");
        EXPECT_EQ(c.saucer(k).width(), 495);
        EXPECT_EQ(c.saucer(k).height(), 375);
        EXPECT_TRUE(c.saucer(k).visible);
    }
    EXPECT_EQ(c.form.play.level, 0);
    EXPECT_EQ(c.form.play.dead, 0);
}

TEST(ReadHostUpdate, SaucerTexts) {
    struct Case {
        const char* what;
        std::string text;
        int16_t level, dead;
        std::vector<int> destroyed;
        int16_t moveLeft = 0;
    };
    // A saucer with Top 0 counts as destroyed, and one missing from the text reads as 0 0. The
    // text cut after the fifth therefore loses saucers 5, 6 and 7 and gives dead 3, and the bare
    // prefix loses all eight.
    const Case cases[] = {
        {"2 and 5 destroyed", "z 3 120 240( 2640 240( 0 0( 2040 1080( 840 240( 0 0( 1680 360( 480 840(",
         3, 2, {2, 5}},
        {"cut after the fifth", "z 0 120 240a 2640 240a 1080 1320a 2040 1080a 840 240a", 0, 3, {5, 6, 7}},
        {"joined with a move", std::string(kDesigned) + " MoveLeftShipB", 0, 0, {}, field::kTrue},
        {"nothing after the prefix", "z ", 0, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Client client;
        // The reader replaces this count. Were it added to, the first case would end at 8 instead
        // of 2.
        client.form.play.dead = 6;
        client.arriveEnded(c.text);
        EXPECT_EQ(client.form.play.level, c.level) << c.what;
        EXPECT_EQ(client.form.play.dead, c.dead) << c.what;
        for (int k = 0; k < 8; ++k) {
            const bool destroyed =
                std::find(c.destroyed.begin(), c.destroyed.end(), k) != c.destroyed.end();
            EXPECT_EQ(client.saucer(k).visible, !destroyed) << c.what << " saucer " << k;
        }
        EXPECT_EQ(client.form.play.ship[1].moveLeft, c.moveLeft) << c.what;
    }
}

TEST(ReadHostUpdate, SaucerTextLimits) {
    Client c;
    // A negative Left joins the Top before it: "240a-15" reads as one value.
    c.arriveEnded("z 0 120 240a-15 240a 1080 1320a");
    // Numbers come out as if each character that is no digit were a zero. "240a" becomes 2400, and
    // a division by 10 takes the glyph's place off again. "240a-15" becomes 2400015 and then
    // 240001.5, rounded to 240002, with its last character "5" taken as the glyph.
    EXPECT_EQ(c.saucer(0).left(), 120);
    EXPECT_EQ(c.saucer(0).top(), 240002);  // 2400015 / 10, stored whole
    EXPECT_EQ(c.saucer(0).caption, "5");
    Client fraction;
    // The point counts as a zero in the same way, so "1234.5" is 123405 and no fraction is ever
    // read.
    fraction.arriveEnded("z 0 1234.5 1234.5a");
    EXPECT_EQ(fraction.saucer(0).left(), 123405);
    EXPECT_EQ(fraction.saucer(0).top(), 123405);
    Client runaway;
    runaway.arriveEnded("z 0 " + std::string(500, '9') + " 99a");
    // A number too long to hold stops at one thousand million instead of overflowing.
    EXPECT_EQ(runaway.saucer(0).left(), 1e9f);
}

TEST(ReadHostUpdate, PowerupDrops) {
    struct Case {
        const char* text;
        int badge;
        float column;
    };
    // A badge of -1 means that none may appear. Column 4769 is the last one accepted, and 4770
    // shows nothing, as does badge 7, since there are five. The minus in "q 3-200" reads as a
    // zero, which leaves 200, and a bare "q " is badge 0 at column 0.
    const Case cases[] = {{"q 3 1200", 3, 1200}, {"q 3-200", 3, 200}, {"q 0 4769", 0, 4769},
                          {"q 1 4770", -1, 0},   {"q ", 0, 0},        {"q 7 100", -1, 0},
                          {"q 2 1200 MoveLeftShipB", 2, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "badge " << c.badge << " at " << c.column);
        Client client;
        client.arriveEnded(c.text);
        for (int p = 0; p < 5; ++p) {
            EXPECT_EQ(client.form.lblPowerup[p].visible, p == c.badge) << c.text << " badge " << p;
            if (p == c.badge) {
                EXPECT_EQ(client.form.lblPowerup[p].left(), c.column) << c.text;
            }
        }
    }
}

// The steps build on each other: each arrival starts from the movement that the one before left,
// so their order is part of the test.
TEST(ReadShipMessage, MovesShipOne) {
    Host c;
    c.arrive(" MoveLeftShipB");
    EXPECT_EQ(c.form.play.ship[1].moveLeft, field::kTrue);
    // Each move ends the other, and a ship place ends either.
    c.arrive(" MoveRightShipB");
    EXPECT_EQ(c.form.play.ship[1].moveRight, field::kTrue);
    EXPECT_EQ(c.form.play.ship[1].moveLeft, 0);
    c.arrive("w-15");
    EXPECT_EQ(c.form.lblShip[1].left(), 15);
    EXPECT_EQ(c.form.play.ship[1].moveRight, 0);
    c.arrive(" MoveLeftShipB");
    EXPECT_EQ(c.form.play.ship[1].moveLeft, field::kTrue);
    // A lone "w" is held until something follows it, hence arriveEnded. Without a number it puts
    // the ship at 0.
    c.arriveEnded("w");
    EXPECT_EQ(c.form.lblShip[1].left(), 0);
    EXPECT_EQ(c.form.play.ship[1].moveLeft, 0);
    c.arrive(" MoveLeftShipB MoveLeftShipB");  // a held key's two presses, joined
    EXPECT_EQ(c.form.play.ship[1].moveLeft, field::kTrue);
    // The other player's shot leaves from its ship, whether one of its shots is live or not.
    c.arrive(" ShootShipB");
    EXPECT_TRUE(c.form.lblLasers[1].visible);
    EXPECT_EQ(c.form.lblLasers[1].top(), 2880 - 255);
    ASSERT_EQ(c.form.play.ship[1].shotLive, field::kTrue);
    // Moving the shot to 900 tells a fresh start at 2625 from a press that was ignored.
    c.form.lblLasers[1].setTop(900);  // it has flown meanwhile
    c.arrive(" ShootShipB");
    EXPECT_TRUE(c.form.lblLasers[1].visible);
    EXPECT_EQ(c.form.lblLasers[1].top(), 2880 - 255);
}

// Saucer 1 is written as 0 0 and saucer 7 is not in the text at all, yet both read as Top 0. The
// readers do not report a short text as an error.
TEST(ReadHostUpdate, TheReadersGivePlainValues) {
    const SaucerPositions read = ReadSaucerPositions("z 3 120 240( 0 0(");
    EXPECT_EQ(read.level, 3);
    EXPECT_EQ(read.saucers[0].left, 120);
    EXPECT_EQ(read.saucers[0].top, 240);
    EXPECT_EQ(read.saucers[0].glyph, "(");
    EXPECT_EQ(read.saucers[1].top, 0);
    EXPECT_EQ(read.saucers[7].top, 0);
    const PowerupDrop drop = ReadPowerupDrop("q 3 1200");
    EXPECT_EQ(drop.badge, 3);
    EXPECT_EQ(drop.column, 1200);
    EXPECT_EQ(ReadShipPlace("w-15"), 15);
}

// ---- the stream: what TCP joins or cuts reads as the messages that were sent ----

namespace {

// One of each of the channel's seven messages, as the senders write them.
const std::vector<std::string>& EveryMessage() {
    // The ship place stands here twice, since its blank and its minus form are parted by different
    // characters.
    static const std::vector<std::string> messages = {
        kDesigned, "q 3 1200", "e", "w 2160", "w-15", std::string(kMoveLeftMessage),
        std::string(kMoveRightMessage), std::string(kShootMessage)};
    return messages;
}

// Reads the arrivals in order; a message that amends the one before takes its place.
std::vector<std::string> ReadStream(const std::vector<std::string>& arrivals) {
    // One reader serves all the arrivals, as it must remember the start of a cut message. For "w
    // 21" and "60" it gives "w 21" and then an amended "w 2160", and Append leaves only the second
    // in the list.
    GameStreamReader reader;
    std::vector<std::string> read;
    for (const std::string& arrival : arrivals)
        for (const GameStreamReader::Message& m : reader.read(arrival)) Append(read, m.text, m.amends);
    return read;
}

}  // namespace

// With no separator, an end is found from the message itself: a number stops at the first
// character that is no digit, a saucer text at its eighth glyph, a fixed text at its last letter.
// All 64 ordered pairs are tried, each message with itself too.
TEST(GameStreamReader, EveryPairJoinedInOneArrival) {
    for (const std::string& first : EveryMessage())
        for (const std::string& second : EveryMessage()) {
            EXPECT_EQ(ReadStream({first + second}), (std::vector<std::string>{first, second}))
                << '"' << first << "\" + \"" << second << '"';
        }
}

TEST(GameStreamReader, EachMessageCutAtEveryByte) {
    // Cuts run from 1 to one less than the size, so neither part is empty. A cut inside the last
    // number of a "q" or "w" message is mended by an amendment, one in a saucer text or a fixed
    // text by waiting.
    for (const std::string& message : EveryMessage())
        for (size_t cut = 1; cut < message.size(); ++cut) {
            const std::vector<std::string> read = ReadStream({message.substr(0, cut), message.substr(cut)});
            EXPECT_EQ(read, std::vector<std::string>{message}) << '"' << message << "\" cut after " << cut;
        }
}

TEST(GameStreamReader, ManyInOneArrivalAndCutsAcrossThem) {
    std::string all;
    for (const std::string& m : EveryMessage()) all += m;
    EXPECT_EQ(ReadStream({all}), EveryMessage());
    EXPECT_EQ(ReadStream({all + all}).size(), 2 * EveryMessage().size());
    // Three pieces cut inside three messages.
    const std::string three = std::string(kDesigned) + "w 2160" + std::string(kShootMessage);
    // The wave is 83 bytes long, so the cuts at 40 and 86 fall inside it and just after "w 2". The
    // first piece gives nothing yet, and the second gives the whole wave and "w 2", which the
    // third amends to "w 2160".
    EXPECT_EQ(ReadStream({three.substr(0, 40), three.substr(40, 46), three.substr(86)}),
              (std::vector<std::string>{kDesigned, "w 2160", std::string(kShootMessage)}));
}

TEST(GameStreamReader, WhatLeftAloneReadsAsItCame) {
    struct Case {
        const char* what;
        std::vector<std::string> arrivals;
        std::vector<std::string> read;
        std::string tail;  // kept for the next arrival
    };
    // An "e" is a whole message wherever no other one is under way, so text that begins nothing is
    // split around it: "hello!" gives "h", "e" and "llo!". The stray parts are handed on, not
    // dropped. In the broken saucer text, " S" cannot start a Left, so the text ends before it
    // with only one saucer.
    const Case cases[] = {
        {"a ship place is whole at the end of its arrival", {"w 2160"}, {"w 2160"}, ""},
        {"a powerup drop too", {"q 3 1200"}, {"q 3 1200"}, ""},
        {"a saucer text waits for its eighth glyph", {"z 0 120 240a"}, {}, "z 0 120 240a"},
        {"a fixed text waits for its end", {" MoveLe"}, {}, " MoveLe"},
        {"a lone ship-place letter waits for its number", {"w"}, {}, "w"},
        {"what begins no message goes on as it came", {"hello!"}, {"h", "e", "llo!"}, ""},
        {"a blank and a small letter begins nothing", {" moveleftshipb e"}, {" mov", "e", "l", "e", "ftshipb ", "e"}, ""},
        {"a text that breaks its grammar ends there", {"z 0 120 240a" + std::string(kShootMessage)},
         {"z 0 120 240a", std::string(kShootMessage)}, ""},
        {"a held fixed text that goes on otherwise is handed on", {" Move", "e"}, {" Move", "e"}, ""},
        {"a negative Left after a Top belongs to the saucer text", {"z 0 120 240a-15 240a"}, {}, "z 0 120 240a-15 240a"},
    };
    for (const Case& c : cases) {
        // The texts are gathered without Append, so an unexpected amendment would show up as an
        // extra entry.
        GameStreamReader reader;
        std::vector<std::string> read;
        for (const std::string& arrival : c.arrivals)
            for (const GameStreamReader::Message& m : reader.read(arrival)) read.push_back(m.text);
        EXPECT_EQ(read, c.read) << c.what;
        EXPECT_EQ(reader.tail(), c.tail) << c.what;
    }
}

TEST(GameStreamReader, NeverKeepsMoreThanTheLongestMessage) {
    GameStreamReader reader;
    const std::string endless = "z 0 " + std::string(1000, '9');
    size_t handedOn = 0;
    // The 1004 bytes come in eleven arrivals. The limit must hold after each of them, not just at
    // the end, because the number never finishes.
    for (size_t p = 0; p < endless.size(); p += 100) {
        for (const GameStreamReader::Message& m : reader.read(endless.substr(p, 100))) handedOn += m.text.size();
        EXPECT_LE(reader.tail().size(), GameStreamReader::kLongestMessage);
    }
    // Reaching the limit may part the text but may not lose or repeat a byte: what was handed on
    // and what is still kept must add up to 1004.
    EXPECT_EQ(handedOn + reader.tail().size(), endless.size());
    // Nor does a number that an arrival goes on with grow without end.
    GameStreamReader digits;
    // An amendment repeats the message with its new digits, so without a limit this one would grow
    // to some 5000 characters.
    digits.read("w 1");
    size_t longest = 0;
    for (int i = 0; i < 100; ++i)
        for (const GameStreamReader::Message& m : digits.read(std::string(50, '7')))
            longest = std::max(longest, m.text.size());
    EXPECT_LE(longest, GameStreamReader::kLongestMessage);
    // A new connection keeps nothing of the last one.
    GameStreamReader fresh;
    fresh.read("z 0 120");
    // Without the reset, the held "z 0 120" would come out ahead of the "e" and no longer be first
    // in its own game.
    fresh.reset();
    EXPECT_EQ(ReadStream({"e"}), std::vector<std::string>{"e"});
    EXPECT_TRUE(fresh.read("e").front().text == "e");
}

TEST(GameStreamReader, JoinedAndCutArrivalsAreAllApplied) {
    // The cases that went lost when one arrival was read as one text.
    Host host;
    // The place comes after the move and ends it. The ship at 1234 with moveLeft 0 shows that both
    // were applied, in the order sent.
    host.arrive(std::string(kMoveLeftMessage) + "w 1234");
    EXPECT_EQ(host.form.lblShip[1].left(), 1234);
    EXPECT_EQ(host.form.play.ship[1].moveLeft, 0);
    // The ship is put at 12 for now. The "34" that opens the next arrival amends this to 1234, and
    // the shot and the move behind it are applied as well.
    host.arrive("w 12");
    host.arrive("34" + std::string(kShootMessage) + std::string(kMoveRightMessage));
    EXPECT_EQ(host.form.lblShip[1].left(), 1234);
    EXPECT_TRUE(host.form.lblLasers[1].visible);
    EXPECT_EQ(host.form.play.ship[1].moveRight, field::kTrue);

    Client client;
    // The client joins and connects first, so that the "e" at the end closes a running game, which
    // hides the field and raises one box.
    client.joining().PlayWithoutTheBarracks("10.0.0.1");
    client.channel().completeConnect();
    client.arrive(std::string(kDesigned) + "q 2 1000");
    EXPECT_EQ(client.saucer(7).top(), 840);
    EXPECT_EQ(client.saucer(7).caption, "a");
    EXPECT_TRUE(client.form.lblPowerup[2].visible);
    // The shot takes effect at once, while the 30 bytes of the wave behind it are held until the
    // next arrival completes them.
    client.arrive(std::string(kShootMessage) + std::string(kDesigned).substr(0, 30));
    EXPECT_TRUE(client.form.lblLasers[1].visible);
    client.arrive(std::string(kDesigned).substr(30) + "e");
    EXPECT_FALSE(client.form.shown());
    ASSERT_EQ(client.boxes.shown.size(), 1u);
    EXPECT_EQ(client.boxes.shown[0].text, ui::BoxText(ui::Box::ClientGotEnd));
}

TEST(GameSides, AnAmendedDropCorrectsTheBadgeItPlaced) {
    // The rest of a drop's column comes in the next arrival: the badge the first part
    // placed falls on at the column meant, or goes if that lies off the field. It is not
    // dropped again from the top.
    Client client;
    client.joining().PlayWithoutTheBarracks("10.0.0.1");
    client.arrive("q 3 12");
    ASSERT_TRUE(client.form.lblPowerup[3].visible);
    EXPECT_EQ(client.form.lblPowerup[3].left(), 12);
    client.form.lblPowerup[3].setTop(90);  // it has fallen meanwhile
    client.arrive("00");
    EXPECT_TRUE(client.form.lblPowerup[3].visible);
    EXPECT_EQ(client.form.lblPowerup[3].left(), 1200);
    EXPECT_EQ(client.form.lblPowerup[3].top(), 90);
    // Column 40 lies on the field, so the badge appears. Grown to 40000 it is far past 4769, the
    // last column allowed, and the badge must go again.
    client.arrive("q 2 40");
    ASSERT_TRUE(client.form.lblPowerup[2].visible);
    client.arrive("000");  // 40000: off the field
    EXPECT_FALSE(client.form.lblPowerup[2].visible);
    // A ship place's rest puts the ship where it was meant to stand.
    client.arrive("w 1");
    client.arrive("234");
    EXPECT_EQ(client.form.lblShip[1].left(), 1234);
    EXPECT_EQ(client.form.play.ship[1].moveLeft, 0);
}
