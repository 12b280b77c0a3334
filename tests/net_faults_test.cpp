// Broken and hostile peers over real loopback TCP: dropped channels, taken ports, unknown
// hosts, silence, floods and dribbles. Each case ends with the programs still running.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <fstream>

#include "machine.h"
#include "qt_harness.h"
#include "raw_peer.h"

using namespace testing_support;

namespace {

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long kb = 0;
    while (status >> key)
        if (key == "VmRSS:" && status >> kb) break;
    return kb;
}

bool StillTicks(field::FieldWindow& form) {
    TickCounter counter(form);
    return WaitUntil([&] { return counter.ticks >= 10; });
}

// A game without The Barracks whose other end is a raw peer: the host's player chooses
// "net" and the peer dials its game port; true once the host's game runs.
bool HostForRawPeer(TestMachine& host, RawPeer& peer) {
    host->Form1().NetCommand();
    host->hosting().PlayWithoutTheBarracks();
    return peer.connectTo(host.gamePort) && WaitUntil([&] { return host->Form1().Timer1.enabled(); });
}

// One machine of either role in a game with a raw peer at the other end of the game
// channel: the host takes the peer's call, the client dials the peer's port.
struct RawGame {
    explicit RawGame(field::Role role_, ui::Random* random = nullptr)
        : role(role_),
          machine(FreePort(), role == field::Role::Client ? peer.listenOnFreePort() : FreePort(), false, random) {}
    bool start() {
        if (role == field::Role::Host) return HostForRawPeer(machine, peer);
        machine->joining().PlayWithoutTheBarracks("127.0.0.1");
        return true;
    }
    field::FieldWindow& form() { return role == field::Role::Host ? machine->Form1() : machine->Form2(); }
    net::Connection& channel() {
        return role == field::Role::Host ? machine->Form1Game().WinsockPlayA() : machine->Form2Game().WinsockPlayB();
    }
    const field::Role role;
    RawPeer peer;
    TestMachine machine;
};

const char* NameOf(field::Role role) { return role == field::Role::Host ? "to the host" : "to the client"; }

struct Game : ::testing::Test, TwoPrograms {
    field::FieldWindow& host() { return hosting->Form1(); }
    field::FieldWindow& client() { return joining->Form2(); }
    // The host waits for a game connection, which a raw peer makes.
    void hostFor(RawPeer& peer) { ASSERT_TRUE(HostForRawPeer(hosting, peer)); }
    void start() { ASSERT_TRUE(StartGameForTwo(hosting, joining)); }
};

}  // namespace

TEST_F(Game, ClientDropsTheChannelMidGame) {
    start();
    joining->Form2Game().WinsockPlayB().close();
    ASSERT_TRUE(WaitUntil([&] { return !hosting->Form1Game().WinsockPlayA().connected(); }));
    host().KeyDown(field::kKeyLeft);  // a send after the drop goes nowhere
    hosting->Form1Game().SendSaucerPos();
    // Told once the client has had its time to come back, at a later server tick.
    ASSERT_TRUE(WaitUntil([&] { return !hosting.boxes.shown.empty(); }, kHangMs));
    EXPECT_EQ(hosting.boxes.shown[0].text, ui::BoxText(ui::Box::ClientLeftGame));
    EXPECT_EQ(hosting.boxes.shown[0].title, "crash!!");
    EXPECT_EQ(hosting.boxes.shown.size(), 1u);
    // The host's game goes on.
    EXPECT_TRUE(StillTicks(host()));
    EXPECT_EQ(host().play.MaxPlayers, 1);
    EXPECT_TRUE(host().shown());
}

TEST_F(Game, HostDropsTheChannelMidGame) {
    start();
    hosting->Form1Game().SendSaucerPos();
    ASSERT_TRUE(WaitUntil([&] { return client().lblLevel.caption == " 1"; }));
    hosting->Form1Game().WinsockPlayA().close();
    ASSERT_TRUE(WaitUntil([&] { return !joining.boxes.shown.empty(); }));
    EXPECT_EQ(joining.boxes.shown[0].text, ui::BoxText(ui::Box::HostLeftGame));
    EXPECT_EQ(joining.boxes.shown[0].title, "fark!");
    // The client's game ends as at the end message: back in The Barracks.
    EXPECT_FALSE(client().shown());
    EXPECT_FALSE(joining->Form2Game().WinsockPlayB().connected());
    EXPECT_TRUE(joining->frmChatC().cmdChallenge.visible);
    // A new game starts afresh over the same ports, once the host's game has ended.
    hosting->Form1Game().EndHostGame();
    hosting.boxes.shown.clear();
    ASSERT_TRUE(ChallengeAndAnswerReady(hosting, joining));
    EXPECT_EQ(joining.boxes.shown.size(), 1u);
}

TEST(Faults, AHostThatVanishesMidGameIsOneBox) {
    // Both of the host's connections go at once, as when its program ends or its machine
    // drops off the network: whichever close reaches the joining side first, the player
    // is told once, and lands at the dialog.
    const uint16_t chatPort = FreePort(), gamePort = OtherFreePort(chatPort);
    auto hosting = std::make_unique<TestMachine>(chatPort, gamePort);
    TestMachine joining(chatPort, gamePort);
    ASSERT_TRUE(MeetInTheBarracks(*hosting, joining));
    ASSERT_TRUE(ChallengeAndAnswerReady(*hosting, joining));
    ASSERT_TRUE(WaitUntil([&] { return joining->Form2().lblLevel.caption == " 1"; }, kHangMs));
    ASSERT_EQ(joining->joining().state(), lobby::NetworkSession::State::Playing);
    hosting.reset();
    // Both closes have been handled once neither connection is open.
    ASSERT_TRUE(WaitUntil([&] {
        return joining->frmNetgame().shown() && !joining->joining().wskPlayer().connected() &&
               !joining->Form2Game().WinsockPlayB().connected();
    }));
    ASSERT_EQ(joining.boxes.shown.size(), 1u) << joining.boxes.shown.back().text;
    EXPECT_EQ(joining.boxes.shown[0].text, ui::BoxText(ui::Box::HostLeftGame));
    EXPECT_FALSE(joining->Form2().shown());
    EXPECT_FALSE(joining->frmChatC().shown());
    EXPECT_TRUE(joining->Form1().shown());
}

TEST_F(Game, APeerThatSaysNothingAfterConnecting) {
    RawPeer silent;
    hostFor(silent);
    host().KeyDown(field::kKeyLeft);
    EXPECT_TRUE(StillTicks(host()));
    EXPECT_TRUE(hosting.boxes.shown.empty());
}

TEST(Faults, TakenGamePortShowsTheHostErrorBox) {
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
    TestMachine m(FreePort(), squatter.serverPort());
    m->Form1().NetCommand();
    m->hosting().PlayWithoutTheBarracks();
    ASSERT_TRUE(WaitUntil([&] { return !m.boxes.shown.empty(); }));
    EXPECT_EQ(m.boxes.shown[0].title, "crash!!");
    EXPECT_EQ(m.boxes.shown[0].icon, ui::BoxIcon::Information);
    EXPECT_FALSE(m.boxes.shown[0].text.empty());
    EXPECT_TRUE(m->Form1().shown());
}

TEST(Faults, TakenChatPortSaysSo) {
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
    TestMachine m(squatter.serverPort(), FreePort());
    m->Form1().NetCommand();
    m->frmNetgame().HostClick();
    ASSERT_TRUE(WaitUntil([&] { return !m.boxes.shown.empty(); }));
    EXPECT_NE(m.boxes.shown[0].text.find("The Barracks cannot take players"), std::string::npos);
    EXPECT_TRUE(m->frmChatS().shown());
    // Once the port is free, Host! again listens.
    squatter.close();
    m->frmNetgame().HostClick();
    ASSERT_TRUE(WaitUntil([&] { return m->hosting().wskListenPlayer()->listening(); }));
}

TEST(Faults, AGameConnectionToAnAddressThatNamesNoHost) {
    TestMachine m(FreePort(), FreePort());
    m->Form1().NetCommand();
    m->joining().PlayWithoutTheBarracks("no-such-host.invalid");
    // A resolver that cannot be reached takes its time to say so.
    ASSERT_TRUE(WaitUntil([&] { return !m.boxes.shown.empty(); }, 40000));
    EXPECT_EQ(m.boxes.shown.size(), 1u);
    EXPECT_EQ(m.boxes.shown[0].title, "fark!");
    EXPECT_FALSE(m.boxes.shown[0].text.empty());
    EXPECT_TRUE(StillTicks(m->Form2()));
}

TEST(Faults, AChatConnectionThatFailsIsToldAndLeadsBackToTheDialog) {
    // A host that takes the connection and closes it at once, as a full lobby does.
    QTcpServer closer;
    ASSERT_TRUE(closer.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&closer, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = closer.nextPendingConnection()) {
            s->close();
            s->deleteLater();
        }
    });
    struct Case {
        const char* what;
        std::string address;
        uint16_t port;
        ui::Box box;
    };
    const uint16_t nobody = FreePort();
    const Case cases[] = {
        {"nobody listens", "127.0.0.1", nobody, ui::Box::NobodyHosts},
        {"no such name", "no-such-host.invalid", nobody, ui::Box::NoSuchMachine},
        {"taken and closed at once", "127.0.0.1", closer.serverPort(), ui::Box::BarracksFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint16_t gamePort = FreePort();
        TestMachine m(c.port, gamePort);
        m->Form1().NetCommand();
        m->frmNetgame().txtAddress.setText(c.address);
        m->frmNetgame().ConnectClick();
        EXPECT_TRUE(m->frmChatC().shown());
        ASSERT_TRUE(WaitUntil([&] { return !m.boxes.shown.empty(); }, 40000));
        EXPECT_EQ(m.boxes.shown[0].text, ui::BoxText(c.box, {c.address, "", "", c.port, gamePort, 10}));
        EXPECT_EQ(m.boxes.shown[0].icon, ui::BoxIcon::Information);
        EXPECT_FALSE(m->frmChatC().shown());
        EXPECT_TRUE(m->frmNetgame().shown());
        EXPECT_EQ(m->frmNetgame().txtAddress.text(), c.address);
        EXPECT_TRUE(m->Form1().shown());
        RunFor(200);
        EXPECT_EQ(m.boxes.shown.size(), 1u);
    }
}

TEST(Faults, TheOtherPlayerLeavingTheBarracksIsToldOnBothSides) {
    for (const bool hostLeaves : {false, true}) {
        SCOPED_TRACE(hostLeaves ? "the hosting player leaves" : "the joining player leaves");
        TwoPrograms t;
        ASSERT_TRUE(MeetInTheBarracks(t.hosting, t.joining));
        lobby::ChatLobby& server = t.hosting->frmChatS();
        lobby::ChatLobby& client = t.joining->frmChatC();
        lobby::ChatLobby& stays = hostLeaves ? client : server;
        lobby::ChatLobby& leaves = hostLeaves ? server : client;
        TestMachine& told = hostLeaves ? t.joining : t.hosting;
        // A word before leaving (a lobby that closes at once, unheard, turns a caller away).
        leaves.txtName.setText("ace");
        leaves.txtInput.setText("bye");
        leaves.SendClick();
        // (The joining side's transcript begins with its own lines of the connection.)
        ASSERT_TRUE(WaitUntil([&] { return stays.txtChats.text().ends_with("ace: bye\r\n"); }));
        (hostLeaves ? t.hosting->hosting() : t.joining->joining()).wskPlayer().close();
        ASSERT_TRUE(WaitUntil([&] { return !told.boxes.shown.empty(); }));
        EXPECT_EQ(told.boxes.shown[0].text,
                  ui::BoxText(hostLeaves ? ui::Box::HostClosedBarracks : ui::Box::PeerLeftBarracks));
        EXPECT_EQ(stays.lblChallengeState.caption, lobby::ChatLobby::kNobodyHere);
        EXPECT_FALSE(stays.cmdChallenge.visible);
        if (hostLeaves) {
            EXPECT_FALSE(client.shown());
            EXPECT_TRUE(t.joining->frmNetgame().shown());
            EXPECT_EQ(t.joining->frmNetgame().txtAddress.text(), "127.0.0.1");
        } else {
            EXPECT_TRUE(server.shown());
            // The next player is let in, and may be challenged.
            RawPeer next;
            ASSERT_TRUE(next.connectTo(t.chatPort));
            ASSERT_TRUE(WaitUntil([&] { return t.hosting->hosting().wskPlayer().connected(); }));
            EXPECT_EQ(server.lblChallengeState.caption, "noone is ready");
            EXPECT_TRUE(server.cmdChallenge.visible);
        }
        EXPECT_EQ(told.boxes.shown.size(), 1u);
    }
}

TEST(Faults, ChatPeerClosesAndAnotherMayJoin) {
    TwoPrograms t;
    t.hosting->Form1().NetCommand();
    t.hosting->frmNetgame().HostClick();
    t.joining->frmNetgame().txtAddress.setText("127.0.0.1");
    t.joining->frmNetgame().ConnectClick();
    lobby::ChatLobby& server = t.hosting->frmChatS();
    ASSERT_TRUE(WaitUntil([&] { return t.hosting->hosting().wskPlayer().connected(); }));
    t.joining->joining().wskPlayer().close();
    ASSERT_TRUE(WaitUntil([&] { return !t.hosting->hosting().wskPlayer().connected(); }));
    server.txtName.setText("bo");
    server.SendClick();  // dropped: nobody to send to
    EXPECT_EQ(ChatLines(server.txtChats.text()), "bo: \r\n");
    EXPECT_NE(server.txtChats.text().find("** The player from 127.0.0.1 has left.\r\n"), std::string::npos);
    RawPeer next;
    ASSERT_TRUE(next.connectTo(t.chatPort));
    ASSERT_TRUE(WaitUntil([&] { return t.hosting->hosting().wskPlayer().connected(); }));
}

// A chat peer that leaves The Barracks during a game keeps its place on the game port: its
// machine may still link (its game goes on while the chat is gone), a stranger may not.
TEST(Faults, AfterTheChatPeerLeftTheGamePortStillTakesOnlyThatMachine) {
    TestMachine m(FreePort(), FreePort());
    m->Form1().NetCommand();
    m->frmNetgame().HostClick();
    RawPeer game;
    {
        RawPeer chatPeer;
        ASSERT_TRUE(chatPeer.connectTo(m.chatPort, "127.0.0.1"));
        ASSERT_TRUE(WaitUntil([&] { return m->hosting().wskPlayer().connected(); }));
        chatPeer.trickle({"b"}, std::chrono::milliseconds(0));  // it answered Ready
        ASSERT_TRUE(WaitUntil([&] { return m->Form1Game().WinsockListen().listening(); }));
        ASSERT_TRUE(game.connectTo(m.gamePort, "127.0.0.1"));
        ASSERT_TRUE(WaitUntil([&] { return m->Form1Game().WinsockPlayA().connected(); }));
    }  // the chat peer leaves; its game goes on
    ASSERT_TRUE(WaitUntil([&] { return !m->hosting().wskPlayer().connected(); }));
    game.closeConnection();  // and its game connection closes too
    ASSERT_TRUE(WaitUntil([&] { return !m->Form1Game().WinsockPlayA().connected(); }));
    RawPeer stranger;
    ASSERT_TRUE(stranger.connectTo(m.gamePort, "127.0.0.2"));
    EXPECT_TRUE(WaitUntil([&] { return stranger.closedByFarEnd(); }));
    EXPECT_FALSE(m->Form1Game().WinsockPlayA().connected());
    RawPeer chatPeerAgain;
    ASSERT_TRUE(chatPeerAgain.connectTo(m.gamePort, "127.0.0.1"));
    EXPECT_TRUE(WaitUntil([&] { return m->Form1Game().WinsockPlayA().connected(); }));
}

// A chat peer that leaves before its game connection came leaves no game behind: the one
// that was to start had not begun, and its port takes nobody.
TEST(Faults, AGameWhoseChatPeerLeftBeforeItLinkedEndsAndItsPortTakesNobody) {
    TestMachine m(FreePort(), FreePort());
    m->Form1().NetCommand();
    m->frmNetgame().HostClick();
    {
        RawPeer chatPeer;
        ASSERT_TRUE(chatPeer.connectTo(m.chatPort, "127.0.0.1"));
        ASSERT_TRUE(WaitUntil([&] { return m->hosting().wskPlayer().connected(); }));
        chatPeer.trickle({"b"}, std::chrono::milliseconds(0));
        ASSERT_TRUE(WaitUntil([&] { return m->Form1Game().WinsockListen().listening(); }));
    }
    ASSERT_TRUE(WaitUntil([&] { return !m->hosting().gameOn(); }));
    EXPECT_FALSE(m->Form1Game().WinsockListen().listening());
    EXPECT_FALSE(m->Form1().shown());
    EXPECT_FALSE(m->Form1().Timer1.enabled());
    EXPECT_TRUE(m->frmChatS().shown());
    EXPECT_TRUE(m->frmChatS().cmdChallenge.visible);
    EXPECT_EQ(m.boxes.shown.back().text, ui::BoxText(ui::Box::PeerLeftBarracks));
    EXPECT_EQ(m->frmChatS().txtChats.text().find("The game for two is over"), std::string::npos);
    RawPeer chatPeerAgain;
    EXPECT_FALSE(chatPeerAgain.connectTo(m.gamePort, "127.0.0.1"));
}

// ---- floods and dribbles ----

namespace {

constexpr size_t kFloodBytes = 50u << 20;

// What a flood did to the program. The ticks and the longest gap between two are
// printed as figures only: how fast a machine is belongs to the benchmarks
// (bench/flood_tick_bench.cpp); what a test holds on any machine is that the program
// took the whole flood, its memory did not follow it, and its game still ticks.
struct FloodFigures {
    bool peerDone;
    double ticksPerSecond;  // over the whole window
    double seconds;
    double peerSeconds;  // until the peer had sent everything
    long ticksWhilePeer;
    qint64 longestGapMs;
    long growthKb;
};

// Runs the event loop, as the program's own runs, until the peer is done (a bound only a
// hang reaches), counting the field's ticks.
FloodFigures Endure(RawPeer& peer, field::FieldWindow& form) {
    const long before = ResidentKb();
    TickCounter counter(form);
    QElapsedTimer clock;
    clock.start();
    const bool done = LoopUntil([&] { return peer.done(); }, 4 * kHangMs);
    const double peerSeconds = static_cast<double>(clock.elapsed()) / 1000.0;
    const long ticksWhilePeer = counter.ticks;
    // What is still under way arrives; the ticks are counted over two seconds at least.
    const qint64 left = std::max<qint64>(200, 2000 - clock.elapsed());
    LoopUntil([] { return false; }, static_cast<int>(left));
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    return {done, static_cast<double>(counter.ticks) / seconds, seconds, peerSeconds, ticksWhilePeer,
            counter.longestGapMs, ResidentKb() - before};
}

void Report(const char* what, const FloodFigures& f, const RawPeer& peer, size_t total) {
    std::printf("[ figures  ] %s: %zu bytes in %.2f s (%ld ticks meanwhile); %.1f ticks/s over %.1f s,"
                " longest gap %lld ms; resident memory %+ld kB\n",
                what, peer.sent(), f.peerSeconds, f.ticksWhilePeer, f.ticksPerSecond, f.seconds,
                static_cast<long long>(f.longestGapMs), f.growthKb);
    EXPECT_TRUE(f.peerDone) << what << ": the peer could not send everything";
    EXPECT_EQ(peer.sent(), total) << what << ": the program stopped taking what the peer sent";
#ifndef ZORBEX_SANITIZED  // the sanitizers hold on to freed memory by design
    EXPECT_LT(f.growthKb, 100 * 1024) << what;
#endif
}

}  // namespace

TEST(Floods, OnTheGameChannelToEitherSide) {
    struct Case {
        field::Role role;
        const char* pattern;  // what the other side would send, again and again
    };
    const Case cases[] = {
        {field::Role::Host, " MoveLeftShipB"},
        {field::Role::Client, "z 0 120 240a 2640 240a 1080 1320a 2040 1080a 840 240a 3120 1080a 1680 360a 480 840a"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string("game channel flood ") + NameOf(c.role);
        SCOPED_TRACE(what);
        RawGame game(c.role);
        ASSERT_TRUE(game.start());
        game.peer.flood(c.pattern, kFloodBytes);
        Report(what.c_str(), Endure(game.peer, game.form()), game.peer, kFloodBytes);
        EXPECT_TRUE(StillTicks(game.form()));
    }
}

TEST(Floods, AFloodWhileAnArrivalWaitsInABoxIsHeldBack) {
    // The client's end box waits for its answer a whole second while the peer floods:
    // the socket stops taking bytes instead of holding the flood in memory.
    RawPeer fakeHost;
    TestMachine client(FreePort(), fakeHost.listenOnFreePort());
    long inBox = 0;
    bool answered = false;
    const long before = ResidentKb();
    client.boxes.whileOpen = [&] {
        RunFor(1000);
        inBox = ResidentKb() - before;
        answered = true;
    };
    client->joining().PlayWithoutTheBarracks("127.0.0.1");
    fakeHost.flood(" MoveLeftShipB", kFloodBytes, "e");
    ASSERT_TRUE(WaitUntil([&] { return answered; }, kHangMs));
    std::printf("[ figures  ] resident memory after a second of flood while the box waited: %+ld kB\n", inBox);
#ifndef ZORBEX_SANITIZED
    EXPECT_LT(inBox, 20 * 1024);
#endif
    EXPECT_FALSE(client->Form2().shown());
    EXPECT_TRUE(StillTicks(client->Form2()));
}

namespace {

// Dribbles `text` from the peer a byte every 2 ms while the field runs, and gives back
// the pieces its socket took, each as it came, in order. Nothing is lost or added.
std::vector<std::string> Dribble(RawPeer& peer, net::Connection& socket, field::FieldWindow& form,
                                 const std::string& text, const char* what) {
    std::vector<std::string> pieces;
    const auto handler = socket.onDataArrival;
    socket.onDataArrival = [&pieces, handler](const std::string& piece) {
        pieces.push_back(piece);
        handler(piece);
    };
    peer.dribble(text, std::chrono::microseconds(2000));
    Report(what, Endure(peer, form), peer, text.size());
    socket.onDataArrival = handler;
    std::printf("[ figures  ] %zu bytes in %zu arrivals\n", text.size(), pieces.size());
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    EXPECT_EQ(joined, text) << what;
    return pieces;
}

}  // namespace

TEST(Dribbles, OneByteAtATimeOnTheGameChannel) {
    // A byte every 2 ms: mostly an arrival each, but a busy receiver may take a few at
    // once. Whatever the pieces were, the stream reads as the messages that were sent,
    // and the field ends as the same pieces given to a field of the same role over
    // in-memory sockets. Only what the ticks do not change is compared, and the real
    // fields draw the model's numbers, so no powerup drops while they tick.
    using Form = const field::FieldWindow&;
    struct Case {
        field::Role role;
        std::string text;
        // What this side alone shows: the real field, then the model's.
        std::function<void(Form real, Form model)> check;
    };
    const Case cases[] = {
        // However the bytes came, the stream reads as "z" with two saucers, "w 300" and
        // " ShootShipB".
        {field::Role::Client, "z 0 120 240a 2640 240a w 300 ShootShipB",
         [](Form real, Form model) {
             EXPECT_TRUE(real.shown());
             for (int k = 0; k < 8; ++k) EXPECT_EQ(real.lblSaucerz[k].caption, model.lblSaucerz[k].caption) << k;
             EXPECT_EQ(real.lblLevel.caption, " 1");
             EXPECT_TRUE(real.lblSaucerz[0].caption == "a" && real.lblSaucerz[1].caption == "a");
         }},
        // The move, then the ship place that stops it at 300, then the shot.
        {field::Role::Host, " MoveLeftShipB w 300 ShootShipB",
         [](Form real, Form) { EXPECT_EQ(real.play.ship[1].moveLeft, 0); }},
    };
    ScriptedRandom draws;
    draws.fallback = FieldUnderTest().random.fallback;
    for (const Case& c : cases) {
        const std::string what = std::string("game channel dribble ") + NameOf(c.role);
        SCOPED_TRACE(what);
        RawGame game(c.role, &draws);
        ASSERT_TRUE(game.start());
        const std::vector<std::string> pieces = Dribble(game.peer, game.channel(), game.form(), c.text, what.c_str());
        const auto compare = [&](auto& model) {
            for (const std::string& piece : pieces) model.arrive(piece);
            Form real = game.form();
            EXPECT_EQ(real.lblLevel.caption, model.form.lblLevel.caption);
            EXPECT_EQ(real.play.ship[1].moveLeft, model.form.play.ship[1].moveLeft);
            EXPECT_EQ(real.play.ship[1].shotsLeft, model.form.play.ship[1].shotsLeft);  // one less per launch
            EXPECT_EQ(real.lblShip[1].left(), 300);
            EXPECT_EQ(real.lblShip[1].left(), model.form.lblShip[1].left());
            c.check(real, model.form);
        };
        if (c.role == field::Role::Host) {
            SideUnderTest<net::HostSide> model(c.role);
            compare(model);
        } else {
            SideUnderTest<net::ClientSide> model(c.role);
            compare(model);
        }
    }
}

TEST(Joined, MessagesThatArriveTogetherAreAllApplied) {
    // Each write holds two messages, as the network hands them over after a resend.
    const std::string wave = "z 0 120 240a 2640 240a 1080 1320a 2040 1080a 840 240a 3120 1080a 1680 360a 480 840a";
    struct Case {
        field::Role role;
        std::vector<std::string> writes;
        int pauseMs;
        std::function<void(RawGame&)> check;
    };
    const Case cases[] = {
        {field::Role::Client, {wave + "q 2 1000", wave + "e"}, 50,
         [](RawGame& game) {
             field::FieldWindow& form2 = game.form();
             ASSERT_TRUE(WaitUntil([&] { return form2.lblPowerup[2].visible; }));
             EXPECT_EQ(form2.lblSaucerz[7].caption, "a");
             EXPECT_LT(form2.lblSaucerz[7].top(), 2400);
             ASSERT_TRUE(WaitUntil([&] { return game.machine.sawBox(ui::BoxText(ui::Box::ClientGotEnd)); }));
             EXPECT_FALSE(form2.shown());
         }},
        {field::Role::Host, {" MoveLeftShipBw 1234", " ShootShipB MoveRightShipB"}, 300,
         [](RawGame& game) {
             field::FieldWindow& form1 = game.form();
             // The move and the ship place that stops it: the ship stands at 1234.
             ASSERT_TRUE(WaitUntil([&] { return form1.lblShip[1].left() == 1234 && form1.play.ship[1].moveLeft == 0; }));
             ASSERT_TRUE(WaitUntil([&] { return form1.play.ship[1].moveRight == field::kTrue; }));
             EXPECT_TRUE(form1.lblLasers[1].visible);  // launched in the same arrival
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NameOf(c.role));
        RawGame game(c.role);
        ASSERT_TRUE(game.start());
        game.peer.trickle(c.writes, std::chrono::milliseconds(c.pauseMs));
        c.check(game);
    }
}

TEST(Floods, ChatFloodAndDribbleKeepTheLobbyBounded) {
    struct Case {
        const char* what;
        std::string pattern;
        bool dribble;
    };
    const Case cases[] = {
        {"chat flood of lines", "t flood: a line of chat\r\n", false},
        {"chat flood of one endless line", "t xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", false},
        // Byte by byte no piece is a chat line (and no "r" or "b" is sent alone here).
        {"chat dribble", "t hi: a line\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With its view, so that the transcript is drawn as it grows.
        TestMachine m(FreePort(), FreePort(), true);
        m->Form1().NetCommand();
        m->frmNetgame().HostClick();
        m->Form1().Timer1.start();  // its ticks show that the program keeps going
        RawPeer peer;
        ASSERT_TRUE(peer.connectTo(m.chatPort));
        ASSERT_TRUE(WaitUntil([&] { return m->hosting().wskPlayer().connected(); }));
        if (c.dribble)
            peer.dribble(c.pattern, std::chrono::microseconds(2000));
        else
            peer.flood(c.pattern, kFloodBytes);
        Report(c.what, Endure(peer, m->Form1()), peer, c.dribble ? c.pattern.size() : kFloodBytes);
        EXPECT_LE(m->frmChatS().txtChats.text().size(), lobby::ChatLobby::kTranscriptLimit) << c.what;
        EXPECT_EQ(m->frmChatS().cmdChallenge.caption, "Challenge") << c.what;
        EXPECT_TRUE(m.boxes.shown.empty()) << c.what;
    }
}

TEST(Floods, AChatTextWithNoLineEndCostsLittleToShow) {
    // One long text with no line end, then more of it every 50 ms: the shown transcript
    // breaks it into short lines, so that drawing each piece costs little and the game
    // goes on ticking.
    TestMachine m(FreePort(), FreePort(), true);
    m->Form1().NetCommand();
    m->frmNetgame().HostClick();
    m->Form1().Timer1.start();
    RawPeer peer;
    ASSERT_TRUE(peer.connectTo(m.chatPort));
    lobby::ChatLobby& server = m->frmChatS();
    ASSERT_TRUE(WaitUntil([&] { return m->hosting().wskPlayer().connected(); }));
    std::vector<std::string> pieces = {"t " + std::string(60000, 'x')};
    for (int k = 0; k < 60; ++k) pieces.push_back("t " + std::string(97, 'a' + k % 26) + "|");
    peer.trickle(pieces, std::chrono::milliseconds(50));
    size_t total = 0;
    for (const std::string& piece : pieces) total += piece.size();
    Report("chat text with no line end, then a trickle", Endure(peer, m->Form1()), peer, total);

    const std::string& kept = server.txtChats.text();
    EXPECT_LE(kept.size(), lobby::ChatLobby::kTranscriptLimit);
    EXPECT_EQ(kept.substr(kept.size() - 98), pieces.back().substr(2));
    auto* transcript = m.view()->widgetOf(server)->findChild<QPlainTextEdit*>();
    ASSERT_NE(transcript, nullptr);
    size_t longest = 0;
    for (QTextBlock b = transcript->document()->begin(); b.isValid(); b = b.next())
        longest = std::max(longest, static_cast<size_t>(b.length() - 1));
    EXPECT_LE(longest, app::QtView::kShownLineLimit);
    // The shown text is the kept text, broken into lines.
    EXPECT_EQ(transcript->toPlainText().remove(QLatin1Char('\n')).toStdString(), kept);
    EXPECT_TRUE(StillTicks(m->Form1()));
}
