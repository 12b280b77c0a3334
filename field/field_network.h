// How the field rules reach the network side of a game. The field decides when a
// message is due; the network side writes it on the game channel and decides whether it
// goes out. Each interface is as wide as the side that implements it.
#pragma once

#include <cstdint>

namespace field {

// What both fields send from their own player's keys.
class FieldNetwork {
public:
    virtual ~FieldNetwork() = default;
    virtual void SendMoveLeft() = 0;
    virtual void SendMoveRight() = 0;
    virtual void SendShoot() = 0;
    virtual void SendShipPlace(float left) = 0;
};

// What only the host field asks of its side: the wave, the powerups and the game's end.
class HostNetwork {
public:
    virtual ~HostNetwork() = default;
    virtual void SendPowerupDrop(int16_t badge, int16_t column) = 0;
    // Builds the saucer positions and sends them while a network game is on.
    virtual void SendSaucerPos() = 0;
    // Each tick of the serverTimer, every 2000 ms.
    virtual void ServerTick() { SendSaucerPos(); }
    virtual void EndHostGame() = 0;
};

// Single play before any network side exists: everything is dropped.
class NoNetwork : public FieldNetwork, public HostNetwork {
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
