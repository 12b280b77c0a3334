// Random walks over a hosting and a joining machine: a fixed set of seeds, each walk
// checked after every step; a failure prints its shrunk steps and the command that
// replays them. The walker's own test plants faults and finds them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "walker.h"

using namespace testing_support::walk;

namespace {

constexpr unsigned kSeeds = 60;
constexpr int kStepsPerWalk = 160;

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

// Disabled while the faults below are open: each seed's failure prints its shrunk recipe.
TEST(Walk, DISABLED_NoFixedSeedsWalkBreaksWhatMustHold) {
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        Walk w;
        w.generate(seed, kStepsPerWalk);
        if (!w.finding()) continue;
        const std::vector<Step> shrunk = Shrink(w.steps());
        const std::optional<std::string> again = Replay(shrunk);
        ADD_FAILURE() << Recipe(seed, again.value_or(*w.finding()), shrunk);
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

// The faults the walks found, each from its shrunk recipe.

// A box of a window's own (Help over the client field) is open when the session's box
// comes (the host's game is gone): two boxes at once on the joining machine. Open until
// the session knows of every box open on its machine.
TEST(WalkFound, DISABLED_NoSessionBoxOpensOverTheFieldsOwnBox) {
    const std::optional<std::string> finding = Replay(Decode("menu.0.0.0.0,host.0.0.0.0,menu.1.0.0.0,connect.1.0.0.0,answered.0.0.0.0,challenge.0.0.0.0,joined.0.0.0.0,challenge.1.1.0.0,answer.1.0.0.0,quiet.0.0.0.0,lost.0.1.0.0,menu.1.1.2.0,quiet.0.0.0.0"));
    EXPECT_FALSE(finding) << *finding;
}

// Host!, "net" again, leaving The Barracks (single play runs again), then Connect! from
// the dialog still open: Connect! turns the host field's visibility over, so the field
// went while its single game went on ticking. Connect! now freezes the field it hides,
// as "net" would have. Walk recipe: menu.0.0.0.0,host.0.0.0.0,menu.0.0.0.0,close.0.3.0.0,connect.0.2.0.0
TEST(WalkFound, ConnectFromADialogLeftOpenFreezesTheHostFieldItHides) {
    testing_support::Machine m;
    m.Form1().show();
    testing_support::HostTheBarracks(m);
    m.Form1().NetCommand();
    m.frmChatS().Leave();
    ASSERT_TRUE(m.frmNetgame().shown());
    ASSERT_TRUE(m.Form1().Timer1.enabled());
    m.frmNetgame().txtAddress.setText("nowhere.invalid");
    m.frmNetgame().ConnectClick();
    EXPECT_FALSE(m.Form1().shown());
    EXPECT_FALSE(m.Form1().Timer1.enabled());
    EXPECT_FALSE(m.Form1().serverTimer.enabled());
    EXPECT_TRUE(m.frmChatC().shown());
}
