// Shots and weapons: launches, the shot phase, spread shots, bombs and blasts, hits.
#include <string_view>

#include "field/field_window.h"

namespace field {
namespace {

// FireWeapon copies a row into the ship's shot label and state. From then on the shot phase knows
// a bomb or a piercing shot by its caption alone, so those captions must match the constants
// below.
struct Weapon {
    const char* caption;
    float width, height;
    int16_t speed;
};
constexpr Weapon kWeapons[6] = {
    {"|", 135, 255, 25}, {"l   l", 300, 255, 25}, {"O", 100, 155, 45},
    {"*", 100, 100, 35}, {"@", 200, 300, 20},     {"#", 300, 400, 15},
};
constexpr int16_t kSpread = 3;
constexpr std::string_view kBlast = "<#>";
constexpr std::string_view kBomb = "#";
constexpr std::string_view kPiercing = "@";

// The spread weapon's side shots: slots 2 and 3 for ship 0, 4 and 5 for ship 1.
constexpr int SideShipOf(int slot) { return slot < 4 ? 0 : 1; }
constexpr bool DriftsLeft(int slot) { return slot % 2 == 0; }

}  // namespace

// A destroyed saucer, left at 0 with no height, can never match, so callers need not test
// visibility. The left-edge limit matters for wide blasts: a 495-wide saucer at left 1000 is
// missed by a 1200-wide blast whose left is 505 or less.
bool Overlaps(const ui::Label& target, const ui::Label& probe) {
    return target.top() + target.height() > probe.top() && probe.top() > target.top() &&
           target.left() - target.width() < probe.left() &&
           probe.left() + probe.width() > target.left() &&
           target.left() + target.width() > probe.left();
}

void FieldWindow::FireWeapon(int ship) {
    if (ship < 0 || ship > 1) return;
    ShipState& s = play.ship[ship];
    ui::Label& shot = lblLasers[ship];
    const ui::Label& from = lblShip[ship];
    // Undoes the size 48 that a blast leaves on the label.
    shot.font.size = 8.5f;
    // A count of 1 still fires the special weapon and falls to 0; the next launch lands here,
    // returns to row 0 and leaves the count at -2.
    if (s.shotsLeft == 0) {
        s.weaponType = 0;
        s.shotsLeft = -1;
    }
    const Weapon& w = kWeapons[(s.weaponType >= 0 && s.weaponType < 6) ? s.weaponType : 0];
    shot.setWidth(w.width);
    shot.setHeight(w.height);
    shot.caption = w.caption;
    s.shotSpeed = w.speed;
    if (s.weaponType == kSpread) {
        for (int side = 2 + 2 * ship; side <= 3 + 2 * ship; ++side) {
            ui::Label& spread = lblLasers[side];
            spread.caption = "*";
            spread.setWidth(100);
            spread.setHeight(100);
            spread.setLeft(from.left() + from.width() / 3.0f);
            spread.setTop(from.top() - from.height());
            spread.visible = true;
        }
    }
    s.shotLive = kTrue;
    // With the default weapon the count keeps falling; it stops at the bottom of its
    // range instead of wrapping round to 0, which would mean "special shots used up".
    if (s.shotsLeft > INT16_MIN) --s.shotsLeft;
    shot.visible = true;
    shot.setLeft(from.left() + from.width() / 3.0f);
    shot.setTop(from.top() - from.height());
}

void FieldWindow::endMainShot(int slot) {
    if (slot == 0 || slot == 1) play.ship[slot].shotLive = kFalse;
    lblLasers[slot].visible = false;
}

bool FieldWindow::shotFlies(int i) {
    ui::Label& shot = lblLasers[i];
    // Either ship's live shot keeps the side shots of both flying; once neither has one, they go
    // too.
    const bool anyLive = play.ship[0].shotLive != kFalse || play.ship[1].shotLive != kFalse;
    if (!(shot.top() > 0 && shot.visible && anyLive)) {
        endMainShot(i);
        return false;
    }
    if (i < 2 && shot.caption != kBlast) shot.setTop(shot.top() - play.ship[i].shotSpeed);

    const auto shake = [&] {
        if (shot.caption == kBlast) ShakeBlast(i);
    };
    const auto blastLine = [&] {
        if (shot.caption == kBomb && FieldHeight() / 3.5f > shot.top()) turnIntoBlast(i);
    };
    // The order decides a new blast's first tick: turnIntoBlast already shakes once, leaving 49
    // frames, and on the client the second step shakes it again, leaving 48.
    if (isHost()) {
        shake();
        blastLine();
    } else {
        blastLine();
        shake();
    }

    if (i >= 2) {
        const ShipState& owner = play.ship[SideShipOf(i)];
        if (owner.weaponType == kSpread) {
            // At the spread speed of 35 this is about 11.7 twips sideways and 29.2 up per tick.
            const float sideways = static_cast<float>(owner.shotSpeed) / 3.0f;
            const float climb = static_cast<float>(owner.shotSpeed) / 1.2f;
            shot.setLeft(DriftsLeft(i) ? shot.left() - sideways : shot.left() + sideways);
            shot.setTop(shot.top() - climb);
        }
    }
    return true;
}

// `from.saucer` above 0: the shot `from.shot` has flown already, and meets the saucers
// from that one on (the win box opened at the one before).
bool FieldWindow::MoveShots(TickPlace from) {
    for (int i = from.shot; i < 6; ++i) {
        ui::Label& shot = lblLasers[i];
        const bool flown = i == from.shot && from.saucer > 0;
        if (!flown && !shotFlies(i)) continue;
        for (int16_t k = static_cast<int16_t>(flown ? from.saucer : 0); k < 8; ++k) {
            if (Overlaps(lblSaucerz[k], shot)) {
                KillSaucer(k);
                if (shot.caption != kBlast && shot.caption != kBomb && shot.caption != kPiercing)
                    endMainShot(i);
                // This must precede the bomb test, or a bomb that has just burst would shake twice
                // for one hit.
                if (shot.caption == kBlast) ShakeBlast(i);
                if (shot.caption == kBomb) turnIntoBlast(i);
            }
            // After saucer 3 the same shot resumes at saucer 4; after saucer 7 the next shot
            // starts afresh, with its own flight.
            const TickPlace next{TickPlace::Phase::Shots, k < 7 ? i : i + 1, k < 7 ? k + 1 : 0, from.whole};
            if (!CheckWaveClear(&next)) return false;
        }
    }
    return true;
}

void FieldWindow::turnIntoBlast(int slot) {
    ui::Label& shot = lblLasers[slot];
    shot.setWidth(1200);
    shot.setHeight(900);
    shot.font.size = 48;
    // Moves the corner by half the new size, 600 left and 450 up, so the blast is centred on the
    // bomb's old top left corner.
    shot.setLeft(shot.left() - shot.width() / 2.0f);
    shot.setTop(shot.top() - shot.height() / 2.0f);
    shot.caption = kBlast;
    // One counter serves both ships: two blasts at once use it up together.
    play.blastFrames = 50;
    ShakeBlast(slot);
}

void FieldWindow::ShakeBlast(int slot) {
    ui::Label& blast = lblLasers[slot];
    if (play.blastFrames <= 0) {
        endMainShot(slot);
        return;
    }
    ui::Random& random = services_.random;
    random.reseed();
    // Each axis gets two separately drawn nudges in opposite directions, so the blast jitters
    // around its place.
    blast.setLeft(blast.left() - 100.0f * random.nextSingle());
    blast.setLeft(blast.left() + 100.0f * random.nextSingle());
    blast.setTop(blast.top() - 100.0f * random.nextSingle());
    blast.setTop(blast.top() + 100.0f * random.nextSingle());
    --play.blastFrames;
}

}  // namespace field
