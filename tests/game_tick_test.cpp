// What one tick is made of: its four phases, in their order, each run to the end even
// when a box opens in the middle of one of them.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "ui/boxes.h"

using namespace field;
using testing_support::FieldUnderTest;

namespace {

// Where the ship, the main shot and a falling badge stand at a moment of the tick.
struct Snapshot {
    float ship = -1, shot = -1, badge = -1;
};

// A host field in single play with the ship moving left, its shot in flight and badge 0
// falling, so that each phase leaves a mark.
struct TickUnderTest : FieldUnderTest {
    TickUnderTest() {
        for (ui::Label& s : form.lblSaucerz) s.place(4000, 100, 495, 375);
        ship(0).moveLeft = kTrue;  // 2160 -> 2140 in the ship phase
        form.FireWeapon(0);        // at 2325, 2625; 2600 after the shot phase
        badge(0).place(100, 500, 615, 255);
        badge(0).visible = true;  // 515 after the powerup phase
        form.play.powerupFalling = kTrue;
        boxes.whileOpen = [this] { atBox = {form.lblShip[0].left(), shot(0).top(), badge(0).top()}; };
    }
    Snapshot atBox;
};

}  // namespace

TEST(GameTick, TheLoseBoxOpensInTheFirstPhaseAndTheTickGoesOn) {
    TickUnderTest t;
    t.form.lblSaucerz[0].setTop(3000);  // past the lose line
    t.form.GameTick();
    ASSERT_EQ(t.boxes.shown.size(), 1u);
    EXPECT_EQ(t.boxes.shown[0].text, ui::BoxText(ui::Box::Lost));
    // Nothing else of the tick had run when the saucers marched.
    EXPECT_EQ(t.atBox.ship, 2160);
    EXPECT_EQ(t.atBox.shot, 2625);
    EXPECT_EQ(t.atBox.badge, 500);
    // After Yes the rest of the tick ran: the ship moved, the new wave ended the shot,
    // the badge fell.
    EXPECT_EQ(t.form.lblShip[0].left(), 2140);
    EXPECT_FALSE(t.shot(0).visible);
    EXPECT_EQ(t.badge(0).top(), 515);
}

TEST(GameTick, SaucersMarchIntoTheShotAfterTheShipMovedAndBeforeTheBadgeFalls) {
    TickUnderTest t;
    t.form.play.level = 9;
    for (int16_t k = 0; k < 7; ++k) t.form.KillSaucer(k);
    // Right of the shot; only its march of 150 brings it onto it.
    t.form.lblSaucerz[7].place(2325 + 135 + 50, 2400, 495, 375);
    t.form.GameTick();
    ASSERT_EQ(t.boxes.shown.size(), 1u);
    EXPECT_EQ(t.boxes.shown[0].text, ui::BoxText(ui::Box::Won));
    EXPECT_EQ(t.atBox.ship, 2140);
    EXPECT_EQ(t.atBox.badge, 500);
    EXPECT_EQ(t.badge(0).top(), 515);
    EXPECT_EQ(t.form.play.level, 0);
}
