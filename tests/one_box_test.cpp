// One box at a time on a machine, the field's own boxes among them: a box that comes
// while another is open waits its turn, and one that has lost its reason meanwhile never
// opens. The three ways that used to stack two boxes, each over two machines.
#include <gtest/gtest.h>

#include "machine.h"

using namespace lobby;
using testing_support::Machine;
using testing_support::Request;
using testing_support::TwoMachines;

namespace {

std::vector<std::string> Texts(const testing_support::RecordedBoxes& boxes) {
    std::vector<std::string> texts;
    for (const testing_support::ShownBox& b : boxes.shown) texts.push_back(b.text);
    return texts;
}

// A game for two on, the host's boxes answered only when the test says.
struct GameOn : TwoMachines {
    GameOn() {
        challengeAndAnswerReady(LobbyRole::Server);
        hosting.boxes.answerAtOnce = false;
        hosting.boxes.shown.clear();
    }
    field::FieldWindow& field() { return hosting.Form1(); }
    // A saucer comes down among the ships at the host field's next tick.
    void saucerComesDown() {
        field().lblSaucerz[3].setTop(3000);
        field().GameTick();
    }
    NetworkSession& session() { return hosting.hosting(); }
};

}  // namespace

TEST(OneBoxAtATime, TheLoseBoxWaitsBehindTheBoxThatTheOtherPlayerLeft) {
    GameOn t;
    // The joining player clicks Exit and Yes: its program ends, the chat connection closes.
    t.joining.Form2().ExitCommand();
    EXPECT_EQ(t.joining.processEnd.calls, 1);
    t.hosting.chatSocket(t.server()).farEndCloses();
    ASSERT_EQ(Texts(t.hosting.boxes), std::vector<std::string>{ui::BoxText(ui::Box::PeerLeftBarracks)});
    // The game goes on behind it, alone, until a saucer comes down: its box waits, and
    // the field's tick with it.
    t.saucerComesDown();
    EXPECT_EQ(t.hosting.boxes.shown.size(), 1u);
    const float saucer = t.field().lblSaucerz[0].left();
    t.field().GameTick();
    EXPECT_EQ(t.field().lblSaucerz[0].left(), saucer);
    ASSERT_TRUE(t.hosting.boxes.answer(ui::BoxAnswer::Ok));
    EXPECT_EQ(Texts(t.hosting.boxes),
              (std::vector<std::string>{ui::BoxText(ui::Box::PeerLeftBarracks), ui::BoxText(ui::Box::Lost)}));
    EXPECT_EQ(t.hosting.boxes.shown.back().over, &t.field().window());
    ASSERT_TRUE(t.hosting.boxes.answer(ui::BoxAnswer::Yes));
    EXPECT_EQ(t.field().saucerDown(), -1);
    EXPECT_EQ(t.hosting.processEnd.calls, 0);
    EXPECT_EQ(t.hosting.boxes.mostOpen, 1);
    EXPECT_EQ(t.hosting.boxes.openNow, 0);
}

TEST(OneBoxAtATime, AGameConnectionThatStaysClosedWaitsBehindTheLoseBox) {
    // The lose box open, the game connection closes and stays closed: the box that says
    // the game goes on alone waits. Answered No, the program ends and nothing more opens;
    // answered Yes, the game for two has ended, and that box has lost its reason.
    for (const ui::BoxAnswer lost : {ui::BoxAnswer::Yes, ui::BoxAnswer::No}) {
        SCOPED_TRACE(lost == ui::BoxAnswer::Yes ? "Yes" : "No");
        GameOn t;
        t.saucerComesDown();
        ASSERT_EQ(Texts(t.hosting.boxes), std::vector<std::string>{ui::BoxText(ui::Box::Lost)});
        t.session().Handle(NetworkSession::Event::GameLinkClosed);
        for (int i = 0; i < 3; ++i) t.session().Handle(NetworkSession::Event::ServerTick);
        EXPECT_EQ(t.session().state(), NetworkSession::State::Playing);
        EXPECT_EQ(t.hosting.boxes.shown.size(), 1u);
        ASSERT_TRUE(t.hosting.boxes.answer(lost));
        EXPECT_EQ(t.hosting.boxes.shown.size(), 1u);
        EXPECT_EQ(t.hosting.processEnd.calls, lost == ui::BoxAnswer::No ? 1 : 0);
        if (lost == ui::BoxAnswer::Yes) {
            EXPECT_FALSE(t.session().gameOn());
        }
        EXPECT_EQ(t.hosting.boxes.openNow, 0);
    }
}

TEST(OneBoxAtATime, ChatPeersThatComeAndGoBehindTheLoseBoxAreToldOneAfterAnother) {
    GameOn t;
    t.saucerComesDown();
    // The chat peer leaves, and two more come and go, while the lose box is open.
    t.hosting.chatSocket(t.server()).farEndCloses();
    for (int32_t n = 2; n <= 3; ++n) {
        Request(*t.session().wskListenPlayer(), n, "10.0.0.2");
        t.hosting.chatSocket(t.server()).farEndCloses();
    }
    EXPECT_EQ(t.hosting.boxes.shown.size(), 1u);
    ASSERT_TRUE(t.hosting.boxes.answer(ui::BoxAnswer::Yes));
    int answered = 0;
    while (t.hosting.boxes.answer(ui::BoxAnswer::Ok)) ++answered;
    const std::string left = ui::BoxText(ui::Box::PeerLeftBarracks);
    EXPECT_EQ(Texts(t.hosting.boxes), (std::vector<std::string>{ui::BoxText(ui::Box::Lost), left, left, left}));
    EXPECT_EQ(answered, 3);
    EXPECT_EQ(t.hosting.boxes.mostOpen, 1);
}

TEST(OneBoxAtATime, ABoxWhoseReasonWentMeanwhileNeverOpens) {
    // The Ready box waits behind the host field's Help box; the other player leaves
    // meanwhile, so Ready has nothing left to answer and never opens.
    GameOn t;
    t.joining.boxes.answerAtOnce = true;
    t.hosting.boxes.answerAtOnce = true;
    t.deliver();
    // A fresh handshake: the game ends at the lose box, the client challenges again.
    t.saucerComesDown();
    t.deliver();
    t.client().ChallengeClick();
    t.deliver();
    ASSERT_EQ(t.session().state(), NetworkSession::State::Asked);
    t.hosting.boxes.answerAtOnce = false;
    t.hosting.boxes.shown.clear();
    t.field().window().show();
    t.field().HelpCommand();
    t.server().ChallengeClick();  // Ready
    t.hosting.chatSocket(t.server()).farEndCloses();
    ASSERT_TRUE(t.hosting.boxes.answer(ui::BoxAnswer::Ok));
    EXPECT_EQ(Texts(t.hosting.boxes),
              (std::vector<std::string>{ui::BoxText(ui::Box::Help), ui::BoxText(ui::Box::PeerLeftBarracks)}));
    ASSERT_TRUE(t.hosting.boxes.answer(ui::BoxAnswer::Ok));
    EXPECT_EQ(t.hosting.boxes.openNow, 0);
    EXPECT_NE(t.session().state(), NetworkSession::State::Playing);
}

// The host's lose box is open when the joining player leaves, The Barracks and the game
// connection with them. The game stands behind its box: no time passes for the game for
// two, nothing says it goes on alone, and the box's Yes ends it.
TEST(OneBoxAtATime, NoGameGoesOnAloneBehindTheLoseBox) {
    GameOn t;
    testing_support::FakeSocket& game = static_cast<testing_support::FakeSocket&>(t.hosting.Form1Game().WinsockPlayA());
    testing_support::Request(t.hosting.Form1Game().WinsockListen(), 2, "10.0.0.2");
    t.saucerComesDown();
    ASSERT_EQ(Texts(t.hosting.boxes), std::vector<std::string>{ui::BoxText(ui::Box::Lost)});
    t.hosting.chatSocket(t.server()).farEndCloses();
    game.farEndCloses();
    for (int k = 0; k < 5; ++k) t.field().serverTimer.fire();
    EXPECT_EQ(t.server().txtChats.text().find("your game goes on alone"), std::string::npos);
    ASSERT_TRUE(t.hosting.boxes.answer(ui::BoxAnswer::Yes));
    EXPECT_FALSE(t.session().gameOn());
    EXPECT_FALSE(t.field().shown());
    for (int k = 0; k < 5; ++k) t.field().serverTimer.fire();
    EXPECT_EQ(t.server().txtChats.text().find("your game goes on alone"), std::string::npos);
    EXPECT_EQ(t.hosting.boxes.mostOpen, 1);
}
