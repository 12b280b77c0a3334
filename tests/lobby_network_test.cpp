// From "net" to a game and back to the lobby, over real loopback TCP.
#include <gtest/gtest.h>

#include <algorithm>

#include <QElapsedTimer>

#include "delay_proxy.h"
#include "silent_listener.h"
#include "qt_harness.h"

using namespace testing_support;

namespace {

// Two machines in The Barracks. On a slow link the joining machine reaches the hosting
// one's two ports through relays with latency and jitter.
struct Lobby : ::testing::Test {
    explicit Lobby(bool slowLink = false)
        : chatLink(slowLink ? std::make_unique<DelayProxy>(chatPort, DelayProxy::Link{}) : nullptr),
          gameLink(slowLink ? std::make_unique<DelayProxy>(gamePort, DelayProxy::Link{}) : nullptr),
          joining(chatLink ? chatLink->port() : chatPort, gameLink ? gameLink->port() : gamePort) {}
    uint16_t chatPort = FreePort();
    uint16_t gamePort = OtherFreePort(chatPort);
    TestMachine hosting{chatPort, gamePort};
    std::unique_ptr<DelayProxy> chatLink, gameLink;
    TestMachine joining;

    lobby::ChatLobby& server() { return hosting->frmChatS(); }
    lobby::ChatLobby& client() { return joining->frmChatC(); }

    void SetUp() override { ASSERT_TRUE(MeetInTheBarracks(hosting, joining)); }
    void say(lobby::ChatLobby& lobby, const std::string& handle, const std::string& line) {
        lobby.txtName.setText(handle);
        lobby.txtInput.setText(line);
        lobby.SendClick();
    }
    // Both sides have started (each has seen its "b" or its Ready) and the game runs.
    bool gameOn() {
        return !server().cmdChallenge.visible && !client().cmdChallenge.visible &&
               hosting->Form1().Timer1.enabled() && hosting->Form1Game().WinsockPlayA().connected() &&
               joining->Form2Game().WinsockPlayB().connected() &&
               joining->Form2().lblLevel.caption == " 1";
    }
    // Both ships' messages cross the game channel: each side is connected to the other.
    // A slow link may hand a key's message over joined to the host's saucer positions;
    // one press is enough all the same.
    bool channelCarriesKeys() {
        joining->Form2().KeyDown(field::kKeyLeft);
        hosting->Form1().KeyDown(field::kKeyRight);
        const bool carried = WaitUntil([&] {
            return hosting->Form1().play.ship[1].moveLeft == field::kTrue &&
                   joining->Form2().play.ship[1].moveRight == field::kTrue;
        });
        joining->Form2().KeyUp(field::kKeyLeft);
        hosting->Form1().KeyUp(field::kKeyRight);
        // The ship-place messages stop both ships.
        const bool settled = WaitUntil([&] {
            return hosting->Form1().play.ship[1].moveLeft == 0 && joining->Form2().play.ship[1].moveRight == 0;
        });
        return carried && settled;
    }
    // What each side shows, for a failure's message.
    std::string state() {
        std::string s = "host: challenge " + std::string(server().cmdChallenge.visible ? "shown" : "hidden") +
                        ", Timer1 " + (hosting->Form1().Timer1.enabled() ? "on" : "off") + ", WinsockPlayA " +
                        (hosting->Form1Game().WinsockPlayA().connected() ? "connected" : "not connected") +
                        "; client: challenge " + (client().cmdChallenge.visible ? "shown" : "hidden") +
                        ", WinsockPlayB " + (joining->Form2Game().WinsockPlayB().connected() ? "connected" : "not connected") +
                        ", level " + joining->Form2().lblLevel.caption + "; boxes:";
        for (const ShownBox& b : hosting.boxes.shown) s += " host \"" + b.text + "\"";
        for (const ShownBox& b : joining.boxes.shown) s += " client \"" + b.text + "\"";
        return s;
    }
    void expectGameOnBothSides() {
        ASSERT_TRUE(WaitUntil([&] { return gameOn(); }, kHangMs)) << state();
        EXPECT_TRUE(channelCarriesKeys());
        EXPECT_FALSE(server().cmdChallenge.visible);
        EXPECT_FALSE(client().cmdChallenge.visible);
        EXPECT_TRUE(hosting->Form1().shown());
        EXPECT_TRUE(joining->Form2().shown());
        for (const ShownBox& b : joining.boxes.shown) EXPECT_NE(b.title, "fark!") << b.text;
        for (const ShownBox& b : hosting.boxes.shown) EXPECT_NE(b.title, "crash!!") << b.text;
    }
    // Whether the hosting lobby's "b" is held back, as a slow chat link can hold it, while
    // the client's game connection is tried: the host turns it away until the "b" comes,
    // and the client's retry then gets in.
    void challengeAndPlay(bool joiningChallenges, bool heldB = false) {
        lobby::ChatLobby& challenger = joiningChallenges ? client() : server();
        lobby::ChatLobby& answerer = joiningChallenges ? server() : client();
        challenger.ChallengeClick();
        ASSERT_TRUE(WaitUntil([&] { return answerer.cmdChallenge.caption == "Ready"; }));
        EXPECT_EQ(answerer.lblChallengeState.caption, "Are you ready?");
        net::Connection& chat = hosting->hosting().wskPlayer();
        const auto deliver = chat.onDataArrival;
        std::vector<std::string> held;
        if (heldB) chat.onDataArrival = [&](const std::string& text) { held.push_back(text); };
        answerer.ChallengeClick();
        if (heldB) {
            // The client's game connection has been tried and turned away at least once.
            const bool tried = WaitUntil([&] {
                const net::Connection& dial = joining->Form2Game().WinsockPlayB();
                return !held.empty() && dial.connecting() && dial.trouble() == net::SocketTrouble::Refused;
            });
            chat.onDataArrival = deliver;
            ASSERT_TRUE(tried);
            EXPECT_FALSE(hosting->Form1Game().WinsockPlayA().connected());
            EXPECT_FALSE(hosting->Form1().Timer1.enabled());
            EXPECT_TRUE(hosting.boxes.shown.empty());
            for (const std::string& text : held) deliver(text);
        }
        expectGameOnBothSides();
    }
    // Both players click Challenge, and then Ready, at the same moment.
    void bothChallengeThenBothReady() {
        server().ChallengeClick();
        client().ChallengeClick();
        ASSERT_TRUE(WaitUntil([&] {
            return server().cmdChallenge.caption == "Ready" && client().cmdChallenge.caption == "Ready";
        }));
        server().ChallengeClick();
        client().ChallengeClick();
        expectGameOnBothSides();
    }
    void hostEndsTheGame() {
        hosting->Form1Game().EndHostGame();
        ASSERT_TRUE(WaitUntil([&] { return client().cmdChallenge.visible; }));
        EXPECT_EQ(client().cmdChallenge.caption, "Challenge");
        EXPECT_TRUE(server().cmdChallenge.visible);
        EXPECT_EQ(server().cmdChallenge.caption, "Challenge");
        EXPECT_FALSE(joining->Form2().shown());
        EXPECT_FALSE(hosting->Form1().shown());
        // Nobody is ready once a game is over, on either side.
        EXPECT_EQ(server().lblChallengeState.caption, "noone is ready");
        EXPECT_EQ(client().lblChallengeState.caption, "noone is ready");
        // The client closed its end; the host's connection follows.
        ASSERT_TRUE(WaitUntil([&] { return !hosting->Form1Game().WinsockPlayA().connected(); }));
        joining->Form2().lblLevel.caption = "-";
    }
};

}  // namespace

TEST_F(Lobby, ChatBothWays) {
    EXPECT_TRUE(server().shown());
    EXPECT_TRUE(client().shown());
    EXPECT_FALSE(joining->Form1().shown());
    EXPECT_TRUE(hosting->Form1().lblShip[1].visible);
    say(client(), "ace", "hello");
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(server().txtChats.text()) == "ace: hello\r\n"; }));
    EXPECT_NE(server().txtChats.text().find("** A player came in from 127.0.0.1.\r\n"), std::string::npos);
    say(server(), "bo", "hi ace");
    // The joining side's own lines of the connection come first, and nothing of them
    // reached the host.
    ASSERT_TRUE(WaitUntil([&] {
        return client().txtChats.text() ==
               "** Connecting to 127.0.0.1 ...\r\n** Connected to 127.0.0.1.\r\nace: hello\r\nbo: hi ace\r\n";
    }));
    EXPECT_FALSE(client().connectBound.enabled());
}

namespace {

// Who challenges first, and what each side shows once that game is on.
struct FirstChallenge {
    const char* name;
    bool joiningChallenges;
    ui::Box readyBox;  // on the machine that answered Ready
    const char* serverState;
    const char* clientState;
};

struct ChallengeThenARematch : Lobby, ::testing::WithParamInterface<FirstChallenge> {};

}  // namespace

TEST_P(ChallengeThenARematch, EitherPlayerChallengesFirst) {
    const FirstChallenge& c = GetParam();
    challengeAndPlay(c.joiningChallenges);
    EXPECT_TRUE((c.joiningChallenges ? hosting : joining).sawBox(ui::BoxText(c.readyBox)));
    EXPECT_EQ(server().lblChallengeState.caption, c.serverState);
    EXPECT_EQ(client().lblChallengeState.caption, c.clientState);
    hostEndsTheGame();
    EXPECT_TRUE(joining.sawBox(ui::BoxText(ui::Box::ClientGotEnd)));
    challengeAndPlay(!c.joiningChallenges);
}

INSTANTIATE_TEST_SUITE_P(Lobby, ChallengeThenARematch,
                         ::testing::Values(FirstChallenge{"Joining", true, ui::Box::ServerReady, "you are playing",
                                                          "you are playing"},
                                           FirstChallenge{"Hosting", false, ui::Box::ClientReady, "you are playing",
                                                          "you are playing"}),
                         [](const ::testing::TestParamInfo<FirstChallenge>& info) { return std::string(info.param.name); });

TEST_F(Lobby, RematchWhoseGameConnectionOvertakesTheB) {
    challengeAndPlay(false);
    hostEndsTheGame();
    // The client's game connection comes before its "b": the host, whose port closed at
    // the last game's end, turns it away until the "b" has come.
    challengeAndPlay(false, true);
    hostEndsTheGame();
    challengeAndPlay(true);
}

TEST_F(Lobby, BothChallengeThenBothAnswerReadyAtOnce) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first game" : "rematch");
        bothChallengeThenBothReady();
        hostEndsTheGame();
    }
}

namespace {

// The program's own lines of a transcript, without their marks and line ends, but for the
// line of the host's addresses (this machine's own).
std::vector<std::string> OwnLines(const std::string& transcript) {
    std::vector<std::string> own;
    for (size_t at = 0; at < transcript.size();) {
        size_t end = transcript.find("\r\n", at);
        end = end == std::string::npos ? transcript.size() : end;
        const std::string line = transcript.substr(at, end - at);
        if (line.rfind("** ", 0) == 0 && line.rfind("** The other player can join you at:", 0) != 0)
            own.push_back(line.substr(3));
        at = end + 2;
    }
    return own;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "\n  " + l;
    return s;
}

}  // namespace

TEST_F(Lobby, TheBarracksTellTheStoryOfEveryGameOnBothMachines) {
    field::FieldWindow& host = hosting->Form1();
    field::FieldWindow& clientField = joining->Form2();
    const auto waitForTheGame = [&] { ASSERT_TRUE(WaitUntil([&] { return gameOn(); }, 8000)) << state(); };
    // The host's field at a wave, and the joining side's once the host's wave has reached it.
    const auto toWave = [&](int16_t level) {
        host.play.level = level;
        host.NewWave();
        ASSERT_TRUE(WaitUntil([&] { return clientField.play.level == level; })) << state();
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> hostLines, clientLines;  // what each machine's Barracks add
    };
    const std::string challenged = "The other player challenges you: click Ready to start the game.";
    const std::string challenging = "You challenged the other player: the game starts when they answer Ready.";
    const std::string started = "The game for two has started.";
    const Step steps[] = {
        {"both in The Barracks", [] {},
         {"A player came in from 127.0.0.1.",
          "A game for two goes on from your field as it stands; press Down on the field to place a fresh first wave."},
         {"Connecting to 127.0.0.1 ...", "Connected to 127.0.0.1."}},
        {"the host challenges", [&] { server().ChallengeClick(); }, {challenging}, {challenged}},
        {"the joining player answers Ready", [&] { client().ChallengeClick(); },
         {"The other player answered Ready.", started}, {"You answered Ready.", started}},
        {"a saucer comes down at wave 3",
         [&] {
             waitForTheGame();
             toWave(2);
             host.lblSaucerz[0].setTop(3000);
         },
         {"The game for two is over: lost at wave 3, a saucer came down."},
         {"The game for two is over: lost at wave 3, a saucer came down."}},
        {"the joining player challenges", [&] { client().ChallengeClick(); }, {challenged}, {challenging}},
        {"the host answers Ready", [&] { server().ChallengeClick(); },
         {"You answered Ready.", started}, {"The other player answered Ready.", started}},
        {"the tenth wave is cleared",
         [&] {
             waitForTheGame();
             toWave(9);
             for (int16_t k = 0; k < 8; ++k) host.KillSaucer(k);
             host.KeyDown(field::kKeyUp);  // the wave is seen cleared in the shot's phase
         },
         {"The game for two is over: won, all ten waves cleared."},
         {"The game for two is over: won, all ten waves cleared."}},
        {"the host challenges again", [&] { server().ChallengeClick(); }, {challenging}, {challenged}},
        {"the joining player answers Ready again", [&] { client().ChallengeClick(); },
         {"The other player answered Ready.", started}, {"You answered Ready.", started}},
        {"the joining player leaves The Barracks during the game",
         [&] {
             waitForTheGame();
             client().Leave();
             ASSERT_TRUE(WaitUntil([&] {
                 return !hosting->Form1Game().WinsockPlayA().connected() &&
                        server().lblChallengeState.caption == lobby::ChatLobby::kNobodyHere;
             })) << state();
             // The host side tells a game connection's close once it has stayed closed
             // for three of its two-second ticks.
             for (int i = 0; i < 3; ++i) host.serverTimer.fire();
         },
         {"The player from 127.0.0.1 has left.", "The other player has left the game at wave 1; your game goes on alone."},
         {}},
    };
    std::vector<std::string> hostSaw, clientSaw;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        if (HasFatalFailure()) return;
        hostSaw.insert(hostSaw.end(), step.hostLines.begin(), step.hostLines.end());
        clientSaw.insert(clientSaw.end(), step.clientLines.begin(), step.clientLines.end());
        ASSERT_TRUE(WaitUntil([&] {
            return OwnLines(server().txtChats.text()) == hostSaw && OwnLines(client().txtChats.text()) == clientSaw;
        })) << "host:" << Joined(OwnLines(server().txtChats.text())) << "\nexpected:" << Joined(hostSaw)
            << "\nclient:" << Joined(OwnLines(client().txtChats.text())) << "\nexpected:" << Joined(clientSaw);
    }
    // The joining side's win box came once, with the host's cleared tenth wave, never for
    // a wave the host had not cleared.
    const auto won = std::count_if(joining.boxes.shown.begin(), joining.boxes.shown.end(),
                                   [](const ShownBox& b) { return b.text == ui::BoxText(ui::Box::Won); });
    EXPECT_EQ(won, 1);
    // The program's own lines went to nobody: the other side's transcript holds no chat line.
    EXPECT_EQ(ChatLines(server().txtChats.text()), "");
    EXPECT_EQ(ChatLines(client().txtChats.text()), "");
}

struct SlowLink : Lobby {
    SlowLink() : Lobby(true) {}
};

TEST_F(SlowLink, EveryGameStartAndRematchHolds) {
    // 40 +- 10 ms each way, now and then 200 ms more. The game connection is relayed at
    // once while the lobby's "b" takes its time, so it often reaches the host first.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        challengeAndPlay(round % 2 == 1);
        hostEndsTheGame();
    }
    bothChallengeThenBothReady();
}

TEST(LobbyOnOneMachine, HostThenConnectWithAnEmptyAddress) {
    TestMachine m(FreePort(), OtherFreePort(0));
    lobby::ProgramWiring& p = *m;
    p.Form1().lblNetgame.onClick();
    p.frmNetgame().HostClick();
    p.Form1().lblNetgame.onClick();
    EXPECT_TRUE(p.frmNetgame().shown());
    p.frmNetgame().ConnectClick();
    EXPECT_EQ(p.frmNetgame().txtAddress.text(), "127.0.0.1");
    EXPECT_FALSE(p.Form1().shown());
    ASSERT_TRUE(WaitUntil([&] { return p.hosting().wskPlayer().connected() && p.joining().wskPlayer().connected(); }));
    EXPECT_TRUE(p.frmChatS().shown());
    EXPECT_TRUE(p.frmChatC().shown());
    p.frmChatC().ChallengeClick();
    ASSERT_TRUE(WaitUntil([&] { return p.frmChatS().cmdChallenge.caption == "Ready"; }));
    p.frmChatS().ChallengeClick();
    ASSERT_TRUE(WaitUntil([&] {
        return p.Form1Game().WinsockPlayA().connected() && p.Form2Game().WinsockPlayB().connected() &&
               p.Form2().lblLevel.caption == " 1";
    }, kHangMs));
    EXPECT_TRUE(p.Form1().shown());
    EXPECT_TRUE(p.Form2().shown());
}

TEST(Connecting, ANeverAnsweringHostGivesTheBoxWithinTenSecondsAndTheDialog) {
    ListenerThatNeverAnswers host;
    ASSERT_NE(host.port, 0);
    TestMachine m(host.port, OtherFreePort(host.port));
    lobby::ProgramWiring& p = *m;
    p.Form1().NetCommand();
    p.frmNetgame().txtAddress.setText("127.0.0.1");
    QElapsedTimer clock;
    clock.start();
    p.frmNetgame().ConnectClick();
    EXPECT_EQ(p.frmChatC().txtChats.text(), "** Connecting to 127.0.0.1 ...\r\n");
    // Nothing answers: the box comes only when the 10 s are over (checked below).
    ASSERT_TRUE(p.joining().wskPlayer().connecting());
    ASSERT_TRUE(WaitUntil([&] { return !m.boxes.shown.empty(); }, kHangMs));
    const qint64 tookMs = clock.elapsed();
    EXPECT_GE(tookMs, 9500);
    EXPECT_EQ(m.boxes.shown[0].text.rfind("The Barracks cannot be reached: nothing answered from 127.0.0.1 within 10 "
                                          "seconds.",
                                          0),
              0u)
        << m.boxes.shown[0].text;
    EXPECT_FALSE(p.joining().wskPlayer().connecting());
    EXPECT_FALSE(p.frmChatC().shown());
    EXPECT_TRUE(p.frmNetgame().shown());
    EXPECT_TRUE(p.Form1().shown());
}

// What The Barracks tell a host behind a router: ADDRESS:PORT or [IPv6]:PORT, the game
// channel at PORT + 1. The joining machine's own ports lead nowhere, so only the typed port
// can bring the two together.
TEST(JoiningByAddressAndPort, TheTypedPortAndTheNextOneCarryTheGame) {
    uint16_t chat = FreePort(), game = FreePort();
    for (int tries = 0; game != chat + 1 && tries < 20; ++tries) chat = game, game = FreePort();
    ASSERT_EQ(game, chat + 1) << "no two free ports side by side";
    for (const std::string& typed : {"127.0.0.1:" + std::to_string(chat), "[::1]:" + std::to_string(chat)}) {
        SCOPED_TRACE(typed);
        if (typed[0] == '[') {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHostIPv6, 0)) {
                std::printf("no IPv6 loopback here: %s not tried\n", typed.c_str());
                continue;
            }
        }
        TestMachine hosting(chat, game);
        const uint16_t nowhere = OtherFreePort(chat);
        TestMachine joining(nowhere, OtherFreePort(nowhere));
        hosting->Form1().NetCommand();
        hosting->frmNetgame().HostClick();
        joining->Form1().NetCommand();
        joining->frmNetgame().txtAddress.setText(typed);
        joining->frmNetgame().ConnectClick();
        ASSERT_TRUE(WaitUntil([&] { return hosting->hosting().wskPlayer().connected() && joining->joining().wskPlayer().connected(); }));
        EXPECT_NE(joining->frmChatC().txtChats.text().find("** Connected to " + typed + "."), std::string::npos);
        ASSERT_TRUE(ChallengeAndAnswerReady(hosting, joining));
        EXPECT_EQ(joining->localNetwork().lastAddress(), typed);
    }
}
