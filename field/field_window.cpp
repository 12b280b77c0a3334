#include "field/field_window.h"

#include "number/number_text.h"

namespace field {
namespace {

struct At {
    float left, top;
};

const ui::Color kRed = ui::Color::Rgb(255, 0, 0);
const ui::Color kBlack = ui::Color::Rgb(0, 0, 0);
const ui::Color kDefault{};
const ui::Color kYellow = ui::Color::Rgb(255, 255, 0);
const ui::Color kCommandBack = ui::Color::Rgb(128, 64, 64);

// The index is the saucer's number, the same on both fields, so MirrorSaucer can address a saucer
// by it.
constexpr At kSaucerPlaces[8] = {{120, 240},   {2640, 240}, {1080, 1320}, {2040, 1080},
                                 {840, 240},   {3120, 1080}, {1680, 360}, {480, 840}};

struct BadgeDesign {
    const char* caption;
    float width;
    At host, client;
};
constexpr BadgeDesign kBadges[5] = {
    {"<[ l   l ]>", 615, {1440, 840}, {1440, 840}},
    {"<[ O ]>", 495, {2640, 840}, {2640, 840}},
    {"<[*V*]>", 615, {1680, 1680}, {1680, 1560}},
    {"<[-@-]>", 615, {2760, 1680}, {2760, 1560}},
    {"<[{#}]>", 615, {2280, 2040}, {2520, 2040}},
};

struct SpriteDesign {
    At at;
    bool visible;
    ui::Color color;
};
// Ships and shots per role: the hosting player's sprites are black, the joining player's red.
const SpriteDesign kHostShips[2] = {{{2160, 2880}, true, kDefault}, {{2880, 2880}, false, kRed}};
// Index 0 is the local player's own ship in either role, so this table swaps the host's two
// places: the client's red ship at 2880 comes first, the host's black one at 2160 second. Here
// both show from the start, while the host's ship 1 stays hidden until ShowOtherShip.
const SpriteDesign kClientShips[2] = {{{2880, 2880}, true, kRed}, {{2160, 2880}, true, kBlack}};
// Slots 0 and 1 belong beside ships 0 and 1, 240 twips in from the ship's left edge (2160 + 240 =
// 2400). Slots 2 and 3 carry ship 0's colour, 4 and 5 ship 1's.
const SpriteDesign kHostShots[6] = {{{2400, 2640}, false, kDefault}, {{3120, 2640}, false, kRed},
                                    {{3600, 2280}, false, kDefault}, {{3840, 2280}, false, kDefault},
                                    {{3600, 2040}, false, kRed},     {{3840, 2040}, false, kRed}};
const SpriteDesign kClientShots[6] = {{{3120, 2640}, false, kRed},   {{2400, 2640}, false, kBlack},
                                      {{3480, 2040}, false, kRed},   {{3720, 2040}, false, kRed},
                                      {{3480, 2400}, false, kBlack}, {{3720, 2400}, false, kBlack}};

void dress(ui::Label& l, const char* caption, float left, float top, float width, float height,
           bool visible, ui::Alignment alignment, ui::BackStyle back) {
    l.caption = caption;
    l.place(left, top, width, height);
    l.visible = visible;
    l.alignment = alignment;
    l.backStyle = back;
}

// A ship or a shot: centred, 255 high, placed and coloured by its role's design.
void dress(ui::Label& l, const SpriteDesign& d, const char* caption, float width, ui::BackStyle back) {
    dress(l, caption, d.at.left, d.at.top, width, 255, d.visible, ui::Alignment::Center, back);
    l.foreColor = d.color;
}

// What lies over what: the commands beneath, so that a saucer at the right edge or a ship
// behind "net" is seen, and the sprites over them: saucers, badges, shots, ships on top.
enum Layer : int { kCommandLayer, kSaucerLayer, kBadgeLayer, kShotLayer, kShipLayer };

}  // namespace

FieldWindow::FieldWindow(Role role_, FieldServices services)
    : ui::Window(role_ == Role::Host ? "Zorbex - Player 1" : "Zorbex - player2",
                 ui::FrameKind::FixedSingle, 4680, 3195),
      role(role_),
      services_(services) {
    layOut();
    addTimer(Timer1);
    Timer1.onTick = [this] {
        // Read ahead of the rules, so that input taken now counts in this tick and not 10 ms
        // later.
        if (services_.input) services_.input->readNow();
        GameTick();
    };
    if (isHost()) {
        addTimer(serverTimer);
        serverTimer.onTick = [this] {
            if (!ended_) hostNetwork_->ServerTick();
        };
        // Only the host field runs from its construction; the client's tick stands until something
        // starts it, as RunField does.
        Timer1.start();
        serverTimer.start();
    }
}

void FieldWindow::layOut() {
    using ui::Alignment;
    using ui::BackStyle;
    for (int i = 0; i < 8; ++i) {
        ui::Label& s = add(lblSaucerz[i]);
        dress(s, "a", kSaucerPlaces[i].left, kSaucerPlaces[i].top, 495, 375, true, Alignment::Center,
              BackStyle::Transparent);
        s.font = ui::Font{"Wingdings", 18};
        s.layer = kSaucerLayer;
        // A hit shows for a moment where the saucer was; the saucer that came down is
        // marked while the lose box asks.
        s.markedWhereGone = true;
        s.markedWhile = [this, i] { return saucerDown_ == i; };
    }
    for (int p = 0; p < 5; ++p) {
        const At at = isHost() ? kBadges[p].host : kBadges[p].client;
        dress(add(lblPowerup[p]), kBadges[p].caption, at.left, at.top, kBadges[p].width, 255, false,
              Alignment::Center, BackStyle::Opaque);
        lblPowerup[p].layer = kBadgeLayer;
        lblPowerup[p].markedWhereGone = true;  // where a ship took it
    }
    for (int i = 0; i < 6; ++i) {
        dress(add(lblLasers[i]), isHost() ? kHostShots[i] : kClientShots[i], "|", 135, BackStyle::Transparent);
        lblLasers[i].layer = kShotLayer;
    }
    for (int i = 0; i < 2; ++i) {
        dress(add(lblShip[i]), isHost() ? kHostShips[i] : kClientShips[i], "<l|^|l>", 495, BackStyle::Opaque);
        lblShip[i].layer = kShipLayer;
        // The ships move only by a player's key or a message: that first step is what a
        // player waits for.
        lblShip[i].drawnAtOnce = true;
    }
    dress(add(lblLevel), "1", 4200, 2520, 495, 255, true, Alignment::Left, BackStyle::Opaque);
    lblLevel.border = true;
    dress(add(lblExit), "Exit", 4320, 2160, 255, 255, true, Alignment::Left, BackStyle::Opaque);
    lblExit.foreColor = kYellow;
    lblExit.backColor = kCommandBack;
    lblExit.onClick = [this] { ExitCommand(); };
    // Closing a field through its frame is Exit: no game goes on unseen.
    onCloseRequest = [this] { ExitCommand(); };
    if (isHost()) {
        dress(add(lblNetgame), "net", 4200, 2880, 375, 255, true, Alignment::Center, BackStyle::Opaque);
        lblNetgame.foreColor = kYellow;
        lblNetgame.backColor = kCommandBack;
        lblNetgame.onClick = [this] { NetCommand(); };
        dress(add(lblHelp), "?", 0, 3000, 135, 255, true, Alignment::Left, BackStyle::Opaque);
        lblHelp.foreColor = ui::Color::Rgb(64, 0, 64);
        lblHelp.backColor = ui::Color::Rgb(0, 192, 192);
        lblHelp.onClick = [this] { HelpCommand(); };
    } else {
        lblNetgame.visible = lblHelp.visible = false;
    }
    for (ui::Label* command : {&lblLevel, &lblExit, &lblNetgame, &lblHelp}) command->layer = kCommandLayer;
}

void FieldWindow::endProgram() {
    // Set before endNow, so that any event still handled during or after that call finds the rules
    // closed.
    ended_ = true;
    services_.processEnd.endNow();
}

void FieldWindow::showBox(ui::Box box, ui::BoxButtons buttons, std::function<void(ui::BoxAnswer)> then) {
    ++boxesUp_;
    services_.boxes.raise(
        *this, box, buttons,
        [this, then = std::move(then)](ui::BoxAnswer answer) {
            --boxesUp_;
            if (then) then(answer);
        },
        [this] {
            // Nothing of the rules runs once the process has been told to end (a stand-in
            // of the end returns): a box that waits then never opens.
            if (ended_) --boxesUp_;
            return !ended_;
        });
}

void FieldWindow::holdTick(ui::Box box, ui::BoxButtons buttons, std::function<void(ui::BoxAnswer)> then,
                           std::optional<TickPlace> rest) {
    tickWaits_ = true;
    showBox(box, buttons, [this, then = std::move(then), rest](ui::BoxAnswer answer) {
        tickWaits_ = false;
        then(answer);
        if (rest && !ended_) runTick(*rest);
    });
}

void FieldWindow::GameTick() {
    // A tick that opened the lose or the win box goes on once it is answered; none runs
    // meanwhile. In single play the field also stands still behind any other box of its
    // own, and goes on where it stood; in a game for two one player's Help or Exit box
    // does not stop the other's game.
    if (ended_ || tickWaits_ || (boxOpen() && !networkGameOn())) return;
    runTick({TickPlace::Phase::Saucers, 0, 0, true});
}

void FieldWindow::runTick(TickPlace from) {
    if (from.phase == TickPlace::Phase::Saucers) {
        if (!MarchSaucers(from.saucer, from.whole) || !from.whole) return;
        MoveShips();
        from = {TickPlace::Phase::Shots, 0, 0, true};
    }
    if (!MoveShots(from) || !from.whole) return;
    MovePowerups();
}

// Moves both ships 20 twips a tick, hidden or not. The edge is tested before the step, so a ship
// at 2160 stops at exactly 0 after 108 ticks, but one at 10 ends at -10. With both flags set, away
// from the edges, the two steps cancel out.
void FieldWindow::MoveShips() {
    const float fieldWidth = FieldWidth();
    for (int i = 0; i < 2; ++i) {
        ui::Label& ship = lblShip[i];
        if (ship.left() > 0 && play.ship[i].moveLeft) ship.setLeft(ship.left() - 20.0f);
        if (ship.left() + ship.width() < fieldWidth && play.ship[i].moveRight)
            ship.setLeft(ship.left() + 20.0f);
    }
}

void FieldWindow::KeyDown(int16_t key) {
    if (ended_) return;
    const bool sends = sendsKeys();
    ShipState& own = play.ship[0];
    switch (key) {
    case kKeyLeft:
        // Auto-repeat calls this again for a held key: the flag stays as it was, but the message
        // goes out each time.
        if (sends) network_->SendMoveLeft();
        own.moveLeft = kTrue;
        break;
    case kKeyRight:
        if (sends) network_->SendMoveRight();
        own.moveRight = kTrue;
        break;
    case kKeyUp:
        // While the main shot is live, Up neither sends nor fires, so a held key does not flood
        // the channel.
        if (own.shotLive == kFalse) {
            if (sends) network_->SendShoot();
            FireWeapon(0);
        }
        break;
    default:
        break;
    }
}

void FieldWindow::KeyUp(int16_t key) {
    if (ended_) return;
    const bool sends = sendsKeys();
    ShipState& own = play.ship[0];
    switch (key) {
    case kKeyLeft:
        // Letting go sends the place, not just a stop: the other machine has moved this ship by
        // its own ticks, and PlaceOtherShip there both halts it and corrects it.
        if (sends) network_->SendShipPlace(lblShip[0].left());
        own.moveLeft = kFalse;
        break;
    case kKeyRight:
        if (sends) network_->SendShipPlace(lblShip[0].left());
        own.moveRight = kFalse;
        break;
    case kKeyDown:
        // The client ignores Down, as its level comes from the host through MirrorWave.
        if (isHost()) {
            play.level = 0;
            NewWave();
        }
        break;
    default:
        break;
    }
}

void FieldWindow::ExitCommand() {
    if (ended_) return;
    showBox(ui::Box::Quit, ui::BoxButtons::YesNo, [this](ui::BoxAnswer answer) {
        if (answer == ui::BoxAnswer::Yes) endProgram();
    });
}

void FieldWindow::HelpCommand() {
    if (ended_) return;
    showBox(ui::Box::Help, ui::BoxButtons::Ok);
}

void FieldWindow::NetCommand() {
    if (ended_) return;
    // A game for two goes on for the other player too: only single play stops here.
    if (!networkGameOn()) FreezeField();
    if (services_.commands) services_.commands->ShowNetGame();
}

}  // namespace field

namespace field {

// Sets both flags so that exactly one is true; the ship then keeps moving in MoveShips until
// PlaceOtherShip or HideOtherShip clears them.
void FieldWindow::OtherShipMoves(bool left) {
    play.ship[1].moveLeft = left ? kTrue : kFalse;
    play.ship[1].moveRight = left ? kFalse : kTrue;
}

void FieldWindow::HideOtherShip() {
    lblShip[1].visible = false;
    // MoveShips does not look at visibility, so without this a hidden ship would go on moving.
    play.ship[1].moveLeft = kFalse;
    play.ship[1].moveRight = kFalse;
}

// Overrides the place reached by local ticks. If the other player moved 12 ticks from 2160 to 2400
// but only 11 ran here, the ship jumps from 2380 to 2400.
void FieldWindow::PlaceOtherShip(double left) {
    lblShip[1].setLeft(left);
    play.ship[1].moveRight = kFalse;
    play.ship[1].moveLeft = kFalse;
}

// `k` indexes the array directly and must be 0 to 7.
bool FieldWindow::MirrorSaucer(int16_t k, double left, double top, const std::string& glyph) {
    ui::Label& saucer = lblSaucerz[k];
    saucer.setLeft(left);
    saucer.setTop(top);
    if (top == 0.0) {  // the host's KillSaucer leaves Left and Top at 0
        KillSaucer(k);
        return true;
    }
    saucer.caption = glyph;
    // Visibility and layOut's size are set every time, whatever state the label was left in, so a
    // saucer destroyed in the last wave returns whole.
    saucer.visible = true;
    saucer.setWidth(495);
    saucer.setHeight(375);
    return false;
}

void FieldWindow::MirrorWave(int16_t level, int16_t dead) {
    play.level = level;
    // The host's count replaces this field's own, whatever the mirrored saucers left in it.
    play.dead = dead;
    // Levels count from 0 but show from 1: level 0 gives "1", the caption layOut starts with.
    lblLevel.caption = number::NumberText(static_cast<int16_t>(level + 1));
}

}  // namespace field
