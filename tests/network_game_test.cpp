// A network game between two programs over real loopback TCP.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "qt_harness.h"

using namespace testing_support;
using field::kKeyLeft;
using field::kKeyRight;
using field::kKeyUp;

namespace {

struct NetworkGame : ::testing::Test, TwoPrograms {
    field::FieldWindow& host() { return hosting->Form1(); }
    field::FieldWindow& client() { return joining->Form2(); }
    void SetUp() override { ASSERT_TRUE(StartGameForTwo(hosting, joining)); }
    // The client's key still reaches the host over the game connection.
    void expectTheGameGoesOn() {
        client().KeyDown(kKeyLeft);
        ASSERT_TRUE(WaitUntil([&] { return host().play.ship[1].moveLeft == field::kTrue; }));
        EXPECT_TRUE(hosting->Form1Game().WinsockPlayA().connected());
    }
};

}  // namespace

TEST_F(NetworkGame, SaucerPositionsFollowTheHost) {
    // The first 2000 ms sync reaches the client, whose level box only changes by it.
    ASSERT_EQ(client().lblLevel.caption, "1");
    ASSERT_TRUE(WaitUntil([&] { return client().lblLevel.caption == " 1"; }, kHangMs));

    // A new wave is sent at once: glyph, level box and places follow it. Both fields
    // stand still meanwhile, so the places can be compared exactly.
    host().Timer1.stop();
    client().Timer1.stop();
    host().play.level = 3;
    host().NewWave();
    // Sent right after the new wave's message, which it may join on the wire.
    host().KillSaucer(2);
    host().KillSaucer(5);
    hosting->Form1Game().SendSaucerPos();
    ASSERT_TRUE(WaitUntil([&] { return client().play.dead == 2; }));
    EXPECT_EQ(client().lblLevel.caption, " 4");
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(client().lblSaucerz[k].visible, k != 2 && k != 5) << k;
        if (k != 2 && k != 5) {
            EXPECT_EQ(client().lblSaucerz[k].caption, "u");
            EXPECT_EQ(client().lblSaucerz[k].top(), host().lblSaucerz[k].top()) << k;
            EXPECT_EQ(client().lblSaucerz[k].left(), host().lblSaucerz[k].left()) << k;
        }
    }
}

TEST_F(NetworkGame, ShipsAndShotsGoBothWays) {
    // The host's saucer positions go on every 2 s meanwhile: one may reach the client in
    // one arrival with a key's message, and both are read.
    host().KeyDown(kKeyLeft);
    ASSERT_TRUE(WaitUntil([&] { return client().play.ship[1].moveLeft == field::kTrue; }));
    RunFor(100);
    host().KeyUp(kKeyLeft);
    ASSERT_TRUE(WaitUntil([&] {
        return client().play.ship[1].moveLeft == 0 &&
               client().lblShip[1].left() == host().lblShip[0].left();
    }));
    EXPECT_LT(host().lblShip[0].left(), 2160);

    client().KeyDown(kKeyRight);
    ASSERT_TRUE(WaitUntil([&] { return host().play.ship[1].moveRight == field::kTrue; }));
    client().KeyUp(kKeyRight);
    client().KeyDown(kKeyUp);
    ASSERT_TRUE(WaitUntil([&] { return host().lblLasers[1].visible; }));
    ASSERT_TRUE(WaitUntil([&] { return host().lblShip[1].left() == client().lblShip[0].left(); }));
    host().KeyDown(kKeyUp);
    ASSERT_TRUE(WaitUntil([&] { return client().lblLasers[1].visible; }));
}

TEST_F(NetworkGame, PowerupDropAppearsOnTheClient) {
    // A badge spawned after its first removal starts at a column of 0 or more (a negative
    // column would lose its "-" on the way, as the reader is built).
    host().lblPowerup[3].setWidth(0);
    host().SpawnPowerup(3);
    const float column = host().lblPowerup[3].left();
    ASSERT_TRUE(WaitUntil([&] { return client().lblPowerup[3].visible; }));
    EXPECT_EQ(client().lblPowerup[3].left(), column);
}

TEST_F(NetworkGame, EndHostGameReachesTheClient) {
    hosting->Form1Game().EndHostGame();
    EXPECT_FALSE(host().shown());
    ASSERT_TRUE(WaitUntil([&] { return joining.sawBox(ui::BoxText(ui::Box::ClientGotEnd)); }));
    EXPECT_FALSE(client().shown());
    EXPECT_FALSE(joining->Form2Game().WinsockPlayB().connected());
    EXPECT_TRUE(client().Timer1.enabled());
    EXPECT_TRUE(joining->frmChatC().cmdChallenge.visible);
    EXPECT_EQ(joining->frmChatC().cmdChallenge.caption, "Challenge");
    EXPECT_EQ(hosting->frmChatS().lblChallengeState.caption, "noone is ready");
}

TEST_F(NetworkGame, AThirdConnectionIsRefusedAndTheGameGoesOn) {
    QTcpSocket intruder;
    bool wasConnected = false;
    QObject::connect(&intruder, &QTcpSocket::connected, [&] { wasConnected = true; });
    intruder.connectToHost("127.0.0.1", gamePort);
    // Let in by the listener, then turned away at once.
    ASSERT_TRUE(WaitUntil([&] {
        return wasConnected && intruder.state() == QAbstractSocket::UnconnectedState;
    }));
    expectTheGameGoesOn();
}

TEST_F(NetworkGame, AThirdPlayerIsTurnedAwayAndTold) {
    // Past the start, when a fresh connection of the chat peer's machine would still be
    // its re-dial.
    for (int k = 0; k < 3; ++k) hosting->Form1().serverTimer.fire();
    TestMachine third(chatPort, gamePort);
    third->joining().PlayWithoutTheBarracks("127.0.0.1");
    ASSERT_TRUE(WaitUntil([&] { return !third.boxes.shown.empty(); }, kHangMs));
    EXPECT_EQ(third.boxes.shown[0].title, "fark!");
    EXPECT_EQ(third.boxes.shown[0].text, ui::BoxText(ui::Box::GameTurnedAway));
    EXPECT_TRUE(third->Form2().shown());
    expectTheGameGoesOn();
    EXPECT_TRUE(hosting.boxes.shown.empty());
}

TEST(NetworkGameStart, RefusedConnectionShowsFarkAndTheFieldRuns) {
    TestMachine joining(FreePort(), FreePort());
    field::FieldWindow& client = joining->Form2();
    joining->joining().PlayWithoutTheBarracks("127.0.0.1");
    ASSERT_TRUE(WaitUntil([&] { return !joining.boxes.shown.empty(); }, kHangMs));
    EXPECT_EQ(joining.boxes.shown[0].title, "fark!");
    EXPECT_EQ(joining.boxes.shown[0].icon, ui::BoxIcon::Information);
    EXPECT_NE(joining.boxes.shown[0].text.find("refused"), std::string::npos) << joining.boxes.shown[0].text;
    EXPECT_TRUE(client.shown());
    EXPECT_TRUE(client.Timer1.enabled());
    const float before = client.lblSaucerz[0].left();
    RunFor(100);
    EXPECT_NE(client.lblSaucerz[0].left(), before);
}

TEST(NetworkGameStart, AddressesAsTyped) {
    QTcpServer ipv6;
    const bool haveIpv6 = ipv6.listen(QHostAddress::LocalHostIPv6, 0);
    ipv6.close();
    for (const char* address : {"::1", "localhost", "127.0.0.1"}) {
        if (!haveIpv6 && std::string(address) == "::1") continue;  // a host without IPv6
        TwoPrograms t;
        t.hosting->Form1().NetCommand();
        t.hosting->hosting().PlayWithoutTheBarracks();
        t.joining->joining().PlayWithoutTheBarracks(address);
        EXPECT_TRUE(WaitUntil([&] { return t.hosting->Form1Game().WinsockPlayA().connected() &&
                                           t.joining->Form2Game().WinsockPlayB().connected(); }))
            << address;
        EXPECT_TRUE(t.joining.boxes.shown.empty()) << address;
    }
}

TEST(NetworkGameStart, AClientThatConnectsBeforeTheHostListensGetsIn) {
    TwoPrograms t;
    t.joining->joining().PlayWithoutTheBarracks("127.0.0.1");
    RunFor(500);
    t.hosting->Form1().NetCommand();
    t.hosting->hosting().PlayWithoutTheBarracks();
    ASSERT_TRUE(WaitUntil([&] { return t.joining->Form2Game().WinsockPlayB().connected(); }));
    EXPECT_TRUE(t.joining.boxes.shown.empty());
}
