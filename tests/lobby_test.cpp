// The net game dialog and the chat lobby over in-memory sockets.
#include <gtest/gtest.h>

#include "machine.h"
#include "lobby/troubles.h"

using namespace lobby;
using testing_support::Fake;
using testing_support::FakeSocket;
using testing_support::Request;
using testing_support::FakeSockets;
using State = lobby::NetworkSession::State;
using testing_support::Machine;
using testing_support::TwoMachines;

TEST(NetGameDialog, HostListensAndShowsTheSecondShip) {
    Machine m;
    m.Form1().NetCommand();
    EXPECT_TRUE(m.frmNetgame().shown());  // "net" opens the dialog
    m.frmNetgame().HostClick();
    EXPECT_FALSE(m.frmNetgame().shown());
    EXPECT_TRUE(m.Form1().lblShip[1].visible);
    ASSERT_NE(m.hosting().wskListenPlayer(), nullptr);
    EXPECT_TRUE(m.hosting().wskListenPlayer()->listening());
    EXPECT_TRUE(m.frmChatS().shown());
    const int sockets = m.sockets.made;
    m.frmNetgame().HostClick();  // already listening: only shows the lobby again
    EXPECT_EQ(m.sockets.made, sockets);
    EXPECT_EQ(Fake(*m.hosting().wskListenPlayer()).closes, 0);
}

TEST(NetGameDialog, ConnectWithAndWithoutAddress) {
    for (std::string address : {"", "zorbex.example"}) {
        Machine m;
        m.Form1().show();
        m.frmNetgame().txtAddress.setText(address);
        m.frmNetgame().ConnectClick();
        const std::string expected = address.empty() ? "127.0.0.1" : address;
        EXPECT_EQ(m.frmNetgame().txtAddress.text(), expected);
        EXPECT_EQ(m.chatSocket(m.frmChatC()).connectedTo, expected);
        EXPECT_EQ(m.chatSocket(m.frmChatC()).port, 1008);
        EXPECT_EQ(m.Form1().play.MaxPlayers, address.empty() ? 1 : 0);
        EXPECT_EQ(m.Form2().play.MaxPlayers, 1);
        EXPECT_FALSE(m.Form2().shown());
        EXPECT_FALSE(m.Form1().shown());
        EXPECT_TRUE(m.frmChatC().shown());
    }
}

TEST(NetGameDialog, ConnectWhileConnectingOnlyShowsTheLobby) {
    Machine m;
    m.Form1().NetCommand();
    m.Form1().show();
    m.frmNetgame().txtAddress.setText("10.0.0.1");
    m.frmNetgame().ConnectClick();
    EXPECT_FALSE(m.Form1().shown());
    m.frmChatC().hide();
    m.Form1().NetCommand();
    EXPECT_TRUE(m.frmNetgame().shown());
    m.frmNetgame().txtAddress.setText("");
    m.frmNetgame().ConnectClick();  // under way: no second connect, Form1 stays hidden
    EXPECT_FALSE(m.Form1().shown());
    EXPECT_TRUE(m.frmChatC().shown());
    EXPECT_FALSE(m.frmNetgame().shown());
    EXPECT_EQ(m.frmNetgame().txtAddress.text(), "");
    EXPECT_EQ(m.Form1().play.MaxPlayers, 0);
    EXPECT_EQ(m.chatSocket(m.frmChatC()).closes, 0);
    // Once that attempt has failed, Connect! tries again.
    m.chatSocket(m.frmChatC()).fail(net::SocketTrouble::Refused, "refused");
    m.frmNetgame().txtAddress.setText("10.0.0.2");
    m.frmNetgame().ConnectClick();
    EXPECT_EQ(m.chatSocket(m.frmChatC()).connectedTo, "10.0.0.2");
}

TEST(ChatLobby, SendingNeedsAHandle) {
    TwoMachines t;
    t.client().txtInput.setText("hello");
    t.client().SendClick();
    ASSERT_EQ(t.joining.boxes.shown.size(), 1u);
    EXPECT_EQ(t.joining.boxes.shown[0].text, ui::BoxText(ui::Box::NoHandle));
    EXPECT_EQ(t.joining.boxes.shown[0].title, ui::BoxTitle(ui::Box::NoHandle));
    EXPECT_EQ(t.client().txtInput.text(), "hello");
    EXPECT_TRUE(t.joining.chatSocket(t.client()).sent.empty());

    t.client().txtName.setText("ace ");
    t.client().SendClick();
    t.client().SendClick();  // an empty line is sent too
    EXPECT_EQ(t.joining.chatSocket(t.client()).sent,
              (std::vector<std::string>{"t ace : hello\r\n", "t ace : \r\n"}));
    EXPECT_EQ(t.client().txtChats.text(),
              "** Connecting to 10.0.0.1 ...\r\n** Connected to 10.0.0.1.\r\nace : hello\r\nace : \r\n");
    EXPECT_EQ(t.client().txtInput.text(), "");
    t.deliver();
    EXPECT_EQ(t.server().txtChats.text(),
              "** A player came in from 10.0.0.2.\r\n** A game for two goes on from your field as it stands; press Down "
              "on the field to place a fresh first wave.\r\nace : hello\r\nace : \r\n");
}

TEST(ChatLobby, ReceivedTexts) {
    struct Case {
        std::vector<std::string> arrivals;
        std::string transcript, state, caption;
    };
    // The program's own line where the challenge came, between the chat lines as they came.
    const std::string challenged = "** The other player challenges you: click Ready to start the game.\r\n";
    const Case cases[] = {
        {{"t bo: hi\r\n"}, "bo: hi\r\n", "noone is ready", "Challenge"},
        {{"t bo: a\r\nt bo: b\r\n"}, "bo: a\r\nbo: b\r\n", "noone is ready", "Challenge"},
        {{"t bo: hel", "lo\r\n"}, "bo: hello\r\n", "noone is ready", "Challenge"},
        {{"t bo: hel", "t lo\r\n"}, "bo: helt lo\r\n", "noone is ready", "Challenge"},
        {{"t bo: x\r", "\nr"}, "bo: x\r\n" + challenged, "Are you ready?", "Ready"},
        {{"r"}, challenged, "Are you ready?", "Ready"},
        {{"rt bo: x\r\n"}, challenged + "bo: x\r\n", "Are you ready?", "Ready"},
        {{"t bo: x\r\nr"}, "bo: x\r\n" + challenged, "Are you ready?", "Ready"},
        {{"t bo: r b\r\n"}, "bo: r b\r\n", "noone is ready", "Challenge"},
        {{"t"}, "", "noone is ready", "Challenge"},
        {{"R"}, "", "noone is ready", "Challenge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Machine m;
        ConnectJoining(m);
        ChatLobby& lobby = m.frmChatC();
        const std::string opening = lobby.txtChats.text();  // the program's own lines
        for (const std::string& a : c.arrivals) m.chatSocket(lobby).arrive(a);
        EXPECT_EQ(lobby.txtChats.text(), opening + c.transcript) << c.arrivals[0];
        EXPECT_EQ(lobby.lblChallengeState.caption, c.state) << c.arrivals[0];
        EXPECT_EQ(lobby.cmdChallenge.caption, c.caption) << c.arrivals[0];
        EXPECT_FALSE(m.Form2().shown());
    }
}

TEST(ChatLobby, EitherPlayerChallengesAndTheGameEndsOnBothSides) {
    struct Case {
        const char* what;
        LobbyRole challenger;
        ui::Box ready;  // the box over the answer Ready
        // Each lobby's state once the game is on: both say so, whoever answered Ready.
        std::string serverPlaying, clientPlaying;
    };
    const Case cases[] = {
        {"the joining player challenges", LobbyRole::Client, ui::Box::ServerReady, "you are playing", "you are playing"},
        {"the hosting player challenges", LobbyRole::Server, ui::Box::ClientReady, "you are playing", "you are playing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoMachines t;
        const bool joiningChallenges = c.challenger == LobbyRole::Client;
        ChatLobby& challenger = joiningChallenges ? t.client() : t.server();
        ChatLobby& answerer = joiningChallenges ? t.server() : t.client();
        Machine& answering = joiningChallenges ? t.hosting : t.joining;
        Machine& challenging = joiningChallenges ? t.joining : t.hosting;
        challenger.ChallengeClick();
        EXPECT_EQ(challenger.lblChallengeState.caption, "noone is ready");
        t.deliver();
        EXPECT_EQ(answerer.lblChallengeState.caption, "Are you ready?");
        EXPECT_EQ(answerer.cmdChallenge.caption, "Ready");
        answerer.ChallengeClick();
        ASSERT_EQ(answering.boxes.shown.size(), 1u);
        EXPECT_EQ(answering.boxes.shown[0].text, ui::BoxText(c.ready));
        EXPECT_EQ(answering.boxes.shown[0].title, ui::BoxTitle(c.ready));
        EXPECT_EQ(answerer.lblChallengeState.caption, joiningChallenges ? c.serverPlaying : c.clientPlaying);
        EXPECT_FALSE(answerer.cmdChallenge.visible);
        EXPECT_TRUE((joiningChallenges ? t.hosting.Form1() : t.joining.Form2()).shown());
        t.deliver();
        EXPECT_TRUE(challenging.boxes.shown.empty());
        EXPECT_FALSE(challenger.cmdChallenge.visible);
        // The game is on at both ends: each field shows, the client's dials the host.
        EXPECT_EQ(t.server().lblChallengeState.caption, c.serverPlaying);
        EXPECT_EQ(t.client().lblChallengeState.caption, c.clientPlaying);
        EXPECT_TRUE(t.hosting.Form1().shown());
        EXPECT_EQ(t.hosting.Form1().play.MaxPlayers, 1);
        EXPECT_TRUE(t.hosting.Form1Game().WinsockListen().listening());
        EXPECT_TRUE(t.joining.Form2().shown());
        EXPECT_TRUE(t.joining.Form2().Timer1.enabled());
        EXPECT_EQ(Fake(t.joining.Form2Game().WinsockPlayB()).connectedTo, "10.0.0.1");
        // The other role's windows on each machine stay out of it.
        EXPECT_FALSE(t.hosting.frmChatC().cmdChallenge.visible);
        EXPECT_FALSE(t.hosting.frmChatC().shown());
        EXPECT_FALSE(t.joining.frmChatS().shown());
        EXPECT_FALSE(t.joining.hosting().wskListenPlayer()->listening());

        // "r" during the game is told and waits for its end, which offers Ready there and
        // Challenge on the other side; no label says that a game is on once it is over.
        t.hosting.chatSocket(t.server()).arrive("r");
        EXPECT_FALSE(t.server().cmdChallenge.visible);
        EXPECT_EQ(t.server().lblChallengeState.caption, "you are playing");
        t.hosting.Form1Game().EndHostGame();
        EXPECT_TRUE(t.server().cmdChallenge.visible);
        EXPECT_EQ(t.server().cmdChallenge.caption, "Ready");
        EXPECT_EQ(t.server().lblChallengeState.caption, "Are you ready?");
        Fake(t.joining.Form2Game().WinsockPlayB()).arrive("e");
        EXPECT_TRUE(t.client().cmdChallenge.visible);
        EXPECT_EQ(t.client().cmdChallenge.caption, "Challenge");
        EXPECT_EQ(t.client().lblChallengeState.caption, "noone is ready");
        EXPECT_FALSE(t.joining.Form2().shown());
    }
}

TEST(ChatLobby, SecondChatConnectionIsRefused) {
    Machine m;
    m.frmNetgame().HostClick();
    net::Listener& listener = *m.hosting().wskListenPlayer();
    Request(listener, 1, "10.0.0.2");
    EXPECT_EQ(m.chatSocket(m.frmChatS()).acceptedRequest, 1);
    EXPECT_EQ(m.hosting().peerAddress(), "10.0.0.2");
    Request(listener, 2, "10.0.0.3");
    EXPECT_EQ(m.chatSocket(m.frmChatS()).acceptedRequest, 1);
    EXPECT_EQ(m.hosting().peerAddress(), "10.0.0.2");
}

TEST(ChatLobby, TranscriptKeepsTheNewestWholeLines) {
    const size_t limit = ChatLobby::kTranscriptLimit;
    struct Case {
        const char* what;
        std::vector<std::string> arrivals;  // the last one repeated until well past the limit
    };
    const std::string crlf = "\r\n";
    const Case cases[] = {
        {"short lines", {"t ace: hello there\r\n", "t bo: hi\r\n", "t ace: hello there\r\nt bo: hi\r\n"}},
        {"lines longer than half the limit", {"t " + std::string(limit / 2 + 5000, 'x') + crlf}},
        {"a cut that would fall between CR and LF",
         {"t " + std::string(limit / 2, 'x') + crlf + "t " + std::string(limit / 2 - 1, 'y'),
          std::string(limit / 2, 'x') + crlf + "t " + std::string(limit / 2 - 1, 'y')}},
        {"one endless line", {"t " + std::string(10000, 'z'), std::string(10000, 'z')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        ConnectJoining(m);
        ChatLobby& lobby = m.frmChatC();
        std::string all = lobby.txtChats.text();  // the program's own lines of the connection
        const size_t opening = all.size();
        // What the transcript gains: every line without its "t ", up to and with its
        // CR LF; an arrival may go on with the line the last one left open.
        bool inLine = false;
        const auto gain = [&](const std::string& arrival) {
            for (size_t p = 0; p < arrival.size();) {
                if (!inLine) {
                    p += 2;
                    inLine = true;
                    continue;
                }
                const size_t end = arrival.find(crlf, p);
                inLine = end == std::string::npos;
                const size_t stop = inLine ? arrival.size() : end + 2;
                all += arrival.substr(p, stop - p);
                p = stop;
            }
        };
        for (int i = 0; all.size() < 4 * limit; ++i) {
            const std::string& arrival = c.arrivals[std::min<size_t>(i, c.arrivals.size() - 1)];
            m.chatSocket(lobby).arrive(arrival);
            gain(arrival);
            const std::string& kept = lobby.txtChats.text();
            ASSERT_LE(kept.size(), limit);
            ASSERT_LE(kept.size(), all.size());
            // The newest text, and nothing but what came, in order.
            ASSERT_EQ(all.compare(all.size() - kept.size(), kept.size(), kept), 0);
            const bool endless = all.find('\n', opening) == std::string::npos;
            if (kept.size() < all.size() && !endless) {
                // Only a line longer than the limit is cut inside.
                const size_t cut = all.size() - kept.size();
                const size_t lineStart = all.rfind('\n', cut - 1);
                const size_t lineEnd = all.find('\n', cut);
                const size_t lineLength = (lineEnd == std::string::npos ? all.size() : lineEnd + 1) -
                                          (lineStart == std::string::npos ? 0 : lineStart + 1);
                EXPECT_TRUE(all[cut - 1] == '\n' || lineLength > limit) << "cut inside a line";
                ASSERT_NE(kept.front(), '\n') << "cut between CR and LF";
            }
            if (kept.size() < all.size()) {
                ASSERT_GE(kept.size(), limit / 4);  // a good part of it
            }
        }
    }
}

TEST(ChatLobby, ConnectingIsSeenAndGivesUpInPlainWords) {
    // Which box each trouble gives, its address filled in as a box shows it (a long one
    // cut in its middle); the boxes' own words are the box table's.
    const std::string longName(300, 'a');
    const std::string shownLong = longName.substr(0, 28) + "..." + longName.substr(272);
    struct Case {
        std::string address;
        net::SocketTrouble trouble;  // Other with no description: no answer at all
        ui::Box box;
        std::string shown;  // the address as the box shows it
    };
    const Case cases[] = {
        {"10.0.0.1", net::SocketTrouble::Other, ui::Box::NoAnswer, "10.0.0.1"},
        {"10.0.0.1", net::SocketTrouble::Refused, ui::Box::NobodyHosts, "10.0.0.1"},
        {"10.0.0.1", net::SocketTrouble::HostUnreachable, ui::Box::HostUnreachable, "10.0.0.1"},
        {"10.0.0.1", net::SocketTrouble::NetworkUnreachable, ui::Box::NetworkUnreachable, "10.0.0.1"},
        {"gamebox.local", net::SocketTrouble::HostNotFound, ui::Box::NoSuchMachine, "gamebox.local"},
        {longName, net::SocketTrouble::HostNotFound, ui::Box::AddressTooLong, shownLong},
        {"game box!", net::SocketTrouble::HostNotFound, ui::Box::NotAnAddress, "game box!"},
        // Kept in the settings or pasted with them: the address stays on its one line.
        {"ab\ncd\x1b[31m\tef", net::SocketTrouble::HostNotFound, ui::Box::NotAnAddress, "ab\xa4" "cd\xa4[31m\xa4" "ef"},
        {longName, net::SocketTrouble::Refused, ui::Box::NobodyHosts, shownLong},
    };
    for (const Case& c : cases) {
        const std::string box = ui::BoxText(c.box, {c.shown, "", "", 1008, 1009, 10});
        SCOPED_TRACE(box);
        Machine m;
        m.Form1().show();
        testing_support::DialTheBarracks(m, c.address);
        ChatLobby& lobby = m.frmChatC();
        // Under way: a line of the program's own, the lobby's captions as they always are.
        EXPECT_EQ(lobby.txtChats.text(), "** Connecting to " + c.shown + " ...\r\n");
        EXPECT_EQ(lobby.lblChallengeState.caption, "noone is ready");
        EXPECT_TRUE(lobby.cmdChallenge.visible);
        EXPECT_TRUE(lobby.connectBound.enabled());
        EXPECT_EQ(lobby.connectBound.interval(), 10000);
        if (c.trouble == net::SocketTrouble::Other)
            lobby.connectBound.fire();
        else
            m.chatSocket(lobby).fail(c.trouble, "the network layer's words");
        ASSERT_EQ(m.boxes.shown.size(), 1u);
        EXPECT_EQ(m.boxes.shown[0].text, box);
        EXPECT_EQ(m.boxes.shown[0].over, &lobby);
        EXPECT_FALSE(m.chatSocket(lobby).connecting());
        EXPECT_FALSE(lobby.connectBound.enabled());
        EXPECT_FALSE(lobby.shown());
        EXPECT_TRUE(m.frmNetgame().shown());
        EXPECT_EQ(m.frmNetgame().txtAddress.text(), c.address);
        EXPECT_TRUE(m.Form1().shown());
    }
    // An answer in time: the bound stops, and the transcript says so.
    Machine m;
    testing_support::ConnectJoining(m);
    EXPECT_FALSE(m.frmChatC().connectBound.enabled());
    EXPECT_EQ(m.frmChatC().txtChats.text(), "** Connecting to 10.0.0.1 ...\r\n** Connected to 10.0.0.1.\r\n");
    m.frmChatC().connectBound.fire();  // a late tick changes nothing
    EXPECT_TRUE(m.boxes.shown.empty());
    EXPECT_TRUE(m.frmChatC().shown());
}

TEST(ChatLobby, TheJoiningSideIsToldInItsOwnLineThatTheHostLeftTheGame) {
    TwoMachines t;
    t.challengeAndAnswerReady(LobbyRole::Server);
    ASSERT_TRUE(t.joining.Form2().shown());
    t.joining.Form2().MirrorWave(3, 0);  // the host's wave as its last message told it
    // The host's program is gone: its game connection closes before any "e".
    static_cast<FakeSocket&>(t.joining.Form2Game().WinsockPlayB()).farEndCloses();
    const std::string& transcript = t.client().txtChats.text();
    EXPECT_NE(transcript.find("** The host has left the game at wave 4.\r\n"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("The game for two is over"), std::string::npos) << transcript;
    ASSERT_FALSE(t.joining.boxes.shown.empty());
    EXPECT_EQ(t.joining.boxes.shown.back().text, ui::BoxText(ui::Box::HostLeftGame));
    EXPECT_FALSE(t.joining.Form2().shown());
}

// ---- how a game for two ends when a player goes ----

namespace {

// The host side's game connection from the joining player, taken for the game on.
FakeSocket& HostGameLink(TwoMachines& t) {
    Request(t.hosting.Form1Game().WinsockListen(), 2, "10.0.0.2");
    return static_cast<FakeSocket&>(t.hosting.Form1Game().WinsockPlayA());
}

// The joining side's game connection, as dialed; linked once its connect completes.
FakeSocket& ClientGame(TwoMachines& t) { return static_cast<FakeSocket&>(t.joining.Form2Game().WinsockPlayB()); }
FakeSocket& ClientGameLink(TwoMachines& t) {
    FakeSocket& game = ClientGame(t);
    game.completeConnect();
    return game;
}

std::vector<std::string> Texts(const testing_support::RecordedBoxes& boxes) {
    std::vector<std::string> texts;
    for (const auto& b : boxes.shown) texts.push_back(b.text);
    return texts;
}

}  // namespace

// The joining player closes The Barracks in a game: the chat and the game connection close,
// in either order. The host is told once, over the field that it plays on, and its game
// goes on alone; at that game's end The Barracks offer Challenge to whoever comes next.
TEST(GameForTwoEnds, TheJoiningPlayerLeavingInAGameIsOneBoxOverTheHostField) {
    for (bool chatFirst : {true, false}) {
        SCOPED_TRACE(chatFirst ? "the chat connection closes first" : "the game connection closes first");
        TwoMachines t;
        t.challengeAndAnswerReady(LobbyRole::Client);
        FakeSocket& game = HostGameLink(t);
        FakeSocket& chat = t.hosting.chatSocket(t.server());
        t.hosting.boxes.shown.clear();
        for (FakeSocket* closed : chatFirst ? std::vector{&chat, &game} : std::vector{&game, &chat}) closed->farEndCloses();
        for (int tick = 0; tick < 5; ++tick) t.hosting.Form1().serverTimer.fire();  // the drop stays

        EXPECT_EQ(Texts(t.hosting.boxes), std::vector<std::string>{ui::BoxText(ui::Box::PeerLeftBarracks)});
        ASSERT_FALSE(t.hosting.boxes.shown.empty());
        EXPECT_EQ(t.hosting.boxes.shown[0].over, &t.hosting.Form1());
        EXPECT_TRUE(t.hosting.Form1().shown());
        EXPECT_TRUE(t.hosting.Form1().Timer1.enabled());
        EXPECT_FALSE(t.hosting.Form1().lblShip[1].visible);  // the ship of the player who left goes

        t.hosting.Form1Game().EndHostGame();  // the lone game is lost or won
        EXPECT_FALSE(t.hosting.Form1().shown());
        EXPECT_TRUE(t.server().shown());
        EXPECT_TRUE(t.server().cmdChallenge.visible);
        EXPECT_EQ(t.server().cmdChallenge.caption, "Challenge");
        EXPECT_EQ(t.server().lblChallengeState.caption, ChatLobby::kNobodyHere);
    }
}

// A player who comes in while the host plays on alone finds Challenge hidden, as in any
// game: a challenge then offers Ready only once the game has ended, as Challenge.
TEST(GameForTwoEnds, APlayerWhoComesInDuringALoneGameChallengesAfterIt) {
    TwoMachines t;
    t.challengeAndAnswerReady(LobbyRole::Client);
    HostGameLink(t);
    FakeSocket& chat = t.hosting.chatSocket(t.server());
    chat.farEndCloses();
    Request(*t.hosting.hosting().wskListenPlayer(), 3, "10.0.0.3");
    EXPECT_FALSE(t.server().cmdChallenge.visible);
    chat.arrive("r");
    EXPECT_FALSE(t.server().cmdChallenge.visible);
    EXPECT_TRUE(chat.sent.empty());

    EXPECT_NE(t.server().txtChats.text().find("** The other player challenges you: Ready is offered once this game is "
                                              "over.\r\n"),
              std::string::npos);
    const size_t before = t.server().txtChats.text().size();

    // The lone game ends: it was nobody's game for two, and the newcomer's challenge is
    // offered now.
    t.hosting.Form1Game().EndHostGame();
    const std::string after = t.server().txtChats.text().substr(before);
    EXPECT_EQ(after, "** The other player challenges you: click Ready to start the game.\r\n");
    EXPECT_TRUE(t.server().cmdChallenge.visible);
    EXPECT_EQ(t.server().cmdChallenge.caption, "Ready");
    EXPECT_EQ(t.server().lblChallengeState.caption, "Are you ready?");
    t.server().ChallengeClick();
    EXPECT_EQ(chat.sent, std::vector<std::string>{"b"});
}

// The host's game ends and the host closes The Barracks at once: "e" and then the chat's
// close reach the joining side, the close while the end's box is still open. Its boxes
// open one after the other, never one over another, and the player lands at the dialog.
TEST(GameForTwoEnds, TheSessionsBoxesOpenOneAfterAnother) {
    TwoMachines t;
    t.challengeAndAnswerReady(LobbyRole::Server);
    FakeSocket& game = ClientGameLink(t);
    t.joining.boxes.shown.clear();
    bool closed = false;
    t.joining.boxes.whileOpen = [&] {
        if (std::exchange(closed, true)) return;
        t.joining.chatSocket(t.client()).farEndCloses();
    };
    game.arrive("e");
    EXPECT_EQ(Texts(t.joining.boxes),
              (std::vector<std::string>{ui::BoxText(ui::Box::ClientGotEnd), ui::BoxText(ui::Box::HostClosedBarracks)}));
    EXPECT_EQ(t.joining.boxes.mostOpen, 1);
    EXPECT_FALSE(t.joining.Form2().shown());
    EXPECT_FALSE(t.client().shown());
    EXPECT_TRUE(t.joining.frmNetgame().shown());
}

// The host leaves during the game: the game connection's close and then the chat's reach
// the joining side, the chat's while "The host has left the game" is still open. The
// player stays on the field under that box and goes to the dialog only once it is answered.
TEST(GameForTwoEnds, TheDialogWaitsForTheBoxThatTellsTheHostsLeaving) {
    TwoMachines t;
    t.challengeAndAnswerReady(LobbyRole::Server);
    FakeSocket& game = ClientGameLink(t);
    t.joining.boxes.shown.clear();
    bool dialogWhileOpen = true, fieldWhileOpen = false;
    t.joining.boxes.whileOpen = [&] {
        t.joining.chatSocket(t.client()).farEndCloses();
        dialogWhileOpen = t.joining.frmNetgame().shown();
        fieldWhileOpen = t.joining.Form2().shown();
    };
    game.farEndCloses();
    EXPECT_EQ(Texts(t.joining.boxes), std::vector<std::string>{ui::BoxText(ui::Box::HostLeftGame)});
    EXPECT_FALSE(dialogWhileOpen);
    EXPECT_TRUE(fieldWhileOpen);
    EXPECT_FALSE(t.joining.Form2().shown());
    EXPECT_FALSE(t.client().shown());
    EXPECT_TRUE(t.joining.frmNetgame().shown());
    EXPECT_EQ(t.joining.joining().state(), State::Closed);
}

// A challenge that came during the game is offered as the answer of the end's box is
// given, later, as the player gives it: not at the session's next event.
TEST(GameForTwoEnds, AChallengeThatWaitedIsOfferedAsTheEndsBoxIsAnswered) {
    TwoMachines t;
    t.challengeAndAnswerReady(LobbyRole::Client);
    FakeSocket& game = ClientGameLink(t);
    t.server().ChallengeClick();  // during the game: it waits for the game's end
    t.deliver();
    t.joining.boxes.answerAtOnce = false;
    game.arrive("e");
    ASSERT_NE(t.joining.boxes.openBox(), nullptr);
    EXPECT_EQ(t.joining.boxes.openBox()->text, ui::BoxText(ui::Box::ClientGotEnd));
    ASSERT_TRUE(t.joining.boxes.answer());
    EXPECT_EQ(t.client().cmdChallenge.caption, "Ready");
    EXPECT_EQ(t.client().lblChallengeState.caption, "Are you ready?");
    EXPECT_EQ(t.joining.joining().state(), State::Asked);
}

// A game for two whose game connection never came had not begun: it ends on each machine
// as it learns so, with nothing told as played, and each player is back where a game starts.
TEST(GameForTwoEnds, AGameWhoseConnectionNeverCameEndsOnBothMachines) {
    struct Case {
        const char* what;
        LobbyRole role;  // the machine that learns it
        std::function<void(TwoMachines&)> happens;
        std::vector<std::string> boxes;
        State after;
    };
    const Case cases[] = {
        {"hosting: the connect bound passes", LobbyRole::Server, [](TwoMachines& t) { t.server().connectBound.fire(); },
         {}, State::Chatting},
        {"joining: the dial fails for good", LobbyRole::Client,
         [](TwoMachines& t) { ClientGame(t).onError("Connection refused"); }, {"Connection refused"}, State::Chatting},
        {"joining: turned away", LobbyRole::Client, [](TwoMachines& t) { ClientGame(t).onTurnedAway(); },
         {ui::BoxText(ui::Box::GameTurnedAway)}, State::Chatting},
        {"joining: the host leaves The Barracks first", LobbyRole::Client,
         [](TwoMachines& t) { t.joining.chatSocket(t.client()).farEndCloses(); },
         {ui::BoxText(ui::Box::HostClosedBarracks)}, State::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoMachines t;
        t.challengeAndAnswerReady(LobbyRole::Client);
        const bool host = c.role == LobbyRole::Server;
        Machine& m = host ? t.hosting : t.joining;
        NetworkSession& session = host ? m.hosting() : m.joining();
        ChatLobby& lobby = host ? t.server() : t.client();
        ASSERT_EQ(session.state(), State::Playing);
        m.boxes.shown.clear();
        c.happens(t);
        EXPECT_EQ(Texts(m.boxes), c.boxes);
        EXPECT_EQ(session.state(), c.after);
        EXPECT_FALSE((host ? m.Form1() : m.Form2()).shown());
        EXPECT_EQ((host ? m.Form1() : m.Form2()).play.MaxPlayers, 0);
        EXPECT_FALSE(lobby.connectBound.enabled());
        EXPECT_NE(lobby.txtChats.text().find("** The game for two did not begin"), std::string::npos);
        EXPECT_EQ(lobby.txtChats.text().find("The game for two is over"), std::string::npos);
        if (c.after == State::Chatting) {
            EXPECT_TRUE(lobby.shown());
            EXPECT_TRUE(lobby.cmdChallenge.visible);
            EXPECT_EQ(lobby.cmdChallenge.caption, "Challenge");
        } else {
            EXPECT_TRUE(m.frmNetgame().shown());
        }
    }
    // A game whose connection came does not end at the bound.
    TwoMachines t;
    t.challengeAndAnswerReady(LobbyRole::Client);
    HostGameLink(t);
    EXPECT_FALSE(t.server().connectBound.enabled());
}

TEST(ChatLobby, ABThatNoChallengeOfThisPlayerCameBeforeIsToldAsTheOtherPlayersStart) {
    struct Case {
        const char* what;
        LobbyRole role;
        bool challengedFirst;  // this player had challenged: the "b" is its answer
        const char* line;
    };
    const Case cases[] = {
        {"hosting, out of the blue", LobbyRole::Server, false, "** The other player started the game.\r\n"},
        {"joining, out of the blue", LobbyRole::Client, false, "** The other player started the game.\r\n"},
        {"hosting, the answer to its challenge", LobbyRole::Server, true, "** The other player answered Ready.\r\n"},
        {"joining, the answer to its challenge", LobbyRole::Client, true, "** The other player answered Ready.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoMachines t;
        ChatLobby& lobby = c.role == LobbyRole::Server ? t.server() : t.client();
        Machine& m = c.role == LobbyRole::Server ? t.hosting : t.joining;
        if (c.challengedFirst) lobby.ChallengeClick();
        const size_t before = lobby.txtChats.text().size();
        m.chatSocket(lobby).arrive("b");
        const std::string added = lobby.txtChats.text().substr(before);
        EXPECT_EQ(added.substr(0, added.find('\n') + 1), c.line);
        EXPECT_TRUE((c.role == LobbyRole::Server ? m.hosting() : m.joining()).gameOn());
    }
}

TEST(GameForTwoEnds, TheJoiningSideTellsTheEndingTheHostsGameDecided) {
    // The joining player clears the tenth wave on its own field, and the host's end comes:
    // after the host's cleared tenth wave it is won on both machines; without it, the
    // host's saucer came down, and the joining side says so too.
    struct Case {
        const char* what;
        bool hostClearedItsWave;
        std::vector<std::string> boxes;
        const char* line;
    };
    const Case cases[] = {
        {"the host cleared its tenth wave", true, {ui::BoxText(ui::Box::Won), ui::BoxText(ui::Box::ClientGotEnd)},
         "** The game for two is over: won, all ten waves cleared.\r\n"},
        {"a saucer came down on the host", false, {ui::BoxText(ui::Box::ClientGotEnd)},
         "** The game for two is over: lost at wave 10, a saucer came down.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoMachines t;
        t.challengeAndAnswerReady(LobbyRole::Client);
        field::FieldWindow& host = t.hosting.Form1();
        field::FieldWindow& client = t.joining.Form2();
        FakeSocket& game = ClientGameLink(t);
        host.play.level = 9;
        if (c.hostClearedItsWave)
            for (int16_t k = 0; k < 8; ++k) host.KillSaucer(k);
        client.play.level = 9;
        for (int16_t k = 0; k < 8; ++k) client.KillSaucer(k);
        t.joining.boxes.shown.clear();
        game.arrive(net::SaucerPosMessage(net::WaveOf(host)) + "e");
        EXPECT_EQ(Texts(t.joining.boxes), c.boxes);
        // The joining side's field goes on as the rules have it, hidden: a shot that flies
        // there finds no wave of its own to clear, and no box of single play comes.
        client.FireWeapon(1);
        for (int k = 0; k < 100; ++k) client.GameTick();
        EXPECT_EQ(Texts(t.joining.boxes), c.boxes);
        const std::string transcript = t.client().txtChats.text();
        EXPECT_EQ(transcript.substr(transcript.size() - std::string(c.line).size()), c.line);
    }
}

TEST(ChatLobby, AChallengeThatLapsesIsToldOnTheSideThatMadeIt) {
    TwoMachines t;
    t.server().ChallengeClick();
    t.hosting.chatSocket(t.server()).farEndCloses();
    const std::string transcript = t.server().txtChats.text();
    EXPECT_NE(transcript.find("** Your challenge has lapsed: the other player has left.\r\n"), std::string::npos);
    // The next player finds Challenge, nobody ready.
    Request(*t.hosting.hosting().wskListenPlayer(), 4, "10.0.0.4");
    EXPECT_TRUE(t.server().cmdChallenge.visible);
    EXPECT_EQ(t.server().cmdChallenge.caption, "Challenge");
    EXPECT_EQ(t.server().lblChallengeState.caption, "noone is ready");
}
