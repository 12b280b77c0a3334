// A hosting program against a peer that does anything in any order: joins the chat,
// challenges, begins, chats, opens and drops game connections, sends ship places and
// moves, while the hosting player clicks, presses keys and answers boxes. Each box
// waits in a loop of its own, as the real one does, and the walk goes on inside it.
#include <gtest/gtest.h>

#include <QTcpSocket>
#include <string>
#include <memory>
#include <random>
#include <vector>

#include "machine.h"
#include "qt_harness.h"

using namespace testing_support;

namespace {

struct PeerWalk {
    explicit PeerWalk(unsigned seed) : rng(seed), host(FreePort(), OtherFreePort(0)) {
        host.boxes.whileOpen = [this] { insideBox(); };
    }

    std::mt19937 rng;
    TestMachine host;
    std::unique_ptr<QTcpSocket> chat;
    std::vector<std::unique_ptr<QTcpSocket>> games;
    int depth = 0;
    int steps = 0;
    std::vector<std::string> log;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    void say(const std::string& what) { log.push_back(std::to_string(steps) + ": " + what); }

    void send(QTcpSocket* s, const std::string& text) {
        if (s && s->state() == QAbstractSocket::ConnectedState) {
            s->write(text.data(), static_cast<qint64>(text.size()));
            s->flush();
        }
    }

    void step() {
        ++steps;
        switch (pick(16)) {
        case 0:
            say("peer joins the chat");
            chat = std::make_unique<QTcpSocket>();
            chat->connectToHost("127.0.0.1", host.chatPort);
            break;
        case 1: say("peer leaves the chat"); if (chat) chat->abort(); break;
        case 2: say("peer sends r"); send(chat.get(), "r"); break;
        case 3: say("peer sends b"); send(chat.get(), "b"); break;
        case 4: say("peer chats"); send(chat.get(), "t x: hi\r\n"); break;
        case 5: {
            say("peer opens a game connection");
            auto g = std::make_unique<QTcpSocket>();
            g->connectToHost("127.0.0.1", host.gamePort);
            games.push_back(std::move(g));
            break;
        }
        case 6:
            say("peer drops a game connection");
            if (!games.empty()) {
                const size_t k = static_cast<size_t>(pick(static_cast<int>(games.size())));
                games[k]->abort();
                games.erase(games.begin() + static_cast<long>(k));
            }
            break;
        case 7:
            say("peer places its ship");
            for (auto& g : games) send(g.get(), "w 1200");
            break;
        case 8:
            say("peer moves");
            for (auto& g : games) send(g.get(), " MoveLeftShipB ShootShipB");
            break;
        case 9: say("player clicks Challenge/Ready"); host->frmChatS().ChallengeClick(); break;
        case 10: say("player net, Host!"); host->Form1().NetCommand(); host->frmNetgame().HostClick(); break;
        case 11: say("player leaves The Barracks"); host->frmChatS().Leave(); break;
        case 12: say("player presses Down"); host->Form1().KeyDown(40); host->Form1().KeyUp(40); break;
        case 13: say("player presses Up"); host->Form1().KeyDown(38); host->Form1().KeyUp(38); break;
        default: break;  // time goes on
        }
        RunFor(pick(4) == 0 ? 40 : 2);
        check();
    }

    // What must hold after every step.
    void check() {
        field::FieldWindow& field = host->Form1();
        if (field.Timer1.enabled() && !field.shown() && !failed) {
            failed = true;
            say("the host field ticks unseen");
        }
    }
    bool failed = false;
    std::string recipe() const {
        std::string r;
        for (const std::string& line : log) r += line + "\n";
        return r;
    }

    // A box is open: the walk goes on inside it until the player answers.
    void insideBox() {
        if (depth > 4) return;
        ++depth;
        say("a box opens: " + host.boxes.shown.back().text);
        while (steps < 4000 && !failed && pick(4) != 0) step();
        say("the box is answered");
        --depth;
    }
};

}  // namespace

// The peer leaves while the hosting player is in The Barracks: the box that tells it
// opens inside the close's own event, and the player closes The Barracks while it is
// open. The chat socket is closed under the event that told of its close.
TEST(PeerWalk, TheBarracksClosedWhileTheBoxOfTheirOwnSocketsCloseIsOpen) {
    TestMachine host(FreePort(), FreePort());
    bool inBox = false;
    host.boxes.whileOpen = [&] {
        inBox = true;
        host->frmChatS().Leave();
        RunFor(50);  // the box's loop goes on; what the close left behind is deleted
    };
    host->Form1().NetCommand();
    host->frmNetgame().HostClick();
    QTcpSocket peer;
    peer.connectToHost("127.0.0.1", host.chatPort);
    ASSERT_TRUE(WaitUntil([&] { return host->hosting().wskPlayer().connected(); }));
    peer.abort();
    ASSERT_TRUE(WaitUntil([&] { return inBox; }));
    RunFor(50);
    EXPECT_EQ(host->hosting().state(), lobby::NetworkSession::State::Closed);
    EXPECT_TRUE(host->Form1().shown());
    EXPECT_TRUE(host->Form1().Timer1.enabled());
}

// The joining side's end box opens inside the arrival of the end message; the player
// leaves The Barracks while it is open, which hangs up that very game connection.
TEST(PeerWalk, TheGameConnectionHungUpWhileTheBoxOfItsOwnArrivalIsOpen) {
    TwoPrograms t;
    ASSERT_TRUE(StartGameForTwo(t.hosting, t.joining));
    bool inBox = false;
    t.joining.boxes.whileOpen = [&] {
        inBox = true;
        t.joining->frmChatC().Leave();
        RunFor(50);
    };
    t.hosting->Form1Game().EndHostGame();
    ASSERT_TRUE(WaitUntil([&] { return inBox; }));
    RunFor(50);
    EXPECT_EQ(t.joining->joining().state(), lobby::NetworkSession::State::Closed);
    EXPECT_TRUE(t.joining->frmNetgame().shown());
}

// Seeded walks: whatever the order, the program lives on, and no field runs unseen.
TEST(PeerWalk, NoOrderOfAPeersDoingsCrashesTheHost) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        PeerWalk walk(seed);
        walk.host->Form1().NetCommand();
        walk.host->frmNetgame().HostClick();
        while (walk.steps < 200 && !walk.failed) walk.step();
        EXPECT_FALSE(walk.failed) << walk.recipe();
    }
}
