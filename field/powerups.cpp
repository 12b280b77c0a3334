// Powerups: the host's roll and spawn, the client's placement, the fall and the pickups.
#include "field/field_window.h"
#include "number/number_text.h"

namespace field {
namespace {

// Indexed by badge 0 to 4. TakePowerup stores weapon type badge + 1 beside this count, so badge 2
// gives weapon type 3 with 5 shots.
constexpr int16_t kShotsGiven[5] = {8, 8, 5, 3, 1};

}  // namespace

// On the host each of the five slots rolls while nothing is falling, with a chance of 2 in 1000.
// The flag set on a spawn keeps later slots from rolling too.
void FieldWindow::MovePowerups() {
    for (int p = 0; p < 5; ++p) {
        if (isHost() && play.powerupFalling == kFalse) {
            services_.random.reseed();
            const float roll = services_.random.nextSingle() * 1000.0f;
            if (roll < 2.0f) {
                SpawnPowerup(p);
                play.powerupFalling = kTrue;
            }
        }
        ui::Label& badge = lblPowerup[p];
        if (!badge.visible) continue;
        badge.setTop(badge.top() + 15.0f);
        const int lastShip = networkGameOn() ? 1 : 0;
        for (int m = 0; m <= lastShip; ++m) {
            if (Overlaps(badge, lblShip[m])) {
                TakePowerup(p, m);
                // The emptied box has no height, so Overlaps fails for the next ship and one badge
                // cannot arm both.
                removePowerup(p);
            } else if (badge.top() > FieldHeight()) {
                removePowerup(p);
            }
        }
    }
}

void FieldWindow::removePowerup(int badge) {
    ui::Label& b = lblPowerup[badge];
    b.place(0, 0, 0, 0);
    b.visible = false;
    if (isHost()) play.powerupFalling = kFalse;
}

void FieldWindow::SpawnPowerup(int badge) {
    ui::Label& b = lblPowerup[badge];
    const float w = b.width();
    const float r = services_.random.nextSingle();
    const int16_t column = number::RoundToInt16(r * FieldWidth() - w);
    PlacePowerup(badge, column);
    // The rounded column is sent rather than the roll, so the client needs no random number to
    // match it.
    if (networkGameOn()) hostNetwork_->SendPowerupDrop(static_cast<int16_t>(badge), column);
}

void FieldWindow::PlacePowerup(int badge, int16_t column) {
    if (badge < 0 || badge > 4) return;
    ui::Label& b = lblPowerup[badge];
    b.setWidth(615);
    b.setHeight(255);
    b.visible = true;
    b.setTop(0);
    b.setLeft(column);
}

// A badge that is already showing keeps its height on the field; only its column is corrected.
void FieldWindow::CorrectPowerup(int badge, int16_t column, bool onField) {
    if (badge < 0 || badge > 4) return;
    ui::Label& b = lblPowerup[badge];
    if (!onField) {
        if (b.visible) removePowerup(badge);
    } else if (!b.visible) {
        PlacePowerup(badge, column);
    } else {
        b.setLeft(column);
    }
}

// Neither index is checked here. A pickup replaces the shots left and does not add to them.
void FieldWindow::TakePowerup(int badge, int ship) {
    play.ship[ship].weaponType = static_cast<int16_t>(badge + 1);
    play.ship[ship].shotsLeft = kShotsGiven[badge];
}

}  // namespace field
