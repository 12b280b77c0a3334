/*
 * Exercises launching and moving shots, together with the overlap test that decides a hit.
 * FireWeapon sets a shot's look, place and speed from the ship's weapon, and MoveShots then
 * advances all six slots by one tick: 0 and 1 are the ships' own shots, 2 and 3 the side shots of
 * ship 0, 4 and 5 those of ship 1. The tests launch first and only then move a shot by hand,
 * because a launch overwrites its place. Both ships share one count of blast frames.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"

using namespace field;
using testing_support::FieldUnderTest;

TEST(FireWeapon, EachWeaponsLookAndSpeed) {
    struct Case {
        int16_t weapon;
        const char* caption;
        float width, height;
        int16_t speed;
    };
    const Case cases[] = {{0, "|", 135, 255, 25}, {1, "l   l", 300, 255, 25}, {2, "O", 100, 155, 45},
                          {3, "*", 100, 100, 35}, {4, "@", 200, 300, 20},    {5, "#", 300, 400, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        FieldUnderTest s;
        s.saucersAside();
        s.arm(0, c.weapon, 3);
        // The size a blast leaves behind; the launch has to bring it back to 8.5, or the next shot
        // would be drawn in the large type.
        s.shot(0).font.size = 48;
        s.form.FireWeapon(0);
        EXPECT_EQ(s.shot(0).caption, c.caption);
        EXPECT_EQ(s.shot(0).width(), c.width);
        EXPECT_EQ(s.shot(0).height(), c.height);
        EXPECT_EQ(s.ship(0).shotSpeed, c.speed);
        EXPECT_EQ(s.shot(0).font.size, 8.5f);
        // One ship height above the ship, a third of its width in from its left edge.
        EXPECT_EQ(s.shot(0).left(), 2160 + 165);
        // The start does not depend on the shot's own height: the 400 high bomb begins at 2625
        // just like the 100 high star.
        EXPECT_EQ(s.shot(0).top(), 2880 - 255);
        EXPECT_TRUE(s.shot(0).visible);
        EXPECT_EQ(s.ship(0).shotLive, kTrue);
        EXPECT_EQ(s.ship(0).shotsLeft, 2);
        // Only weapon 3 uses the side slots.
        EXPECT_EQ(s.shot(2).visible, c.weapon == 3);
        EXPECT_EQ(s.shot(3).visible, c.weapon == 3);
    }
}

TEST(FireWeapon, SpecialShotsThenFallback) {
    FieldUnderTest s;
    s.saucersAside();
    s.arm(0, 1, 8);
    for (int n = 1; n <= 8; ++n) {
        s.form.FireWeapon(0);
        EXPECT_EQ(s.shot(0).caption, "l   l") << n;
    }
    // The ninth launch finds the count at 0, falls back to weapon 0 and leaves -2, so the count
    // does not rest at 0 and trigger the fallback again.
    s.form.FireWeapon(0);
    EXPECT_EQ(s.shot(0).caption, "|");
    EXPECT_EQ(s.ship(0).weaponType, 0);
    EXPECT_EQ(s.ship(0).shotsLeft, -2);
}

TEST(FireWeapon, FirstLaunchUsesTheDefaultAndCountNeverReturnsToZero) {
    FieldUnderTest s;
    s.saucersAside();
    s.form.FireWeapon(1);
    EXPECT_EQ(s.ship(1).shotsLeft, -2);
    // Counting down from -2 this often would reach -40002, which an int16_t cannot hold; wrapped
    // round it would be 25534 and later come down to 0 again. The count has to stop at INT16_MIN
    // instead.
    for (int n = 0; n < 40000; ++n) s.form.FireWeapon(1);
    EXPECT_EQ(s.ship(1).shotsLeft, INT16_MIN);
    EXPECT_EQ(s.ship(1).weaponType, 0);
    EXPECT_EQ(s.shot(1).caption, "|");
}

TEST(FireWeapon, SpreadSideShotsOfShipOne) {
    FieldUnderTest s;
    s.saucersAside();
    s.arm(1, 3, 5);
    // The ship is moved before the launch because the side shots take their start from where it
    // stands at that moment.
    s.form.lblShip[1].setLeft(900);
    s.form.FireWeapon(1);
    for (int slot : {4, 5}) {
        EXPECT_TRUE(s.shot(slot).visible);
        EXPECT_EQ(s.shot(slot).caption, "*");
        EXPECT_EQ(s.shot(slot).left(), 900 + 165);
        EXPECT_EQ(s.shot(slot).width(), 100);
    }
    EXPECT_FALSE(s.shot(2).visible);
}

TEST(MoveShots, PlainShotClimbsAndEndsAtTheTop) {
    FieldUnderTest s;
    s.saucersAside();
    s.form.FireWeapon(0);
    s.shot(0).setTop(20);
    s.form.MoveShots();
    EXPECT_EQ(s.shot(0).top(), -5);  // still tested in this step
    EXPECT_TRUE(s.shot(0).visible);
    // The end is checked at the start of a step, so the shot at -5 goes only now, one tick after
    // leaving the field.
    s.form.MoveShots();
    EXPECT_FALSE(s.shot(0).visible);
    EXPECT_EQ(s.ship(0).shotLive, kFalse);
}

TEST(MoveShots, PiercingShotFliesOn) {
    FieldUnderTest s;
    s.saucersAside();
    s.arm(0, 4, 3);
    s.form.FireWeapon(0);
    s.form.lblSaucerz[0].place(2200, 2400, 495, 375);
    s.form.MoveShots();
    EXPECT_FALSE(s.form.lblSaucerz[0].visible);
    EXPECT_TRUE(s.shot(0).visible);
    EXPECT_EQ(s.ship(0).shotLive, kTrue);
    // The shot hit the saucer at 2605 and keeps both its place and its live flag, unlike a plain
    // shot.
    EXPECT_EQ(s.shot(0).top(), 2625 - 20);
}

TEST(MoveShots, ShotAboveTheSaucersTopEdgeMisses) {
    FieldUnderTest s;
    s.saucersAside();
    s.form.FireWeapon(0);
    s.form.lblSaucerz[0].place(2200, 2600, 495, 375);  // shot top 2600: not strictly inside
    s.form.MoveShots();
    EXPECT_TRUE(s.form.lblSaucerz[0].visible);
}

TEST(MoveShots, BombTurnsIntoBlastAtTheLineInEachRolesOrder) {
    // FieldHeight / 3.5 = 1020: a bomb climbing below it turns into a blast, which the
    // host shakes once in that step and the client twice.
    for (Role role : {Role::Host, Role::Client}) {
        SCOPED_TRACE(role == Role::Host ? "host field" : "client field");
        FieldUnderTest s(role);
        s.saucersAside();
        s.arm(0, 5, 1);
        s.form.FireWeapon(0);
        // The line is crossed in this one step, so the count shows exactly what the turning step
        // does: 50 less one shake on the host, less two on the client.
        s.shot(0).setTop(1030);
        s.form.MoveShots();  // climbs to 1015 < 1020
        EXPECT_EQ(s.shot(0).caption, "<#>");
        EXPECT_EQ(s.shot(0).width(), 1200);
        EXPECT_EQ(s.shot(0).height(), 900);
        EXPECT_EQ(s.shot(0).font.size, 48);
        EXPECT_EQ(s.form.play.blastFrames, role == Role::Host ? 49 : 48);
        // Each shake reseeds once, so this counts the shakes independently of the frame count.
        EXPECT_EQ(s.random.reseeds, role == Role::Host ? 1 : 2);
        // Each shake with r = 0.5 moves -50 +50, so the blast centres on the old corner.
        EXPECT_EQ(s.shot(0).top(), 1015 - 450);
    }
}

TEST(MoveShots, BombTurnsIntoBlastAtAHit) {
    FieldUnderTest s;
    s.saucersAside();
    s.arm(0, 5, 1);
    s.form.FireWeapon(0);  // 300 x 400 at 2325, 2625 -> 2610
    // Far below the blast line, so only the hit can turn the bomb here.
    s.form.lblSaucerz[0].place(2300, 2500, 495, 375);
    s.form.MoveShots();
    EXPECT_FALSE(s.form.lblSaucerz[0].visible);
    EXPECT_EQ(s.shot(0).caption, "<#>");
    // Half the blast's width of 1200, which centres it on the bomb's left edge.
    EXPECT_EQ(s.shot(0).left(), 2325 - 600);
    EXPECT_EQ(s.form.play.blastFrames, 49);
}

TEST(MoveShots, BlastShakesFiftyTimesThenGoes) {
    FieldUnderTest s;
    s.saucersAside();
    s.arm(0, 5, 1);
    s.form.FireWeapon(0);
    s.shot(0).setTop(1030);
    s.form.MoveShots();  // turned and shaken once
    int ticks = 1;
    // The limit only ends the loop if the blast were never removed.
    while (s.shot(0).visible && ticks < 100) {
        s.form.MoveShots();
        ++ticks;
    }
    // 50 shakes, removed by the 51st call.
    EXPECT_EQ(ticks, 51);
    EXPECT_EQ(s.ship(0).shotLive, kFalse);
    EXPECT_EQ(s.random.reseeds, 50);
}

TEST(MoveShots, SpreadShotsDriftAndStopWithAnotherWeapon) {
    FieldUnderTest s;
    s.saucersAside();
    s.arm(0, 3, 5);
    s.form.FireWeapon(0);
    const float left2 = s.shot(2).left(), left3 = s.shot(3).left(), top = s.shot(2).top();
    s.form.MoveShots();
    // Sideways by a third of the speed, up by the speed over 1.2: from 2325 and 2625 slot 2 goes
    // to 2313 and 2596, slot 3 to 2337.
    EXPECT_EQ(s.shot(2).left(), std::nearbyint(left2 - 35.0f / 3));
    EXPECT_EQ(s.shot(3).left(), std::nearbyint(left3 + 35.0f / 3));
    EXPECT_EQ(s.shot(2).top(), std::nearbyint(top - 35.0f / 1.2f));
    // The side shots move only while their ship holds weapon 3, so once it is changed they hang
    // where they are, still visible.
    s.form.TakePowerup(0, 0);
    const float stopped = s.shot(2).left();
    s.form.MoveShots();
    EXPECT_EQ(s.shot(2).left(), stopped);
    EXPECT_TRUE(s.shot(2).visible);
}

TEST(MoveShots, SideShotsVanishOnceNoShotIsLive) {
    FieldUnderTest s;
    s.saucersAside();
    s.arm(0, 3, 5);
    s.form.FireWeapon(0);
    // Ending the main shot by hand shows that the side shots depend on the ship's live flag and
    // not on their own place.
    s.ship(0).shotLive = kFalse;
    s.form.MoveShots();
    for (int slot : {0, 2, 3}) EXPECT_FALSE(s.shot(slot).visible) << slot;
}

TEST(Overlaps, FiveStrictComparisons) {
    struct Case {
        // The first four values are the target's left, top, width and height, the next four the
        // probe's.
        float tl, tt, tw, th, pl, pt, pw, ph;
        bool hits;
        const char* what;
    };
    // The probe's top edge has to lie strictly inside the target's height, and its bottom edge is
    // not looked at. Sideways the two have to overlap, and the probe may also start less than one
    // target width to the left: 1000 - 495 = 505 misses, though the blast's body covers the
    // saucer.
    const Case cases[] = {
        {1000, 1000, 495, 375, 1100, 1100, 135, 255, true, "inside"},
        {1000, 1000, 495, 375, 1100, 1000, 135, 255, false, "top edge on the target's top"},
        {1000, 1000, 495, 375, 1100, 1375, 135, 255, false, "top edge on the target's bottom"},
        {1000, 1000, 495, 375, 1100, 900, 135, 255, false, "top edge above, body over it"},
        {1000, 1000, 495, 375, 865, 1100, 135, 255, false, "right edge touches the left"},
        {1000, 1000, 495, 375, 866, 1100, 135, 255, true, "one twip of overlap at the left"},
        {1000, 1000, 495, 375, 1495, 1100, 135, 255, false, "left edge on the right edge"},
        {1000, 1000, 495, 375, 506, 1100, 1200, 900, true, "blast 494 left of the saucer"},
        {1000, 1000, 495, 375, 505, 1100, 1200, 900, false, "blast 495 left: comparison 3"},
        {0, 0, 0, 0, 0, 0, 135, 255, false, "destroyed saucer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Label target, probe;
        target.place(c.tl, c.tt, c.tw, c.th);
        probe.place(c.pl, c.pt, c.pw, c.ph);
        EXPECT_EQ(Overlaps(target, probe), c.hits) << c.what;
    }
}

TEST(MoveShots, EntryTestNeedsATopAboveZero) {
    // At 0 the shot ends without moving; at 1 it still flies this tick and stands at -24.
    for (float top : {0.0f, 1.0f}) {
        SCOPED_TRACE(top);
        FieldUnderTest s;
        s.saucersAside();
        s.form.FireWeapon(0);
        s.shot(0).setTop(top);
        s.form.MoveShots();
        EXPECT_EQ(s.shot(0).visible, top > 0);
        EXPECT_EQ(s.ship(0).shotLive, top > 0 ? kTrue : kFalse);
        if (top > 0) {
            EXPECT_EQ(s.shot(0).top(), top - 25);
        }
    }
}

TEST(MoveShots, BombTurnsIntoBlastOnlyBelowTheBlastLine) {
    // FieldHeight / 3.5 is 1020: a bomb climbing 15 to exactly 1020 stays a bomb.
    for (Role role : {Role::Host, Role::Client}) {
        // From 1035 the bomb lands on 1020 itself and stays; from 1034 it reaches 1019 and turns.
        for (float start : {1035.0f, 1034.0f}) {
            SCOPED_TRACE(::testing::Message() << (role == Role::Host ? "host " : "client ") << start);
            FieldUnderTest s(role);
            s.saucersAside();
            s.arm(0, 5, 1);
            s.form.FireWeapon(0);
            s.shot(0).setTop(start);
            s.form.MoveShots();
            EXPECT_EQ(s.shot(0).caption, start - 15 < 1020 ? "<#>" : "#");
        }
    }
}

namespace {

// Ship 0's shot as a blast at Top 1000 with `frames` shakes left.
ui::Label& BlastInFlight(FieldUnderTest& s, float left, int16_t frames) {
    // The state is written directly, without a launch, so the ship's weapon and count of shots
    // stay as they were.
    ui::Label& blast = s.shot(0);
    blast.caption = "<#>";
    blast.place(left, 1000, 1200, 900);
    blast.visible = true;
    s.ship(0).shotLive = kTrue;
    // The count belongs to the field, not to this shot, so it applies to a blast of the other ship
    // as well.
    s.form.play.blastFrames = frames;
    return blast;
}

}  // namespace

TEST(MoveShots, TwoSaucersHitInOneTick) {
    // A plain shot ends, but takes every saucer it overlaps in that tick; a blast stays and
    // shakes once more for every hit (r = 0.9 leaves it in place).
    struct Case {
        const char* what;
        bool blast;
        int first, second;  // the saucers in the shot's way, and where they are
        float firstLeft, firstTop, secondLeft, secondTop;
        bool shotStays;
        // From 30, one shake for the tick and one for each of two hits leave 27, with three
        // reseeds.
        int16_t blastFramesAfter;
        int reseeds;
    };
    const Case cases[] = {
        // The plain shot at 2325, 2625 climbs to 2600.
        {"plain shot", false, 1, 6, 2200, 2400, 2300, 2500, false, 0, 0},
        {"blast", true, 0, 4, 2100, 900, 1700, 950, true, 27, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FieldUnderTest s;
        s.saucersAside();
        if (c.blast)
            BlastInFlight(s, 2000, 30);
        else
            s.form.FireWeapon(0);
        s.form.lblSaucerz[c.first].place(c.firstLeft, c.firstTop, 495, 375);
        s.form.lblSaucerz[c.second].place(c.secondLeft, c.secondTop, 495, 375);
        s.form.MoveShots();
        EXPECT_FALSE(s.form.lblSaucerz[c.first].visible);
        EXPECT_FALSE(s.form.lblSaucerz[c.second].visible);
        EXPECT_EQ(s.form.play.dead, 2);
        EXPECT_EQ(s.shot(0).visible, c.shotStays);
        EXPECT_EQ(s.ship(0).shotLive, c.shotStays ? kTrue : kFalse);
        EXPECT_EQ(s.form.play.blastFrames, c.blastFramesAfter);
        EXPECT_EQ(s.random.reseeds, c.reseeds);
        if (c.blast) {
            EXPECT_EQ(s.shot(0).left(), 2000);
        }
    }
}

TEST(MoveShots, ASecondBlastResetsTheSharedCount) {
    FieldUnderTest s;
    s.saucersAside();
    // Ten shakes left would end this blast soon, but the second one resets the shared count and so
    // prolongs it.
    ui::Label& first = BlastInFlight(s, 200, 10);
    s.arm(1, 5, 1);
    s.form.FireWeapon(1);
    s.shot(1).setTop(1030);  // crosses the blast line in this step
    s.form.MoveShots();
    EXPECT_EQ(s.shot(1).caption, "<#>");
    // Slot 0 shook 10 -> 9 first; then the new blast set 50 and shook once.
    EXPECT_EQ(s.form.play.blastFrames, 49);
    s.form.MoveShots();
    // Two blasts in flight take two from the count in each tick.
    EXPECT_EQ(s.form.play.blastFrames, 47);
    EXPECT_TRUE(first.visible);
}

TEST(MoveShots, EachShipsSideShotsFollowThatShipsWeapon) {
    FieldUnderTest s;
    s.saucersAside();
    s.arm(1, 3, 5);
    s.form.FireWeapon(1);  // ship 1 at 2880: side shots at 3045, 2625, speed 35
    s.form.FireWeapon(0);  // ship 0's default weapon, speed 25
    s.form.MoveShots();
    EXPECT_EQ(s.shot(4).left(), std::nearbyint(3045 - 35.0f / 3));
    EXPECT_EQ(s.shot(5).left(), std::nearbyint(3045 + 35.0f / 3));
    EXPECT_EQ(s.shot(4).top(), std::nearbyint(2625 - 35.0f / 1.2f));
    // Ship 0 takes the spread weapon, ship 1 another one: only slots 2 and 3 would move.
    s.arm(0, 3, 5);
    // The speed is otherwise set by a launch, and ship 0 does not launch with the new weapon here.
    s.ship(0).shotSpeed = 35;
    s.form.TakePowerup(0, 1);
    const float left4 = s.shot(4).left(), top4 = s.shot(4).top();
    s.form.MoveShots();
    // Ship 0 now holds the spread weapon, so a mix-up of the two ships' weapons would move these
    // slots.
    EXPECT_EQ(s.shot(4).left(), left4);
    EXPECT_EQ(s.shot(4).top(), top4);
    EXPECT_TRUE(s.shot(4).visible);
}
