// The field window, where the game is played. The host field (Form1, "Zorbex - Player 1")
// and the client field (Form2, "Zorbex - player2") are two roles of this one class: the
// same sprites, PlayField record and ten-millisecond tick, with each difference between
// the roles one visible branch on `role` (the lose check, the powerup roll, the order of
// a blast's two sub-steps, what NewWave touches, which keys send, the Down key).
//
// The window owns its sprites (labels in twips), its state and its timers, and reaches
// the outside only through the services it is given and its network side. Everything
// runs on the one event thread: the tick, keys and arrivals each run whole, one at a
// time. A box opens without a loop of its own: a tick that opens the lose or the win box
// stops where it stands and goes on from there once the box is answered, and no tick
// runs meanwhile. Once the process has been told to end nothing more of the rules runs.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include "field/field_network.h"
#include "field/field_view.h"
#include "field/play_field.h"
#include "ui/services.h"
#include "ui/window_model.h"

namespace field {

enum class Role { Host, Client };

// What a field's commands ask of the program beyond the field.
class FieldCommands {
public:
    // "net": the net game dialog opens.
    virtual void ShowNetGame() = 0;

protected:
    ~FieldCommands() = default;
};

struct FieldServices {
    ui::MessageBoxes& boxes;
    ui::Random& random;
    ui::ProcessEnd& processEnd;
    FieldCommands* commands = nullptr;  // none: "net" only stops the field
    ui::TickInput* input = nullptr;     // none: the keyboard alone
};

using ui::kKeyDown;
using ui::kKeyLeft;
using ui::kKeyRight;
using ui::kKeyUp;

// True when the probe's top edge lies inside the target's band and the two overlap
// sideways, with the probe's left edge less than one target width left of the target.
bool Overlaps(const ui::Label& target, const ui::Label& probe);

class FieldWindow : public ui::Window, public FieldView {
public:
    FieldWindow(Role role, FieldServices services);

    const Role role;
    bool isHost() const { return role == Role::Host; }

    std::array<ui::Label, 2> lblShip;
    std::array<ui::Label, 8> lblSaucerz;
    std::array<ui::Label, 6> lblLasers;
    std::array<ui::Label, 5> lblPowerup;
    ui::Label lblLevel;
    ui::Label lblExit;
    ui::Label lblHelp;     // host field only
    ui::Label lblNetgame;  // host field only

    ui::Timer Timer1{10};
    ui::Timer serverTimer{2000};  // host field only

    PlayField play;

    ui::Window& window() override { return *this; }
    const ui::Window& window() const override { return *this; }
    const PlayField& record() const override { return play; }
    const std::array<ui::Label, 8>& saucers() const override { return lblSaucerz; }

    // Whether a game for two is on: the one question the rules ask of the network. The
    // field owns the answer (MaxPlayers); a game for two starts on it when its channel
    // opens or is being opened, and ends with EndHostGame.
    bool networkGameOn() const override { return play.MaxPlayers == 1; }
    void StartNetworkGame() override { play.MaxPlayers = 1; }
    void EndNetworkGame() override { play.MaxPlayers = 0; }
    // The field's ticks stand (a game waiting for the other player, or ended) or run: the
    // 10 ms tick, and on the host field the 2 s server tick too.
    void FreezeField() override {
        Timer1.stop();
        serverTimer.stop();
    }
    void RunField() override {
        Timer1.start();
        if (isHost()) serverTimer.start();
    }

    // The network side of a game; null gives single play's, which drops everything.
    void setNetwork(FieldNetwork* network) override { network_ = network ? network : &noNetwork_; }
    void setHostNetwork(HostNetwork* network) override { hostNetwork_ = network ? network : &noNetwork_; }

    // The designed frame, never the window manager's: client area plus 90 x 375 twips.
    float FieldWidth() const override { return static_cast<float>(outerWidth()); }
    float FieldHeight() const { return static_cast<float>(outerHeight()); }

    // Once the process has been told to end, nothing more of the rules runs.
    bool ended() const override { return ended_; }
    // The saucer that came down among the ships, from the lose box's opening until its
    // answer has been carried out; -1 at any other time.
    int saucerDown() const override { return saucerDown_; }
    // One of this field's boxes is open or waits for its turn (Help, Exit, the lose or
    // the win box). In single play the field stands still behind it; a game for two ticks
    // on, but for the lose or the win box, whose tick waits for its answer.
    bool boxOpen() const { return boxesUp_ > 0; }
    bool waitsForItsBox() const override { return tickWaits_; }

    // The 10 ms tick: its four phases in their order.
    void GameTick();

    // Keyboard.
    void KeyDown(int16_t key) override;
    void KeyUp(int16_t key) override;
    bool takesKeys() const override { return true; }

    // What the network side applies: a new wave, a saucer the host destroyed, the other
    // player's shot, the host's powerup drop.
    void NewWave();
    void KillSaucer(int16_t saucer);
    void FireWeapon(int ship) override;
    void PlacePowerup(int badge, int16_t column) override;
    // The column of a badge just placed, read again with more of its digits: the badge
    // falls on at that column (or is placed now, if it was not), or goes if the column
    // lies off the field.
    void CorrectPowerup(int badge, int16_t column, bool onField) override;
    // The other player's ship (ship 1), as the network tells of it: it starts to move
    // left or right, or it stands at a place.
    void OtherShipMoves(bool left) override;
    void PlaceOtherShip(double left) override;
    // Hosting: the other player's ship is shown.
    void ShowOtherShip() override { lblShip[1].visible = true; }
    // Single play again: the other player's ship goes, standing still.
    void HideOtherShip() override;
    // The host's wave on the client field: each saucer's place and glyph (a Top of 0 is
    // a destroyed saucer: true), then the host's level, shown in the level box, and its
    // count of destroyed saucers.
    bool MirrorSaucer(int16_t saucer, double left, double top, const std::string& glyph) override;
    void MirrorWave(int16_t level, int16_t dead) override;
    // A drop of the host's own, as a successful roll makes it.
    void SpawnPowerup(int badge);

    // Commands.
    void ExitCommand();
    void HelpCommand();
    void NetCommand();

protected:
    // Where a tick (or a phase a test drives alone) goes on once the box that interrupted
    // it is answered: the phase, the shot and the saucer to go on from; `whole`, the later
    // phases of the tick too.
    struct TickPlace {
        enum class Phase { Saucers, Shots } phase = Phase::Saucers;
        int shot = 0;
        int saucer = 0;
        bool whole = false;
    };
    // The tick's phases and their steps: the rules' own. A rule test drives them one at a
    // time through a class of its own (testing_support::RulesUnderTest). A phase that
    // opens a box returns false, and the rest of it runs on the box's answer.
    bool MarchSaucers(int fromSaucer = 0, bool whole = false);
    void MoveShips();
    bool MoveShots(TickPlace from = {TickPlace::Phase::Shots, 0, 0, false});
    void MovePowerups();
    // `next`: what of the tick goes on after the win box, if it opens.
    bool CheckWaveClear(const TickPlace* next = nullptr);
    void ShakeBlast(int slot);
    void TakePowerup(int badge, int ship);

private:
    void layOut();
    // The host field speaks only during a network game; the client field always.
    bool sendsKeys() const { return !isHost() || networkGameOn(); }
    void endProgram();
    // Every box of the field opens here; `then` runs on its answer, never once the
    // process has been told to end.
    void showBox(ui::Box box, ui::BoxButtons buttons, std::function<void(ui::BoxAnswer)> then = {});
    // A box that the tick waits for: no tick runs until `then` has run on its answer,
    // and then the tick goes on from `rest`, if any.
    void holdTick(ui::Box box, ui::BoxButtons buttons, std::function<void(ui::BoxAnswer)> then,
                  std::optional<TickPlace> rest);
    void runTick(TickPlace from);
    // A shot's own move in a tick, before it meets the saucers; false where it
    // is no longer in flight.
    bool shotFlies(int slot);
    void turnIntoBlast(int slot);
    void removePowerup(int badge);
    void endMainShot(int slot);

    FieldServices services_;
    NoNetwork noNetwork_;
    FieldNetwork* network_ = &noNetwork_;
    HostNetwork* hostNetwork_ = &noNetwork_;
    bool ended_ = false;
    int boxesUp_ = 0;         // this field's boxes open or waiting
    bool tickWaits_ = false;  // a tick waits for the answer of the box it opened
    int saucerDown_ = -1;
};

}  // namespace field
