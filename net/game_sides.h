// The two ends of a network game: the host side drives Form1 over WinsockListen and
// WinsockPlayA, the client side drives Form2 over WinsockPlayB. A side knows its game
// connection and what its messages mean; whether a game for two is on, and what follows
// from what the side saw, is its owner's (the network session's) alone.
#pragma once

#include <memory>
#include <string>

#include "field/field_view.h"
#include "net/game_messages.h"
#include "net/socket.h"
#include "ui/services.h"

namespace net {

// The field's wave as the saucer-position message carries it.
SaucerPositions WaveOf(const field::FieldView& form);

// The owner of this machine's game for two: the network session. A side tells it what it
// saw on the game connection and asks nothing; the owner answers through the side's verbs
// (open the port, take a connection, dial, hang up) and the field's.
class GameForTwo {
public:
    // Hosting: a machine asks for the game connection (the request is refused unless
    // the owner takes it, inside this call, with HostSide::Take).
    virtual void GameAsked(IncomingCall& call, const std::string& peer) = 0;
    // The game connection was closed from the other end.
    virtual void GameLinkClosed() = 0;
    // The game has ended: the host field's rules ended it (EndHostGame), or the client
    // read the host's end message.
    virtual void GameEnded() = 0;
    // Hosting: a tick of the serverTimer, after the saucer positions went.
    virtual void ServerTicked() = 0;
    // What else can go wrong with the game connection or its port; the player is told
    // of it in the owner's words.
    enum class Trouble { PortNotOpened, ConnectionError, ClientLeft, TurnedAway };
    virtual void GameTrouble(Trouble trouble, SocketTrouble kind, const std::string& description) = 0;

protected:
    ~GameForTwo() = default;
};

// What both ends send from their own keys, on their one game connection. Everything
// here runs on the one event loop; a box opened inside an arrival lets other events run
// (ticks, keys, further arrivals), so each handler leaves its state whole before a box.
class GameSide : public field::FieldNetwork {
public:
    ~GameSide() override;
    field::FieldView& form() { return form_; }

    void SendMoveLeft() override;
    void SendMoveRight() override;
    void SendShoot() override;
    void SendShipPlace(float left) override;

    // The game connection ends here (whatever it was doing).
    void HangUp() { channel_->close(); }
    bool linked() const { return channel_->connected(); }

protected:
    GameSide(field::FieldView& form, GameForTwo& owner, std::unique_ptr<Connection> channel);
    // The other player's ship, as both sides apply its messages. `amends`: the message
    // before, read again with more digits of its number.
    void apply(const message::ShipPlace& m, bool amends);
    void apply(const message::MoveLeft&, bool) { form_.OtherShipMoves(true); }
    void apply(const message::MoveRight&, bool) { form_.OtherShipMoves(false); }
    void apply(const message::Shoot&, bool) { form_.FireWeapon(1); }
    void apply(const message::Unknown&, bool) {}
    // Told to the owner, unless the program is ending.
    void trouble(GameForTwo::Trouble trouble, SocketTrouble kind, const std::string& description);

    field::FieldView& form_;
    GameForTwo& owner_;
    std::unique_ptr<Connection> channel_;
    GameStreamReader reader_;  // of the game connection in channel_
};

class HostSide : public GameSide, public field::HostNetwork {
public:
    HostSide(field::FieldView& Form1, GameForTwo& owner, SocketFactory& sockets, uint16_t gamePort);
    ~HostSide() override;

    // The game port opens again for the game that starts. A connection that the owner
    // keeps (one taken for this game, before its start reached this side) goes on; any
    // other is closed, and the field stands until the other player's connection comes.
    void OpenGamePort(bool keepConnection);
    void CloseGamePort() { listen_->close(); }
    // Takes the connection of a request raised through GameForTwo::GameAsked.
    void Take(IncomingCall& call);
    // The game's end, told to the other player.
    void SendEnd() { channel_->send(std::string(kEndMessage)); }

    // The field's rules.
    void EndHostGame() override { owner_.GameEnded(); }
    void SendSaucerPos() override;
    void ServerTick() override;
    void SendPowerupDrop(int16_t badge, int16_t column) override;

    Listener& WinsockListen() { return *listen_; }
    Connection& WinsockPlayA() { return *channel_; }

private:
    void dataArrival(const std::string& text);

    std::unique_ptr<Listener> listen_;
    const uint16_t gamePort_;
};

class ClientSide : public GameSide {
public:
    // How long a refused game connection is tried again: the host opens its listener
    // only when the "b" of the lobby reaches it.
    static constexpr int kRetryRefusedMs = 5000;

    ClientSide(field::FieldView& Form2, GameForTwo& owner, SocketFactory& sockets, uint16_t gamePort);

    // The game connection to the hosting machine, afresh: on `port`, or 0 for this side's own.
    void Dial(const std::string& address, uint16_t port = 0);
    // The host's last saucer positions showed its tenth wave cleared: it won.
    bool lastWaveCleared() const { return lastWaveCleared_; }

    Connection& WinsockPlayB() { return *channel_; }

private:
    void dataArrival(const std::string& text);
    using GameSide::apply;
    void apply(const message::Wave& m, bool amends);
    void apply(const message::Drop& m, bool amends);
    void apply(const message::End&, bool);

    const uint16_t gamePort_;
    bool lastWaveCleared_ = false;
};

}  // namespace net
