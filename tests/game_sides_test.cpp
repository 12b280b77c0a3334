// The host side and the client side over in-memory sockets.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fixtures.h"
#include "machine.h"
#include "net/game_sides.h"

using namespace net;
using field::FieldWindow;
using field::Role;
using testing_support::FakeListener;
using testing_support::FakeSocket;
using testing_support::Request;
using testing_support::FakeSockets;
using testing_support::FieldFixture;
using testing_support::SideUnderTest;

namespace {

using State = lobby::NetworkSession::State;

struct Host : SideUnderTest<HostSide> {
    Host() : SideUnderTest(Role::Host) {}
    FakeSocket& playA() { return channel(); }
    FakeListener& listener() { return static_cast<FakeListener&>(side.WinsockListen()); }
    FakeSocket& chat() { return static_cast<FakeSocket&>(hosting().wskPlayer()); }
    void request(int32_t id, const std::string& peer = "10.0.0.2") { listener().request(id, peer); }
    // As the hosting player gets to a game: "net", Host!, the player from 10.0.0.2 comes
    // into The Barracks, and its "b" arrives (it answered this side's challenge).
    void meet() {
        testing_support::HostTheBarracks(*this);
        Request(*hosting().wskListenPlayer(), 1, "10.0.0.2");
    }
    void begin() { chat().arrive("b"); }
    // A first game, played over request 1 and ended on this side.
    void playAGame() {
        meet();
        begin();
        request(1);
        side.EndHostGame();
    }
};

struct Client : SideUnderTest<ClientSide> {
    Client() : SideUnderTest(Role::Client) {}
    FakeSocket& playB() { return channel(); }
    FakeSocket& chat() { return static_cast<FakeSocket&>(joining().wskPlayer()); }
    // As the joining player gets to a game: "net", the address, Connect!, the chat
    // connection opens, and the host's "b" arrives.
    void begin() {
        testing_support::ConnectJoining(*this);
        chat().arrive("b");
    }
};

}  // namespace

TEST(HostSide, BeginListensAndWaitsFrozen) {
    Host h;
    h.meet();
    h.begin();
    EXPECT_TRUE(h.listener().isListening);
    EXPECT_EQ(h.listener().port, 1009);
    EXPECT_EQ(h.form.play.MaxPlayers, 1);
    EXPECT_TRUE(h.form.shown());
    EXPECT_FALSE(h.form.Timer1.enabled());
    h.request(7);
    EXPECT_EQ(h.playA().acceptedRequest, 7);
    EXPECT_TRUE(h.form.Timer1.enabled());
    EXPECT_TRUE(h.form.serverTimer.enabled());
}

TEST(HostSide, TheGamePortTakesOnlyTheChatPeersGameOnceItsReadyIsSentOrReceived) {
    // Where the hosting machine stands when the chat peer (10.0.0.2) asks for the game
    // connection, and whether it is taken: only once this machine has sent or received
    // the Ready of a game; outside one the port is closed, and a call that still comes
    // is turned away with nothing shown and no field running.
    struct Case {
        const char* where;
        std::function<void(Host&)> reach;
        bool taken;
    };
    const auto serverTicks = [](Host& h, int n) {
        for (int k = 0; k < n; ++k) h.form.serverTimer.fire();
    };
    const std::vector<Case> cases = {
        {"chatting, nobody challenged", [](Host& h) { h.meet(); }, false},
        {"this player challenged", [](Host& h) { h.meet(); h.frmChatS().ChallengeClick(); }, false},
        {"challenged, Ready offered", [](Host& h) { h.meet(); h.chat().arrive("r"); }, false},
        {"the other player's b received", [](Host& h) { h.meet(); h.begin(); }, true},
        {"Ready answered here", [](Host& h) { h.meet(); h.chat().arrive("r"); h.frmChatS().ChallengeClick(); }, true},
        {"after a game", [](Host& h) { h.playAGame(); h.playA().farEndCloses(); }, false},
        {"after a game whose connection dropped in it",
         [&](Host& h) {
             h.meet();
             h.begin();
             h.request(1);
             h.playA().farEndCloses();
             serverTicks(h, 3);  // told: the game goes on alone
             h.side.EndHostGame();
         },
         false},
        {"the chat peer has left", [](Host& h) { h.meet(); h.chat().farEndCloses(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Host h;
        c.reach(h);
        h.boxes.shown.clear();
        EXPECT_EQ(h.listener().isListening, c.taken);
        h.request(9);
        EXPECT_EQ(h.playA().acceptedRequest == 9, c.taken);
        EXPECT_EQ(h.form.Timer1.enabled(), c.taken);
        EXPECT_EQ(h.form.shown(), c.taken);
        EXPECT_TRUE(h.boxes.shown.empty()) << h.boxes.shown.front().text;
    }
}

TEST(HostSide, AFreshConnectionOfTheChatPeerTakesTheOldOnesPlaceOnlyAtTheStart) {
    Host h;
    h.meet();
    h.begin();
    h.request(1, "10.0.0.9");  // a stranger
    EXPECT_EQ(h.playA().acceptedRequest, 0);
    EXPECT_FALSE(h.form.Timer1.enabled());
    h.request(2);
    EXPECT_EQ(h.playA().acceptedRequest, 2);
    // Both players answered Ready: the client dials again, and its new connection comes
    // before the old one's close.
    h.request(3);
    EXPECT_EQ(h.playA().acceptedRequest, 3);
    EXPECT_TRUE(h.playA().isConnected);
    EXPECT_TRUE(h.form.Timer1.enabled());
    // Once the start is past, the game's connection is the game's.
    for (int k = 0; k < 3; ++k) h.form.serverTimer.fire();
    h.request(4);
    EXPECT_EQ(h.playA().acceptedRequest, 3);
    // The chat peer leaves, and its game connection closes: the game port still takes
    // only that machine.
    h.chat().farEndCloses();
    h.playA().farEndCloses();
    h.request(5, "10.0.0.9");
    EXPECT_EQ(h.playA().acceptedRequest, 3);
    h.request(6);
    EXPECT_EQ(h.playA().acceptedRequest, 6);
    Host alone;  // no chat peer: any machine may connect
    alone.hosting().PlayWithoutTheBarracks();
    alone.request(7, "192.168.1.1");
    EXPECT_EQ(alone.playA().acceptedRequest, 7);
}

TEST(HostSide, AConnectionLeftFromTheLastGameIsClosedAtTheNextStart) {
    Host h;
    h.playAGame();  // the client has not closed its end yet
    h.begin();
    EXPECT_FALSE(h.playA().isConnected);
    EXPECT_TRUE(h.listener().isListening);
    EXPECT_FALSE(h.form.Timer1.enabled());
    EXPECT_FALSE(h.form.serverTimer.enabled());
    EXPECT_TRUE(h.form.shown());
    h.request(3);  // the client of the new game
    EXPECT_EQ(h.playA().acceptedRequest, 3);
    EXPECT_TRUE(h.form.Timer1.enabled());
    EXPECT_TRUE(h.form.serverTimer.enabled());
}

TEST(HostSide, SaucerPositionsEveryServerTickAndNewWaveOnlyInAGame) {
    Host h;
    // After a game its connection stays open until the client closes it: a late tick or
    // a new wave sends nothing on it.
    h.playAGame();
    ASSERT_TRUE(h.playA().isConnected);
    h.playA().sent.clear();
    h.form.serverTimer.fire();
    h.form.NewWave();
    EXPECT_TRUE(h.playA().sent.empty());
    h.begin();
    h.request(2);
    h.form.serverTimer.fire();
    ASSERT_EQ(h.playA().sent.size(), 1u);
    EXPECT_EQ(h.playA().sent[0].substr(0, 3), "z 0");
    h.form.play.level = 3;
    h.form.NewWave();
    ASSERT_EQ(h.playA().sent.size(), 2u);
    EXPECT_EQ(h.playA().sent[1].substr(0, 4), "z 3 ");
}

TEST(HostSide, TheLoseBoxsYesEndsTheGameBeforeTheNewWaveIsSent) {
    Host h;
    h.meet();
    h.begin();
    h.request(1);
    h.form.lblSaucerz[2].setTop(3000);
    h.form.GameTick();
    ASSERT_EQ(h.boxes.shown.size(), 1u);
    EXPECT_EQ(h.boxes.shown[0].text, ui::BoxText(ui::Box::Lost));
    EXPECT_EQ(h.playA().sent, std::vector<std::string>{"e"});
    EXPECT_EQ(h.form.play.MaxPlayers, 0);
    EXPECT_EQ(h.form.lblLevel.caption, " 1");
}

TEST(HostSide, EndHostGameSendsEStopsAndHides) {
    Host h;
    h.meet();
    h.begin();
    h.request(1);
    h.side.EndHostGame();
    EXPECT_EQ(h.playA().sent, std::vector<std::string>{"e"});
    EXPECT_EQ(h.form.play.MaxPlayers, 0);
    EXPECT_FALSE(h.form.Timer1.enabled());
    EXPECT_FALSE(h.form.serverTimer.enabled());
    EXPECT_FALSE(h.form.shown());
    EXPECT_EQ(h.hosting().state(), State::Chatting);
    EXPECT_TRUE(h.frmChatS().cmdChallenge.visible);
    EXPECT_TRUE(h.playA().isConnected);
}

TEST(ClientSide, BeginConnectsShowsAndTicks) {
    Client c;
    c.begin();
    EXPECT_EQ(c.playB().connectedTo, "10.0.0.1");
    EXPECT_EQ(c.playB().port, 1009);
    EXPECT_EQ(c.playB().closes, 1);
    EXPECT_EQ(c.form.play.MaxPlayers, 1);
    EXPECT_TRUE(c.form.shown());
    EXPECT_TRUE(c.form.Timer1.enabled());
}

TEST(ClientSide, SaucerPositionsSetTheLevelBox) {
    Client c;
    c.playB().arrive("z 3 120 240u 2640 240u 1080 1320u 2040 1080u 840 240u 3120 1080u 1680 360u 480 840u");
    EXPECT_EQ(c.form.lblLevel.caption, " 4");
    EXPECT_EQ(c.form.lblSaucerz[7].caption, "u");
    c.playB().arrive("q 3 1200");
    EXPECT_TRUE(c.form.lblPowerup[3].visible);
    c.playB().arrive("w-15");
    EXPECT_EQ(c.form.lblShip[1].left(), 2160);
    c.playB().arrive("w 300");
    EXPECT_EQ(c.form.lblShip[1].left(), 300);
}

TEST(ClientSide, EndMessageLeavesTheGame) {
    Client c;
    c.begin();
    c.playB().completeConnect();
    c.playB().arrive("E");
    EXPECT_TRUE(c.form.shown());
    c.playB().arrive("e");
    ASSERT_EQ(c.boxes.shown.size(), 1u);
    EXPECT_EQ(c.boxes.shown[0].text, ui::BoxText(ui::Box::ClientGotEnd));
    EXPECT_EQ(c.boxes.shown[0].title, ui::BoxTitle(ui::Box::ClientGotEnd));
    EXPECT_EQ(c.boxes.shown[0].icon, ui::BoxIcon::None);
    EXPECT_FALSE(c.form.shown());
    EXPECT_FALSE(c.playB().isConnected);
    EXPECT_EQ(c.joining().state(), State::Chatting);
    EXPECT_TRUE(c.frmChatC().cmdChallenge.visible);
    EXPECT_TRUE(c.form.Timer1.enabled());
    // The game for two is over on this machine too: its field is back to one player.
    EXPECT_EQ(c.form.play.MaxPlayers, 0);
}

TEST(GameSides, ATroubleOfTheGameConnectionIsOneBoxAndChangesNothing) {
    // The sides with their sessions, as the program wires them: the session words it.
    using testing_support::Machine;
    struct Case {
        const char* what;
        Role role;
        std::function<void(FakeSocket&)> trouble;
        std::string text, title;
    };
    const Case cases[] = {
        {"host: an error", Role::Host, [](FakeSocket& s) { s.onError("Connection reset"); }, "Connection reset",
         "crash!!"},
        {"client: an error", Role::Client, [](FakeSocket& s) { s.onError("Connection refused"); },
         "Connection refused", "fark!"},
        {"client: turned away", Role::Client, [](FakeSocket& s) { s.onTurnedAway(); },
         ui::BoxText(ui::Box::GameTurnedAway), "fark!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        const bool host = c.role == Role::Host;
        FieldWindow& form = host ? m.Form1() : m.Form2();
        if (!host) m.joining().PlayWithoutTheBarracks("10.0.0.1");
        const int16_t maxPlayers = form.play.MaxPlayers;
        const bool shown = form.shown();
        net::Connection& channel = host ? m.Form1Game().WinsockPlayA() : m.Form2Game().WinsockPlayB();
        c.trouble(static_cast<FakeSocket&>(channel));
        ASSERT_EQ(m.boxes.shown.size(), 1u);
        EXPECT_EQ(m.boxes.shown[0].text, c.text);
        EXPECT_EQ(m.boxes.shown[0].title, c.title);
        EXPECT_EQ(m.boxes.shown[0].icon, ui::BoxIcon::Information);
        EXPECT_EQ(form.shown(), shown);
        EXPECT_TRUE(form.Timer1.enabled());
        EXPECT_EQ(form.play.MaxPlayers, maxPlayers);
    }
}

TEST(ClientSide, SendsItsKeysWhateverMaxPlayers) {
    Client c;
    c.playB().isConnected = true;
    c.form.KeyDown(field::kKeyRight);
    c.form.KeyDown(field::kKeyRight);
    c.form.KeyUp(field::kKeyRight);
    EXPECT_EQ(c.playB().sent, (std::vector<std::string>{" MoveRightShipB", " MoveRightShipB", "w 2880"}));
}
