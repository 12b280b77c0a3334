// The field window: the host field (Form1) and the client field (Form2) are two
// roles of this one class.
#pragma once

#include <array>
#include <functional>

#include "field/field_network.h"
#include "field/play_field.h"
#include "ui/services.h"
#include "ui/window_model.h"

namespace field {

enum class Role { Host, Client };

struct FieldServices {
    ui::MessageBoxes& boxes;
    ui::Random& random;
    ui::ProcessEnd& processEnd;
};

inline constexpr int16_t kKeyLeft = 37;
inline constexpr int16_t kKeyUp = 38;
inline constexpr int16_t kKeyRight = 39;
inline constexpr int16_t kKeyDown = 40;

// True when the probe's top edge lies inside the target's band and the two overlap
// sideways, with the probe's left edge less than one target width left of the target.
bool Overlaps(const ui::Label& target, const ui::Label& probe);

class FieldWindow : public ui::Window {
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

    void setNetwork(FieldNetwork* network) { network_ = network ? network : &noNetwork_; }
    // The "net" command's hand-over to the net game dialog.
    std::function<void()> showNetGame;

    // The designed frame, never the window manager's: client area plus 90 x 375 twips.
    float FieldWidth() const { return static_cast<float>(clientWidth + 90); }
    float FieldHeight() const { return static_cast<float>(clientHeight + 375); }

    // Once the process has been told to end, nothing more of the rules runs.
    bool ended() const { return ended_; }

    // The tick and its phases.
    void GameTick();
    void MarchSaucers();
    void MoveShips();
    void MoveShots();
    void MovePowerups();

    // Keyboard.
    void KeyDown(int16_t key) override;
    void KeyUp(int16_t key) override;
    bool takesKeys() const override { return true; }

    // Waves.
    void NewWave();
    void KillSaucer(int16_t saucer);
    void CheckWaveClear();

    // Shots.
    void FireWeapon(int ship);
    void ShakeBlast(int slot);

    // Powerups.
    void SpawnPowerup(int badge);
    void PlacePowerup(int badge, int16_t column);
    void TakePowerup(int badge, int ship);

    // Commands.
    void ExitCommand();
    void HelpCommand();
    void NetCommand();

private:
    void layOut();
    void endProgram();
    void turnIntoBlast(int slot);
    void removePowerup(int badge);
    void endMainShot(int slot);

    FieldServices services_;
    NoNetwork noNetwork_;
    FieldNetwork* network_ = &noNetwork_;
    bool inTick_ = false;
    bool ended_ = false;
};

}  // namespace field
