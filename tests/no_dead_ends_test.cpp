// Closing any window through its frame, at every step of the road of a game for two, on
// either machine: the program keeps a window a player can reach, or ends as Exit ends it,
// and no game for two goes on behind a window that does not show it.
#include <gtest/gtest.h>

#include <algorithm>

#include "machine.h"

using namespace lobby;
using testing_support::Fake;
using testing_support::FakeSocket;
using testing_support::Request;
using testing_support::Machine;

namespace {

enum class Step { SinglePlay, Dialog, Connecting, Lobby, Game, AfterGame };
const char* const kStepNames[] = {"single play", "dialog", "connecting", "lobby", "game", "after a game"};

// Two machines on the road of a game for two, up to a step; what one sends or closes
// reaches the other when the test settles them.
struct Road {
    Machine hosting, joining;

    FakeSocket& chatS() { return hosting.chatSocket(hosting.frmChatS()); }
    FakeSocket& chatC() { return joining.chatSocket(joining.frmChatC()); }
    FakeSocket& playA() { return Fake(hosting.Form1Game().WinsockPlayA()); }
    FakeSocket& playB() { return Fake(joining.Form2Game().WinsockPlayB()); }

    explicit Road(Step to) {
        hosting.Form1().show();
        joining.Form1().show();
        if (to == Step::SinglePlay) return;
        hosting.Form1().NetCommand();
        joining.Form1().NetCommand();
        if (to == Step::Dialog) return;
        hosting.frmNetgame().HostClick();
        joining.frmNetgame().txtAddress.setText("10.0.0.1");
        joining.frmNetgame().ConnectClick();
        if (to == Step::Connecting) return;
        Request(*hosting.hosting().wskListenPlayer(), 1, "10.0.0.2");
        chatC().completeConnect();
        if (to == Step::Lobby) return;
        hosting.frmChatS().ChallengeClick();
        settle();
        joining.frmChatC().ChallengeClick();  // Ready
        settle();
        Request(hosting.Form1Game().WinsockListen(), 2, "10.0.0.2");
        playB().completeConnect();
        if (to == Step::Game) return;
        hosting.Form1Game().EndHostGame();
        settle();
    }

    // Hands on what was sent, and the close of a connection to its far end, until
    // nothing more moves.
    void settle() {
        for (bool moved = true; moved;) {
            moved = false;
            for (auto [a, b] : {std::pair{&chatS(), &chatC()}, std::pair{&playA(), &playB()}}) {
                for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
                    std::vector<std::string> texts;
                    texts.swap(from->sent);
                    for (const std::string& t : texts)
                        if (to->isConnected) to->arrive(t);
                    moved = moved || !texts.empty();
                }
                if (a->isConnected != b->isConnected) {
                    (a->isConnected ? a : b)->farEndCloses();
                    moved = true;
                }
            }
        }
    }
};

std::vector<std::pair<const char*, ui::Window*>> Windows(Machine& m) {
    return {{"Form1", &m.Form1()},
            {"Form2", &m.Form2()},
            {"frmNetgame", &m.frmNetgame()},
            {"frmChatS", &m.frmChatS()},
            {"frmChatC", &m.frmChatC()}};
}

// The rule, on one machine after a close.
void ExpectNoDeadEnd(Machine& m, const char* machine) {
    SCOPED_TRACE(machine);
    if (m.processEnd.calls > 0) return;  // ended, as Exit ends it
    EXPECT_TRUE(m.AnyWindowShown()) << "no window left";
    field::FieldWindow& host = m.Form1();
    if (host.networkGameOn() && host.Timer1.enabled()) {
        EXPECT_TRUE(host.shown()) << "a game for two on the hidden host field";
    }
    field::FieldWindow& client = m.Form2();
    net::Connection& playB = m.Form2Game().WinsockPlayB();
    if (client.Timer1.enabled() && (playB.connected() || playB.connecting())) {
        EXPECT_TRUE(client.shown()) << "a game for two on the hidden client field";
        EXPECT_FALSE(m.frmNetgame().shown()) << "the net game dialog over a game for two";
    }
    // A host field that waits for a game for two has The Barracks beside it; one that the
    // "net" command froze has the dialog, or "net" to bring it back.
    if (host.shown() && !host.Timer1.enabled() && host.lblShip[1].visible) {
        EXPECT_TRUE(m.frmChatS().shown() || m.frmChatC().shown() || m.frmNetgame().shown())
            << "a frozen host field with nothing to say why";
    }
}

}  // namespace

TEST(NoDeadEnds, ClosingAnyWindowInAnyStep) {
    for (int s = 0; s <= static_cast<int>(Step::AfterGame); ++s) {
        for (bool onHost : {true, false}) {
            for (size_t w = 0; w < 5; ++w) {
                for (ui::BoxAnswer exitAnswer : {ui::BoxAnswer::No, ui::BoxAnswer::Yes}) {
                    Road road(static_cast<Step>(s));
                    Machine& m = onHost ? road.hosting : road.joining;
                    auto [name, window] = Windows(m)[w];
                    if (!window->shown()) continue;
                    SCOPED_TRACE(::testing::Message()
                                 << kStepNames[s] << ", " << (onHost ? "hosting" : "joining") << " machine closes "
                                 << name << (exitAnswer == ui::BoxAnswer::Yes ? ", Exit answered Yes" : ""));
                    const bool field = window == &m.Form1() || window == &m.Form2();
                    if (!field && exitAnswer == ui::BoxAnswer::Yes) continue;  // no Exit box to answer
                    m.boxes.answers = {exitAnswer};
                    window->CloseRequested();
                    road.settle();
                    if (field) {
                        EXPECT_EQ(m.processEnd.calls, exitAnswer == ui::BoxAnswer::Yes ? 1 : 0);
                        if (exitAnswer == ui::BoxAnswer::No) {
                            EXPECT_TRUE(window->shown());
                        }
                    } else {
                        EXPECT_FALSE(window->shown());
                    }
                    ExpectNoDeadEnd(road.hosting, "hosting machine");
                    ExpectNoDeadEnd(road.joining, "joining machine");
                }
            }
        }
    }
}

// The two closes of the lobby that a game for two depends on, told whole.
TEST(NoDeadEnds, LeavingTheBarracksEndsTheGameForTwoOnThatMachine) {
    {
        // The host leaves after a game: the field comes back with its single game running,
        // and nothing listens on the game port any more.
        Road road(Step::AfterGame);
        ASSERT_FALSE(road.hosting.Form1().shown());
        road.hosting.frmChatS().CloseRequested();
        field::FieldWindow& f = road.hosting.Form1();
        EXPECT_TRUE(f.shown());
        EXPECT_TRUE(f.Timer1.enabled());
        EXPECT_TRUE(f.serverTimer.enabled());
        EXPECT_FALSE(f.networkGameOn());
        EXPECT_FALSE(f.lblShip[1].visible);
        EXPECT_FALSE(road.hosting.Form1Game().WinsockListen().listening());
        EXPECT_FALSE(road.hosting.hosting().wskListenPlayer()->listening());
    }
    {
        // The host leaves during a game: the other player is told once, by the game
        // connection's close, that the host has left, and both single games go on.
        Road road(Step::Game);
        road.joining.boxes.shown.clear();
        road.hosting.frmChatS().CloseRequested();
        EXPECT_GT(road.playA().closes, 0);
        road.settle();
        const auto& boxes = road.joining.boxes.shown;
        EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                                [](const testing_support::ShownBox& b) { return b.text == ui::BoxText(ui::Box::HostLeftGame); }));
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(road.hosting.Form1().shown());
        EXPECT_TRUE(road.hosting.Form1().Timer1.enabled());
        EXPECT_FALSE(road.joining.Form2().shown());
        EXPECT_TRUE(road.joining.frmNetgame().shown());
        EXPECT_TRUE(road.joining.Form1().shown());
    }
    {
        // The joining player leaves during a game: its game ends there, back at the dialog.
        Road road(Step::Game);
        road.joining.frmChatC().CloseRequested();
        EXPECT_FALSE(road.joining.Form2().shown());
        EXPECT_FALSE(road.playB().connected());
        EXPECT_TRUE(road.joining.frmNetgame().shown());
        EXPECT_TRUE(road.joining.Form1().shown());
    }
}
