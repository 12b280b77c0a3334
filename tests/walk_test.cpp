// Random walks over a hosting and a joining machine: a fixed set of seeds, each walk
// checked after every step; a failure prints its shrunk steps and the command that
// replays them. The walker's own test plants faults and finds them.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include <cstdlib>
#include <string>

#include "walker.h"

using namespace testing_support::walk;

namespace {

constexpr unsigned kSeeds = 300;
constexpr int kStepsPerWalk = 250;

Plant PlantNamed(const char* name) {
    const std::string n = name ? name : "";
    if (n == "box-twice") return Plant::BoxTwice;
    if (n == "challenge-as-begin") return Plant::ChallengeAsBegin;
    return Plant::None;
}

struct Found {
    unsigned seed = 0;
    std::string finding;
    std::vector<Step> steps;
};

// The first seed of the fixed set whose walk fails as `expected` says, with its steps shrunk.
std::optional<Found> FirstFailure(Plant plant, const std::string& expected) {
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        Walk w(plant);
        w.generate(seed, kStepsPerWalk);
        if (!w.finding() || w.finding()->find(expected) == std::string::npos) continue;
        Found f{seed, *w.finding(), Shrink(w.steps(), plant)};
        // A fault of the program's own that the walk met first is not the planted one.
        if (Replay(f.steps) == f.finding) continue;
        return f;
    }
    return std::nullopt;
}

}  // namespace

// Findings of faults that are known and open, each with its plain test below; a walk
// that meets one is told, not failed. Empty this as they are mended.
const std::vector<std::string> kOpenFaults = {};

bool Open(const std::string& finding) {
    for (const std::string& f : kOpenFaults)
        if (finding.find(f) != std::string::npos) return true;
    return false;
}

TEST(Walk, NoFixedSeedsWalkBreaksWhatMustHold) {
    int open = 0;
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        Walk w;
        w.generate(seed, kStepsPerWalk);
        if (!w.finding()) continue;
        if (Open(*w.finding())) {
            ++open;
            continue;
        }
        const std::vector<Step> shrunk = Shrink(w.steps());
        ADD_FAILURE() << Recipe(seed, *w.finding(), shrunk);
    }
    if (open) std::printf("%d walks met a fault that is known and open\n", open);
}

// A walk and the replay of its steps end alike: the same finding, the same states. Short
// walks, long ones: a walk's end often comes inside a box.
TEST(Walk, AWalkReplaysFromItsStepsAsItWent) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Walk walked;
        walked.generate(seed, seed % 2 ? 12 + static_cast<int>(seed % 20) : kStepsPerWalk);
        Walk replayed;
        replayed.replay(walked.steps());
        EXPECT_EQ(replayed.finding(), walked.finding());
        EXPECT_EQ(replayed.steps().size(), walked.steps().size());
        EXPECT_EQ(replayed.H.hosting().state(), walked.H.hosting().state());
        EXPECT_EQ(replayed.J.joining().state(), walked.J.joining().state());
        EXPECT_EQ(replayed.H.boxes.shown.size(), walked.H.boxes.shown.size());
        EXPECT_EQ(replayed.J.boxes.shown.size(), walked.J.boxes.shown.size());
    }
}

// A walk given by the environment: ZORBEX_WALK_STEPS (a printed recipe) or
// ZORBEX_WALK_SEED (a whole walk from its seed), with ZORBEX_WALK_PLANT for a planted fault.
TEST(Walk, Replay) {
    const char* steps = std::getenv("ZORBEX_WALK_STEPS");
    const char* seed = std::getenv("ZORBEX_WALK_SEED");
    if (!steps && !seed) GTEST_SKIP() << "no ZORBEX_WALK_STEPS or ZORBEX_WALK_SEED given";
    const Plant plant = PlantNamed(std::getenv("ZORBEX_WALK_PLANT"));
    Walk w(plant);
    if (steps)
        w.replay(Decode(steps));
    else
        w.generate(static_cast<unsigned>(std::strtoul(seed, nullptr, 10)), kStepsPerWalk);
    for (size_t k = 0; k < w.steps().size(); ++k) std::printf("%zu. %s\n", k + 1, Describe(w.steps()[k]).c_str());
    EXPECT_FALSE(w.finding()) << *w.finding();
}

// Each planted fault is found within the fixed seeds, its shrunk recipe replays it (also
// through its printed form), and the same steps find nothing once the fault is gone.
TEST(Walk, FindsEachPlantedFaultAndItsRecipeReplaysIt) {
    for (const auto& [plant, expected] : {std::pair{Plant::BoxTwice, "two boxes open at once"},
                                          std::pair{Plant::ChallengeAsBegin, "after a quiet while"}}) {
        const std::optional<Found> found = FirstFailure(plant, expected);
        ASSERT_TRUE(found) << "a planted fault is not found: " << expected;
        std::printf("%s", Recipe(found->seed, found->finding, found->steps).c_str());
        EXPECT_NE(found->finding.find(expected), std::string::npos) << found->finding;
        const std::optional<std::string> again = Replay(Decode(Encode(found->steps)), plant);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, found->finding);
        EXPECT_NE(Replay(found->steps), found->finding) << "the steps fail so without the planted fault";
        EXPECT_LT(found->steps.size(), 25u);
    }
}

// The recipes of one fault, each replayed: none may break what must hold.
struct Recorded {
    const char* what;
    const char* steps;
};
void ExpectNoFinding(std::initializer_list<Recorded> recipes) {
    for (const Recorded& r : recipes) {
        const std::optional<std::string> finding = Replay(Decode(r.steps));
        EXPECT_FALSE(finding) << r.what << ": " << *finding;
    }
}

// The faults the walks found, each from its shrunk recipe.

// A box of a window's own is open when a box of the session's comes: two boxes at once.
// The session counts only its own boxes. Open until it knows of every box open on its
// machine (the boxes are being made asynchronous).
TEST(WalkFound, NoSessionBoxOpensOverAWindowsOwnBox) {
    ExpectNoFinding({
        {"\"you need a handle\" over frmChatC; the host's game connection closes",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,answered.0.0.0.0,challenge.0.0.0.0,joined.0.0.0.0,"
         "challenge.1.1.0.0,answer.1.0.0.0,joined.0.0.1.0,answered.0.1.0.0,lost.0.1.0.0,send.1.1.0.0,deliver.0.1.0.0"},
        {"the quit box over the host field; the joining player's chat connection resets",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,answered.0.0.0.0,close.0.0.0.0,reset.0.0.0.0"},
    });
}

// The game for two starts on the hosting machine ("b" sent or come) while the other
// player leaves The Barracks or loses the chat connection before any game connection:
// the host was left Alone "in a game" whose field stood frozen, waiting for a game
// connection that nobody would make.
TEST(WalkFound, AGameThatNeverBeganEndsWithTheOtherPlayersLeaving) {
    ExpectNoFinding({
        {"the joining player answers Ready and leaves before the host's game connection",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,quiet.0.0.0.0,challenge.0.0.0.0,quiet.0.0.0.0,"
         "challenge.1.1.0.0,answer.1.0.0.0,close.1.4.0.0,quiet.0.0.0.0"},
        {"the host answers Ready; the joining player leaves before the \"b\" reaches it",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,answered.0.0.0.0,challenge.1.1.0.0,quiet.0.0.0.0,"
         "challenge.0.0.0.0,answer.1.0.0.0,close.1.4.0.0,quiet.0.0.0.0"},
        {"the chat connection is lost, then the host answers Ready",
         "menu.1.0.0.0,menu.0.0.0.0,host.0.0.0.0,connect.1.0.0.0,quiet.0.0.0.0,challenge.1.1.0.0,quiet.0.0.0.0,"
         "lost.0.0.0.0,challenge.0.0.0.0,answer.0.1.0.0,quiet.0.0.0.0"},
    });
}

// "net" on the host field during a game for two froze the host's game (single play's
// rule) while the session played on: a client whose game connection closed was never
// counted out (the server tick stood), and when the other player left the host stayed
// Alone with a field that never moved again. Now the game goes on; "net" opens the dialog.
TEST(WalkFound, NetDuringAGameForTwoLeavesNoSessionPlayingAFrozenField) {
    ExpectNoFinding({
        {"net in the game, then the joining player leaves",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,quiet.0.0.0.0,challenge.0.0.0.0,quiet.0.0.0.0,"
         "challenge.1.1.0.0,answer.1.0.0.0,quiet.0.0.0.0,close.1.4.0.0,menu.0.0.0.0,quiet.0.0.0.0"},
        {"net in the game, then the game connection is lost",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,answered.0.0.0.0,challenge.0.0.0.0,joined.0.0.0.0,"
         "challenge.1.1.0.0,answer.1.0.0.0,quiet.0.0.0.0,menu.0.0.0.0,lost.0.1.0.0,quiet.0.0.0.0"},
    });
}

// A step's work goes on after its box against a state that moved on meanwhile: the
// joining side's "The host has left the game" box is open (HostGone) when the host's "b"
// comes (a game starts again: field shown, dial); once the box is answered, the rest of
// the old step hides the field and hangs up. A game is on with its field hidden, or, with
// the chat connection gone as well, no window is left at all.
TEST(WalkFound, AStepsWorkAfterItsBoxUndoesNothingThatCameMeanwhile) {
    ExpectNoFinding({
        {"a game on, its field hidden",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,answered.0.0.0.0,challenge.1.1.0.0,challenge.0.0.0.0,"
         "quiet.0.0.0.0,challenge.1.1.0.0,challenge.0.0.0.0,answer.0.0.0.0,answer.1.0.0.0,answered.0.1.0.0,"
         "reset.0.1.0.0,cut.0.1.0.259,joined.0.0.0.0"},
        {"no window shown",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,answered.0.0.0.0,challenge.0.0.0.0,challenge.1.1.0.0,"
         "quiet.0.0.0.0,challenge.0.0.0.0,challenge.1.1.0.0,answer.1.0.0.0,quiet.0.0.0.0,answer.0.0.0.0,reset.0.1.1.0,"
         "joined.0.0.0.0,reset.0.0.1.0"},
    });
}

// Both players challenge at once and both answer Ready: the joining side's second dial
// is turned away ("a game is already on there"), the host counts the client out and plays
// on alone, while the joining side stays Playing with no game connection.
TEST(WalkFound, BothAnsweringReadyAtOnceEndsInOneGameForTwo) {
    const std::optional<std::string> finding = Replay(Decode(
        "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,answered.0.0.0.0,challenge.0.0.0.0,challenge.1.1.0.0,"
        "quiet.0.0.0.0,challenge.0.0.0.0,answer.0.0.0.0,challenge.1.1.0.0,quiet.0.0.0.0,answer.1.0.0.0,"
        "answered.0.1.0.0,answer.1.0.0.0,quiet.0.0.0.0"));
    EXPECT_FALSE(finding) << *finding;
}

// Host!, "net" again, leaving The Barracks (single play runs again), then a click in the
// dialog still open:
// - Connect! turns the host field's visibility over, so the field went while its single
//   game went on ticking (walk recipe: menu.0.0.0.0,host.0.0.0.0,menu.0.0.0.0,
//   close.0.3.0.0,connect.0.2.0.0);
// - Host! let the host field's single game run on into the game for two, and its lost
//   wave ended that game on the host alone.
// Either now leaves the host field frozen, as "net" would have.
TEST(WalkFound, AClickInADialogLeftOpenFreezesTheHostField) {
    struct Case {
        const char* what;
        std::function<void(testing_support::Machine&)> click;
        bool fieldShown;
        bool joining;  // The Barracks Client open, rather than the Server
    };
    const Case cases[] = {
        {"Connect!",
         [](testing_support::Machine& m) {
             m.frmNetgame().txtAddress.setText("nowhere.invalid");
             m.frmNetgame().ConnectClick();
         },
         false, true},
        {"Host!", [](testing_support::Machine& m) { m.frmNetgame().HostClick(); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::Machine m;
        m.Form1().show();
        testing_support::HostTheBarracks(m);
        m.Form1().NetCommand();
        m.frmChatS().Leave();
        ASSERT_TRUE(m.frmNetgame().shown());
        ASSERT_TRUE(m.Form1().Timer1.enabled());
        c.click(m);
        EXPECT_EQ(m.Form1().shown(), c.fieldShown);
        EXPECT_FALSE(m.Form1().Timer1.enabled());
        EXPECT_FALSE(m.Form1().serverTimer.enabled());
        EXPECT_TRUE((c.joining ? m.frmChatC() : m.frmChatS()).shown());
    }
    EXPECT_FALSE(Replay(Decode(
        "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,menu.0.0.0.0,close.0.3.0.0,quiet.0.0.0.0,ticks.0.215.0.0,"
        "quiet.0.0.0.0,connect.1.0.0.0,host.0.0.0.0,quiet.0.0.0.0,challenge.1.1.0.0,challenge.0.0.0.0,quiet.0.0.0.0,"
        "challenge.1.1.0.0,answer.1.0.0.0,challenge.0.0.0.0,quiet.0.0.0.0,answer.0.0.0.0,ticks.0.187.0.0,"
        "answer.0.0.0.0,quiet.0.0.0.0")));
}

// Both players answer Ready at once, and the game connection of the first start closes
// before the second: the second start began with no connection held, but was counted as
// a game that had begun; when the other player left, the host stood Alone (or Lone, or
// Playing) with a field that waited for nobody.
TEST(WalkFound, AGameStartedAgainOverNoConnectionBeginsAfresh) {
    ExpectNoFinding({
        {"the joining player leaves, its game connection cut",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,answered.0.0.0.0,challenge.0.0.0.0,challenge.1.1.0.0,"
         "quiet.0.0.0.0,challenge.0.0.0.0,answer.0.0.0.0,challenge.1.1.0.0,answer.1.0.0.0,answered.0.1.0.0,close.1.4.0.0,"
         "cut.0.1.1.587,quiet.0.0.0.0"},
        {"the joining side's game connection resets",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,quiet.0.0.0.0,challenge.0.0.0.0,challenge.1.1.0.0,"
         "deliver.0.0.1.0,deliver.0.0.0.0,challenge.1.1.0.0,challenge.0.0.0.0,answer.0.0.0.0,deliver.0.0.0.0,"
         "answer.1.0.0.0,answered.0.1.0.0,reset.0.1.0.0,quiet.0.0.0.0"},
        {"a newcomer during the lone game",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,answered.0.0.0.0,challenge.1.1.0.0,challenge.0.0.0.0,"
         "quiet.0.0.0.0,challenge.1.1.0.0,challenge.0.0.0.0,answer.0.0.0.0,answer.1.1.0.0,answered.0.1.0.0,close.1.4.0.0,"
         "cut.0.1.1.708,deliver.0.0.1.0,connect.1.0.0.0,joined.0.0.1.0,answer.0.1.0.0,quiet.0.0.0.0"},
    });
}

// The host's game ends and a new one starts while the joining side's "client got the E"
// is still open: its answer ended the new game too, hiding the client field that ticked on.
TEST(WalkFound, TheBoxesOfAGamesEndEndNoLaterGame) {
    ExpectNoFinding({
        {"a Ready while the end's box is open",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,quiet.0.0.0.0,challenge.1.1.0.0,quiet.0.0.0.0,"
         "challenge.1.1.0.0,challenge.0.0.0.0,answer.0.1.0.0,quiet.0.0.0.0,quiet.0.0.0.0,send.1.1.1.0,quiet.0.0.0.0,"
         "quiet.0.0.0.0,challenge.0.0.0.0,answer.0.0.0.0,quiet.0.0.0.0"},
    });
}

// A challenge clicked twice went out twice: the second reached the other player after
// their Ready and, once that game was over, stood as a fresh challenge that this side
// knew nothing of. A challenge that came during a game that never began, or one whose end
// the host's leaving told, was lost with it.
TEST(WalkFound, EveryChallengeStandsOnBothSidesOrOnNeither) {
    ExpectNoFinding({
        {"Challenge twice, the game connection fails",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,answered.0.0.0.0,challenge.0.0.0.0,deliver.0.0.0.0,"
         "challenge.0.0.0.0,challenge.1.1.0.0,answer.1.0.0.0,dialfails.0.1.1.0,answer.1.0.0.0,quiet.0.0.0.0"},
        {"Challenge twice, a game played",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,answered.0.0.0.0,challenge.0.0.0.0,cut.0.0.0.741,"
         "challenge.1.1.0.0,answer.0.0.0.0,challenge.0.0.0.0,quiet.0.0.0.0,quiet.0.0.0.0,quiet.0.0.0.0,quiet.0.0.0.0"},
        {"a challenge during a game that never began",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,answered.0.0.0.0,challenge.0.0.0.0,deliver.0.0.0.0,"
         "challenge.1.1.0.0,answer.1.0.0.0,dialfails.0.1.1.0,answer.1.0.0.0,challenge.1.1.0.0,quiet.0.0.0.0"},
        {"a challenge during a game whose game connection the host lost",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,answered.0.0.0.0,challenge.0.0.0.0,quiet.0.0.0.0,"
         "challenge.1.1.0.0,answer.1.0.0.0,send.0.0.1.0,quiet.0.0.0.0,quiet.0.0.0.0,quiet.0.0.0.0,quiet.0.0.0.0,"
         "answer.0.0.0.0,answer.0.0.0.0,reset.0.1.0.0,challenge.0.0.0.0,joined.0.0.0.0,deliver.0.1.0.0,answer.1.0.0.0,"
         "handle.0.0.0.0,send.0.0.0.0,quiet.0.0.0.0"},
    });
}

// Open: both players answer Ready at once (two "b" cross), the joining side's game
// connection fails and it challenges again at once; the host's crossing "b" then reaches
// it and reads as the answer to that new challenge, while the host holds the challenge
// for after the game. After it, the host is offered Ready that the other side does not
// know it asked. The chat's messages carry nothing that tells a crossing "b" from an
// answer.
TEST(WalkFound, DISABLED_ACrossingBeginIsNotTakenForTheAnswerToALaterChallenge) {
    ExpectNoFinding({
        {"both Ready, the dial fails, a new challenge",
         "menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,answered.0.0.0.0,challenge.0.0.0.0,challenge.1.1.0.0,"
         "cut.0.0.1.540,challenge.0.0.0.0,quiet.0.0.0.0,answer.0.0.0.0,challenge.1.1.0.0,answer.1.0.0.0,dialfails.0.1.1.0,"
         "answer.1.1.0.0,challenge.1.1.0.0,quiet.0.0.0.0,quiet.0.0.0.0,quiet.0.0.0.0,quiet.0.0.0.0"},
    });
}
