/*
 * Follows the badges from the host's random roll through the fall of 15 per call to their end, by
 * a ship's pickup or past the bottom of the field. Most tests call MovePowerups directly on a
 * fixture whose random draws are scripted and whose sent texts are recorded. The powerupFalling
 * flag ties the stages together: a spawn sets it, no roll is made while it is set, and a removal
 * clears it. Scripted draws are used up in order, one roll per badge from index 0, with the column
 * drawn straight after a winning roll.
 */
#include <gtest/gtest.h>

#include "fixtures.h"

using namespace field;
using testing_support::FieldUnderTest;

TEST(Powerups, HostRollsOncePerBadgeWhileNoneFalls) {
    FieldUnderTest b;
    b.form.MovePowerups();
    EXPECT_EQ(b.random.reseeds, 5);
    EXPECT_EQ(b.random.draws, 5);
    b.form.play.powerupFalling = kTrue;
    b.form.MovePowerups();
    EXPECT_EQ(b.random.draws, 5);
    FieldUnderTest client(Role::Client);
    client.form.MovePowerups();
    EXPECT_EQ(client.random.draws, 0);
}

// The column is worked out from the width the badge had before the spawn, and only then is the
// width set to 615. For badge 1 that is 0.5 x 4770 - 495 = 1890; setting the width first would
// give 1770.
TEST(Powerups, SpawnReadsTheWidthBeforeSettingItAndFallsAtOnce) {
    struct Case {
        int badge;
        double r;
        float widthBefore;
        int16_t column;
    };
    // r x 4770 - w, rounded half to even.
    const Case cases[] = {{2, 0.5, 615, 1770}, {1, 0.5, 495, 1890}, {0, 0.0, 615, -615},
                          {3, 0.5, 0, 2385}, {4, 0.1, 615, -138}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "badge " << c.badge << ", r " << c.r);
        FieldUnderTest b;
        b.form.play.MaxPlayers = 1;
        b.badge(c.badge).setWidth(c.widthBefore);
        // Losing rolls for the badges before this one: 0.9 counts as 900, far from below 2.
        for (int p = 0; p < c.badge; ++p) b.random.script.push_back(0.9);
        b.random.script.push_back(0.0015);  // the roll: 1.5 < 2
        b.random.script.push_back(c.r);     // the column
        b.form.MovePowerups();
        const ui::Label& l = b.badge(c.badge);
        EXPECT_TRUE(l.visible);
        EXPECT_EQ(l.left(), c.column) << c.badge;
        // The badge starts at 0 and already falls by 15 in the call that spawned it.
        EXPECT_EQ(l.top(), 15);
        EXPECT_EQ(l.width(), 615);
        EXPECT_EQ(l.height(), 255);
        EXPECT_EQ(b.form.play.powerupFalling, kTrue);
        ASSERT_EQ(b.network.sent.size(), 1u);
        // A minus sign takes the place of the space before the column: "q 2 1770", but "q 4-138".
        EXPECT_EQ(b.network.sent[0], "q" + std::string(" ") + std::to_string(c.badge) +
                                         (c.column < 0 ? "" : " ") + std::to_string(c.column));
    }
}

TEST(Powerups, RollAtExactlyTwoFails) {
    FieldUnderTest b;
    b.random.script = {0.002};
    b.form.MovePowerups();
    EXPECT_FALSE(b.badge(0).visible);
}

// Both ships stand at the same place, so only the order of testing decides who gets the badge.
TEST(Powerups, PickupBandAndShipZeroFirst) {
    FieldUnderTest b(Role::Client);
    b.form.play.MaxPlayers = 1;
    b.form.lblShip[0].setLeft(1000);
    b.form.lblShip[1].setLeft(1000);
    b.form.PlacePowerup(2, 900);
    // The start is 2610. The first fall brings the badge's bottom to 2625 + 255 = 2880, level with
    // the ship's top, which is not yet a pickup; the second brings it to 2895, which is.
    b.badge(2).setTop(2880 - 255 - 15);  // after the fall the ship's top is on the band's bottom
    b.form.MovePowerups();
    EXPECT_TRUE(b.badge(2).visible);
    b.form.MovePowerups();
    EXPECT_FALSE(b.badge(2).visible);
    EXPECT_EQ(b.form.play.ship[0].weaponType, 3);
    EXPECT_EQ(b.form.play.ship[0].shotsLeft, 5);
    EXPECT_EQ(b.form.play.ship[1].weaponType, 0);
}

TEST(Powerups, SinglePlayTestsOnlyShipZero) {
    FieldUnderTest b;
    // Keeps the host from rolling, so the badge placed by hand is the only one in play.
    b.form.play.powerupFalling = kTrue;
    b.form.lblShip[1].setLeft(500);
    b.form.lblPowerup[0].place(500, 2700, 615, 255);
    b.form.lblPowerup[0].visible = true;
    b.form.MovePowerups();
    EXPECT_TRUE(b.badge(0).visible);
    EXPECT_EQ(b.form.play.ship[1].weaponType, 0);
}

TEST(Powerups, RemovedPastTheBottomReopensTheRollInTheSameTick) {
    FieldUnderTest b;
    b.form.play.powerupFalling = kTrue;
    b.badge(1).place(100, 3560, 615, 255);
    b.badge(1).visible = true;
    b.form.MovePowerups();  // 3575 > 3570: removed while p = 1
    EXPECT_FALSE(b.badge(1).visible);
    // The next spawn reads this width, so a badge removed before gets its column from r x 4770 -
    // 0.
    EXPECT_EQ(b.badge(1).width(), 0);
    EXPECT_EQ(b.form.play.powerupFalling, kFalse);
    // Badge 0 was passed while the flag was still set, and badge 1 was the one removed, so neither
    // is rolled for.
    EXPECT_EQ(b.random.draws, 3);  // badges 2, 3 and 4 rolled for
}

TEST(Powerups, ANewWeaponReplacesTheOld) {
    FieldUnderTest b;
    b.form.TakePowerup(0, 1);
    // Shots left from the old weapon are not added to the new one's: the count becomes 1, not 3.
    // The weapon type is the badge index plus one.
    b.form.play.ship[1].shotsLeft = 2;
    b.form.TakePowerup(4, 1);
    EXPECT_EQ(b.form.play.ship[1].weaponType, 5);
    EXPECT_EQ(b.form.play.ship[1].shotsLeft, 1);
    b.form.TakePowerup(1, 0);
    EXPECT_EQ(b.form.play.ship[0].weaponType, 2);
    EXPECT_EQ(b.form.play.ship[0].shotsLeft, 8);
}

TEST(Powerups, PlaceIgnoresBadgesOutOfRange) {
    FieldUnderTest b(Role::Client);
    b.form.PlacePowerup(5, 100);
    b.form.PlacePowerup(-1, 100);
    for (int p = 0; p < 5; ++p) EXPECT_FALSE(b.badge(p).visible);
    b.form.PlacePowerup(3, 1200);
    EXPECT_EQ(b.badge(3).left(), 1200);
    EXPECT_EQ(b.badge(3).top(), 0);
}

TEST(Powerups, SpawnSendsItsDropOnlyInANetworkGame) {
    for (int16_t players : {0, 1}) {
        SCOPED_TRACE(players);
        FieldUnderTest b;
        b.form.play.MaxPlayers = players;
        b.random.script = {0.0015, 0.5};  // the roll for badge 0, then its column
        b.form.GameTick();
        EXPECT_TRUE(b.badge(0).visible);
        const std::vector<std::string> drop = {"q 0 1770"};
        // Without a second player the badge still appears, but no text is sent.
        EXPECT_EQ(b.network.sent, players == 1 ? drop : std::vector<std::string>{});
    }
}

TEST(Powerups, ABadgeGoesOnlyOnceItsTopIsPastTheBottom) {
    for (float top : {3555.0f, 3556.0f}) {  // 3570 after the fall stays; 3571 goes
        SCOPED_TRACE(top);
        FieldUnderTest b;
        b.form.play.powerupFalling = kTrue;
        b.badge(0).place(100, top, 615, 255);
        b.badge(0).visible = true;
        b.form.MovePowerups();
        EXPECT_EQ(b.badge(0).visible, top + 15 <= 3570);
    }
}
