// Exit, Help and net, the end of the program, and ticks while a box is open.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fixtures.h"
#include "ui/boxes.h"

using namespace field;
using testing_support::FieldUnderTest;
using ui::BoxAnswer;

// Both roles are tried, as each field has its own Exit label. After No the tick must still run:
// saucer 0 starts at 120 and one tick takes it 15 to the left, to 105.
TEST(Commands, ExitNoChangesNothing) {
    for (Role role : {Role::Host, Role::Client}) {
        SCOPED_TRACE(role == Role::Host ? "host field" : "client field");
        FieldUnderTest c(role);
        c.boxes.answers = {BoxAnswer::No};
        c.form.lblExit.onClick();
        ASSERT_EQ(c.boxes.shown.size(), 1u);
        EXPECT_EQ(c.boxes.shown[0].text, ui::BoxText(ui::Box::Quit));
        EXPECT_EQ(c.boxes.shown[0].title, ui::BoxTitle(ui::Box::Quit));
        EXPECT_EQ(c.boxes.shown[0].buttons, ui::BoxButtons::YesNo);
        EXPECT_EQ(c.processEnd.calls, 0);
        c.form.GameTick();
        EXPECT_EQ(c.form.lblSaucerz[0].left(), 105);
    }
}

// No answer is queued, and the fake box then answers Yes. The fake process end only counts its
// calls, so the code runs on after it, and the tick, key and timer that follow must find the field
// stopped. MaxPlayers is 1, a game for two, so that the empty list of sent messages means
// something.
TEST(Commands, ExitYesEndsAndNothingMoreRuns) {
    FieldUnderTest c;
    c.form.play.MaxPlayers = 1;
    c.form.lblExit.onClick();
    EXPECT_EQ(c.processEnd.calls, 1);
    c.form.GameTick();
    c.form.KeyDown(kKeyLeft);
    c.form.serverTimer.fire();
    EXPECT_EQ(c.form.lblSaucerz[0].left(), 120);
    EXPECT_TRUE(c.network.sent.empty());
}

TEST(Commands, HelpShowsItsBoxOnly) {
    FieldUnderTest c;
    c.form.lblHelp.onClick();
    ASSERT_EQ(c.boxes.shown.size(), 1u);
    EXPECT_EQ(c.boxes.shown[0].text, ui::BoxText(ui::Box::Help));
    EXPECT_EQ(c.boxes.shown[0].title, ui::BoxTitle(ui::Box::Help));
    EXPECT_EQ(c.boxes.shown[0].buttons, ui::BoxButtons::Ok);
    EXPECT_TRUE(c.form.Timer1.enabled());
}

// The second click comes while the field is already frozen. It must still ask for the dialog, and
// it must not start either timer again.
TEST(Commands, NetFreezesTheFieldAndOpensTheDialog) {
    FieldUnderTest c;
    c.form.lblNetgame.onClick();
    c.form.lblNetgame.onClick();
    EXPECT_FALSE(c.form.Timer1.enabled());
    EXPECT_FALSE(c.form.serverTimer.enabled());
    EXPECT_EQ(c.commands.netGames, 2);
    EXPECT_TRUE(c.boxes.shown.empty());
}

// Both labels exist as members in either role. What differs is whether controls() lists them,
// hence the comparison by address.
TEST(Commands, ClientFieldHasNoHelpOrNet) {
    FieldUnderTest c(Role::Client);
    for (const ui::Control& control : c.form.controls())
        EXPECT_TRUE(control.label() != &c.form.lblHelp && control.label() != &c.form.lblNetgame);
}

// A saucer at 3000 makes the tick raise the lose box, and whileOpen runs inside that tick before
// the box returns. The single box at the end also shows that none of the five timer ticks raised
// another.
TEST(GameTick, NoTickRunsInsideATickWhileItsBoxIsOpen) {
    FieldUnderTest c;
    c.form.lblSaucerz[0].setTop(3000);
    int nestedTicks = 0;
    c.boxes.whileOpen = [&] {
        // Ticks keep arriving while the lose box waits for its answer.
        const float before = c.form.lblSaucerz[1].left();
        for (int i = 0; i < 5; ++i) c.form.Timer1.fire();
        if (c.form.lblSaucerz[1].left() != before) ++nestedTicks;
    };
    c.form.GameTick();
    EXPECT_EQ(nestedTicks, 0);
    EXPECT_EQ(c.boxes.shown.size(), 1u);
    // Once answered the tick ran on, and later ticks run again.
    const float after = c.form.lblSaucerz[1].left();
    c.form.Timer1.fire();
    EXPECT_EQ(c.form.lblSaucerz[1].left(), after - 15);
}

// Each case compares the field as the box opens with the field after five timer ticks behind it,
// then checks that one more tick moves things by their usual step.
TEST(Commands, InSinglePlayTheFieldStandsStillBehindItsBoxesAndAGameForTwoTicksOn) {
    struct Case {
        const char* what;
        bool gameForTwo;
        std::function<void(FieldUnderTest&)> raise;
        bool ticksWhileOpen;
    };
    const auto help = [](FieldUnderTest& c) { c.form.lblHelp.onClick(); };
    const auto exitNo = [](FieldUnderTest& c) {
        c.boxes.answers = {BoxAnswer::No};
        c.form.lblExit.onClick();
    };
    const Case cases[] = {
        {"Help, single play", false, help, false},
        {"Exit answered No, single play", false, exitNo, false},
        {"Help, a game for two", true, help, true},
        {"Exit answered No, a game for two", true, exitNo, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FieldUnderTest f;
        f.form.play.MaxPlayers = c.gameForTwo ? 1 : 0;
        // A badge in mid-fall gives the snapshot one more moving thing beside the saucers, the
        // ship and the shot.
        f.badge(1).place(2640, 840, 495, 255);
        f.badge(1).visible = true;
        f.form.play.powerupFalling = kTrue;
        f.press(kKeyRight);
        f.press(kKeyUp);  // a shot in flight
        // The order matters to the checks below, which use the indexes: 0 and 1 are saucers 0 and
        // 5, 2 is the ship, 3 the shot and 4 the badge.
        const auto state = [&] {
            return std::vector<float>{f.form.lblSaucerz[0].left(), f.form.lblSaucerz[5].left(),
                                      f.form.lblShip[0].left(), f.shot(0).top(), f.badge(1).top()};
        };
        std::vector<float> opened, closed;
        f.boxes.whileOpen = [&] {
            opened = state();
            // The timer keeps firing while the box waits, as under a nested event loop.
            for (int i = 0; i < 5; ++i) f.form.Timer1.fire();
            closed = state();
        };
        c.raise(f);
        ASSERT_EQ(f.boxes.shown.size(), 1u);
        // In single play not one of the five values may change. In a game for two a single change
        // would satisfy this line, so the next check pins saucer 0 to five full steps, 75 to the
        // left.
        EXPECT_EQ(opened != closed, c.ticksWhileOpen);
        if (c.ticksWhileOpen) {
            EXPECT_EQ(closed[0], opened[0] - 5 * 15);
        }
        // Once answered, the game goes on from where it stood.
        const std::vector<float> after = state();
        f.form.Timer1.fire();
        EXPECT_EQ(f.form.lblSaucerz[0].left(), after[0] - 15);
        // The right key pressed before the box still counts after it, so the ship goes on by 20
        // without a new press.
        EXPECT_EQ(f.form.lblShip[0].left(), after[2] + 20);
        EXPECT_EQ(f.badge(1).top(), after[4] + 15);
    }
}

TEST(Commands, TheSaucerThatCameDownIsKnownWhileTheLoseBoxAsks) {
    FieldUnderTest c;
    c.form.lblSaucerz[2].setTop(3000);
    // saucerDown() gives -1 for no saucer, so -2 can only mean that the box never opened.
    int whileOpen = -2;
    c.boxes.whileOpen = [&] { whileOpen = c.form.saucerDown(); };
    EXPECT_EQ(c.form.saucerDown(), -1);
    c.form.GameTick();
    EXPECT_EQ(whileOpen, 2);
    EXPECT_EQ(c.form.saucerDown(), -1);  // a fresh wave after Yes
}
