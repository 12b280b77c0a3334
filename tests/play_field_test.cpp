// The field window's layout, the tick's ship phase and the keyboard of both roles.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"

using namespace field;
using testing_support::FieldUnderTest;

TEST(FieldLayout, BothRolesAsDesigned) {
    FieldUnderTest host(Role::Host), client(Role::Client);
    EXPECT_EQ(host.form.caption, "Zorbex - Player 1");
    EXPECT_EQ(client.form.caption, "Zorbex - player2");
    EXPECT_EQ(host.form.FieldWidth(), 4770);
    EXPECT_EQ(host.form.FieldHeight(), 3570);
    EXPECT_EQ(host.form.lblShip[0].left(), 2160);
    EXPECT_FALSE(host.form.lblShip[1].visible);
    EXPECT_EQ(client.form.lblShip[0].left(), 2880);
    EXPECT_TRUE(client.form.lblShip[1].visible);
    EXPECT_EQ(host.form.lblSaucerz[5].left(), 3120);
    EXPECT_EQ(host.form.lblSaucerz[5].top(), 1080);
    EXPECT_EQ(host.form.lblSaucerz[0].caption, "a");
    EXPECT_EQ(host.form.lblLevel.caption, "1");
    EXPECT_EQ(host.form.lblPowerup[1].width(), 495);
    EXPECT_EQ(client.form.lblPowerup[4].left(), 2520);
    EXPECT_TRUE(host.form.Timer1.enabled());
    EXPECT_TRUE(host.form.serverTimer.enabled());
    EXPECT_FALSE(client.form.Timer1.enabled());
    EXPECT_EQ(host.form.Timer1.interval(), 10);
    EXPECT_EQ(host.form.serverTimer.interval(), 2000);
}

TEST(FieldLayout, StoredPlacesAreWholeTwips) {
    ui::Label l;
    l.setLeft(10.4);
    EXPECT_EQ(l.left(), 10.0f);
    l.setTop(-3.6);
    EXPECT_EQ(l.top(), -4.0f);
    l.setLeft(1e300);
    EXPECT_EQ(l.left(), 1e9f);
    l.setLeft(std::nan(""));
    EXPECT_EQ(l.left(), 0.0f);
}

TEST(MoveShips, BoundsAreTestedBeforeTheStep) {
    struct Case {
        float left;
        bool leftHeld, rightHeld;
        int ticks;
        float expected;
    };
    const Case cases[] = {
        {0, true, false, 3, 0},        // at the edge: stays
        {10, true, false, 3, -10},     // steps once past the edge, then stops
        {2000, true, true, 5, 2000},   // both held: stays
        {4250, false, true, 3, 4290},  // 4250 + 495 < 4770 steps; 4270 steps; 4290 stops
        {2000, false, true, 2, 2040},
    };
    for (const Case& c : cases) {
        FieldUnderTest f(Role::Host);
        f.form.lblShip[0].setLeft(c.left);
        f.form.play.ship[0].moveLeft = c.leftHeld ? kTrue : kFalse;
        f.form.play.ship[0].moveRight = c.rightHeld ? kTrue : kFalse;
        for (int i = 0; i < c.ticks; ++i) f.form.MoveShips();
        EXPECT_EQ(f.form.lblShip[0].left(), c.expected) << c.left;
    }
}

TEST(MoveShips, TheOtherShipMovesWhileHidden) {
    FieldUnderTest f(Role::Host);
    ASSERT_FALSE(f.form.lblShip[1].visible);
    f.form.play.ship[1].moveLeft = kTrue;
    f.form.MoveShips();
    EXPECT_EQ(f.form.lblShip[1].left(), 2860);
}

TEST(Keyboard, SinglePlaySendsNothingAndSetsFlags) {
    FieldUnderTest f(Role::Host);
    f.press(kKeyLeft);
    EXPECT_EQ(f.form.play.ship[0].moveLeft, kTrue);
    f.release(kKeyLeft);
    EXPECT_EQ(f.form.play.ship[0].moveLeft, kFalse);
    f.press(kKeyRight);
    EXPECT_EQ(f.form.play.ship[0].moveRight, kTrue);
    f.release(kKeyRight);
    f.press(kKeyUp);
    EXPECT_TRUE(f.form.lblLasers[0].visible);
    EXPECT_TRUE(f.network.sent.empty());
}

TEST(Keyboard, NetworkGameSendsEveryRepeat) {
    for (Role role : {Role::Host, Role::Client}) {
        FieldUnderTest f(role);
        // The client sends whatever MaxPlayers holds; the host only while it is 1.
        if (role == Role::Host) f.form.play.MaxPlayers = 1;
        f.press(kKeyLeft);
        f.press(kKeyLeft);
        f.release(kKeyLeft);
        f.press(kKeyRight);
        f.release(kKeyRight);
        f.press(kKeyUp);
        f.press(kKeyUp);  // own shot still flying: nothing
        const std::string place = role == Role::Host ? "w 2160" : "w 2880";
        const std::vector<std::string> expected = {" MoveLeftShipB", " MoveLeftShipB", place,
                                                   " MoveRightShipB", place, " ShootShipB"};
        EXPECT_EQ(f.network.sent, expected);
    }
}

TEST(Keyboard, UpFiresAgainOnlyOnceTheShotHasEnded) {
    FieldUnderTest f(Role::Host);
    f.press(kKeyUp);
    const float firstTop = f.form.lblLasers[0].top();
    f.form.MoveShots();
    f.press(kKeyUp);  // repeat while flying: no new launch
    EXPECT_LT(f.form.lblLasers[0].top(), firstTop);
    f.form.play.ship[0].shotLive = kFalse;
    f.press(kKeyUp);
    EXPECT_EQ(f.form.lblLasers[0].top(), firstTop);
}

TEST(Keyboard, DownRestartsOnReleaseOnTheHostOnly) {
    FieldUnderTest host(Role::Host), client(Role::Client);
    for (FieldUnderTest* f : {&host, &client}) {
        f->form.play.level = 4;
        f->press(kKeyDown);
        EXPECT_EQ(f->form.play.level, 4);
        EXPECT_EQ(f->form.lblSaucerz[0].left(), 120);
        f->release(kKeyDown);
    }
    EXPECT_EQ(host.form.play.level, 0);
    EXPECT_EQ(host.form.lblLevel.caption, " 1");
    EXPECT_NE(host.form.lblSaucerz[0].left(), 120);
    EXPECT_EQ(client.form.play.level, 4);
    EXPECT_EQ(client.form.lblSaucerz[0].left(), 120);
}

TEST(Keyboard, OtherKeysChangeNothing) {
    FieldUnderTest f(Role::Host);
    f.form.play.MaxPlayers = 1;
    for (int16_t key : {int16_t(0), int16_t(13), int16_t(36), int16_t(41), int16_t(65)}) {
        f.press(key);
        f.release(key);
    }
    EXPECT_TRUE(f.network.sent.empty());
    EXPECT_EQ(f.form.play.ship[0].moveLeft, 0);
    EXPECT_EQ(f.form.play.level, 0);
    EXPECT_EQ(f.form.lblSaucerz[0].left(), 120);
}

TEST(RandomDraws, StayBelowOneInSinglePrecision) {
    // Doubles in [1 - 2^-25, 1) round to 1.0f; the rules' draws stay in [0, 1).
    const double draws[] = {0.0, 0.5, 1.0 - std::ldexp(1.0, -24), 1.0 - std::ldexp(1.0, -25),
                            1.0 - std::ldexp(1.0, -26), std::nextafter(1.0, 0.0)};
    for (double d : draws) {
        SCOPED_TRACE(d);
        testing_support::ScriptedRandom random;
        random.script = {d};
        const float r = random.nextSingle();
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
        if (static_cast<float>(d) < 1.0f) EXPECT_EQ(r, static_cast<float>(d));
    }
}
