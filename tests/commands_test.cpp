// Exit, Help and net, the end of the program, and ticks while a box is open.
#include <gtest/gtest.h>

#include "fixtures.h"

using namespace field;
using testing_support::FieldUnderTest;
using ui::BoxAnswer;

TEST(Commands, ExitNoChangesNothing) {
    for (Role role : {Role::Host, Role::Client}) {
        SCOPED_TRACE(role == Role::Host ? "host field" : "client field");
        FieldUnderTest c(role);
        c.boxes.answers = {BoxAnswer::No};
        c.form.lblExit.onClick();
        ASSERT_EQ(c.boxes.shown.size(), 1u);
        EXPECT_EQ(c.boxes.shown[0].text, "are you sure you want to quit playing this great game?");
        EXPECT_EQ(c.boxes.shown[0].title, "cheesy performance!");
        EXPECT_EQ(c.boxes.shown[0].buttons, ui::BoxButtons::YesNo);
        EXPECT_EQ(c.processEnd.calls, 0);
        c.form.GameTick();
        EXPECT_EQ(c.form.lblSaucerz[0].left(), 105);
    }
}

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
    EXPECT_EQ(c.boxes.shown[0].text,
              "this is Zorbex, controls are left, right and up arrows.  press down arrow to reset.");
    EXPECT_EQ(c.boxes.shown[0].title, "Help?");
    EXPECT_EQ(c.boxes.shown[0].buttons, ui::BoxButtons::Ok);
    EXPECT_TRUE(c.form.Timer1.enabled());
}

TEST(Commands, NetFreezesTheFieldAndOpensTheDialog) {
    FieldUnderTest c;
    int dialogs = 0;
    c.form.showNetGame = [&] { ++dialogs; };
    c.form.lblNetgame.onClick();
    c.form.lblNetgame.onClick();
    EXPECT_FALSE(c.form.Timer1.enabled());
    EXPECT_FALSE(c.form.serverTimer.enabled());
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(c.boxes.shown.empty());
}

TEST(Commands, ClientFieldHasNoHelpOrNet) {
    FieldUnderTest c(Role::Client);
    for (const ui::Control& control : c.form.controls())
        EXPECT_TRUE(control.label() != &c.form.lblHelp && control.label() != &c.form.lblNetgame);
}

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
