// What the network side and the session of a game for two do with a field: the field's
// verbs, and what they may read of it. The field window is its one implementation; whoever
// holds a FieldView reaches neither the field's sprites nor its timers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "field/field_network.h"
#include "field/play_field.h"
#include "ui/window_model.h"

namespace field {

class FieldView {
public:
    // The window itself: shown or hidden, the keyboard, the boxes that open over it.
    virtual ui::Window& window() = 0;
    virtual const ui::Window& window() const = 0;

    // Once the process has been told to end, nothing more of the rules runs.
    virtual bool ended() const = 0;
    // The saucer that came down while the lose box asks; -1 at any other time.
    virtual int saucerDown() const = 0;
    // The field's game stands behind its lose or win box until that box is answered.
    virtual bool waitsForItsBox() const = 0;
    virtual const PlayField& record() const = 0;
    virtual const std::array<ui::Label, 8>& saucers() const = 0;
    virtual float FieldWidth() const = 0;

    // The game for two on this field: on, off, and whether it is on.
    virtual bool networkGameOn() const = 0;
    virtual void StartNetworkGame() = 0;
    virtual void EndNetworkGame() = 0;
    // The field's ticks stand, or run.
    virtual void FreezeField() = 0;
    virtual void RunField() = 0;
    // The network side the field sends through; null: single play's, which drops all.
    virtual void setNetwork(FieldNetwork* network) = 0;
    virtual void setHostNetwork(HostNetwork* network) = 0;

    // What the other machine tells.
    virtual void OtherShipMoves(bool left) = 0;
    virtual void PlaceOtherShip(double left) = 0;
    virtual void ShowOtherShip() = 0;
    virtual void HideOtherShip() = 0;
    virtual void FireWeapon(int ship) = 0;
    virtual bool MirrorSaucer(int16_t saucer, double left, double top, const std::string& glyph) = 0;
    virtual void MirrorWave(int16_t level, int16_t dead) = 0;
    virtual void PlacePowerup(int badge, int16_t column) = 0;
    virtual void CorrectPowerup(int badge, int16_t column, bool onField) = 0;

protected:
    ~FieldView() = default;
};

}  // namespace field
