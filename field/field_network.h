// How the field rules reach the network side of a game. The field decides when a
// message is due; the network side writes it on the game channel.
#pragma once

#include <cstdint>

namespace field {

class FieldNetwork {
public:
    virtual ~FieldNetwork() = default;
    virtual void SendMoveLeft() = 0;
    virtual void SendMoveRight() = 0;
    virtual void SendShoot() = 0;
    virtual void SendShipPlace(float left) = 0;
    virtual void SendPowerupDrop(int16_t badge, int16_t column) = 0;
    // Builds the saucer positions and sends them while a network game is on.
    virtual void SendSaucerPos() = 0;
    virtual void EndHostGame() = 0;
};

// Single play before any network side exists: everything is dropped.
class NoNetwork : public FieldNetwork {
public:
    void SendMoveLeft() override {}
    void SendMoveRight() override {}
    void SendShoot() override {}
    void SendShipPlace(float) override {}
    void SendPowerupDrop(int16_t, int16_t) override {}
    void SendSaucerPos() override {}
    void EndHostGame() override {}
};

}  // namespace field
