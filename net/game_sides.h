// The two ends of a network game: the host side drives Form1 over WinsockListen and
// WinsockPlayA, the client side drives Form2 over WinsockPlayB.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "field/field_window.h"
#include "net/game_messages.h"
#include "net/socket.h"
#include "ui/services.h"

namespace net {

// The field's wave as the saucer-position message carries it.
SaucerPositions WaveOf(const field::FieldWindow& form);

// The owner of this machine's game for two: the network session. Only it starts and
// ends a game for two on a field (the field's MaxPlayers); a side asks it to, at the
// moments the game's rules name, and tells it how the game went.
class GameForTwo {
public:
    virtual void StartGameForTwo() = 0;
    virtual void EndGameForTwo() = 0;
    // The side has ended this machine's game (the host's end, or the client's "e").
    virtual void GameForTwoEnded() = 0;
    // The client's game connection closed before the game ended.
    virtual void HostLeftTheGame() = 0;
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
    field::FieldWindow& form() { return form_; }

    void SendMoveLeft() override;
    void SendMoveRight() override;
    void SendShoot() override;
    void SendShipPlace(float left) override;

protected:
    GameSide(field::FieldWindow& form, GameForTwo& owner, std::unique_ptr<Socket> channel, ui::MessageBoxes& boxes);
    void applyShipMessage(GameMessage message, std::string_view text);
    // Told to the owner, unless the program is ending.
    void trouble(GameForTwo::Trouble trouble, SocketTrouble kind, const std::string& description);

    field::FieldWindow& form_;
    GameForTwo& owner_;
    std::unique_ptr<Socket> channel_;
    GameStreamReader reader_;  // of the game connection in channel_
    ui::MessageBoxes& boxes_;
};

class HostSide : public GameSide, public field::HostNetwork {
public:
    HostSide(field::FieldWindow& Form1, GameForTwo& owner, SocketFactory& sockets, uint16_t gamePort,
             ui::MessageBoxes& boxes);
    ~HostSide() override;

    void BeginHostGame();
    void EndHostGame() override;
    // No game for two any more: one that is on ends as EndHostGame ends it, the game
    // port closes, the other player's ship goes, and single play runs again, shown.
    void BackToSinglePlay();
    void SendSaucerPos() override;
    // The saucer positions, and whether the client's connection, closed during the game,
    // stayed closed.
    void ServerTick() override;
    void SendPowerupDrop(int16_t badge, int16_t column) override;


    // The address of the hosting lobby's last chat peer: only that machine may open the
    // game channel. Empty (no chat peer was ever taken): any machine may.
    std::function<std::string()> expectedPeer;

    Socket& WinsockListen() { return *listen_; }
    Socket& WinsockPlayA() { return *channel_; }

private:
    void connectionRequest(int32_t requestId, const std::string& peer);
    void dataArrival(const std::string& text);

    std::unique_ptr<Socket> listen_;
    const uint16_t gamePort_;
    bool gameOn() const;

    // WinsockPlayA holds a connection accepted after the last EndHostGame.
    bool takenSinceEnd_ = false;
    // Server ticks since the client's connection closed during the game, or -1. A client
    // that starts its game again (both players answering Ready) closes and comes back
    // within its retry time: only a close that stays is told.
    int ticksSinceClose_ = -1;
};

class ClientSide : public GameSide {
public:
    // How long a refused game connection is tried again: the host opens its listener
    // only when the "b" of the lobby reaches it.
    static constexpr int kRetryRefusedMs = 5000;

    ClientSide(field::FieldWindow& Form2, GameForTwo& owner, SocketFactory& sockets, uint16_t gamePort,
               ui::MessageBoxes& boxes);

    void BeginClientGame(const std::string& address);
    // The joining player leaves: a game that is on ends here, its connection closed.
    void LeaveGame();

    Socket& WinsockPlayB() { return *channel_; }

private:
    void dataArrival(const std::string& text);
    // False once the message has ended the game.
    bool apply(const std::string& message);
    void applySaucerPositions(const SaucerPositions& read);
    void endGame();
    void closeGame();

    const uint16_t gamePort_;
    bool playing_ = false;  // from BeginClientGame to the end of that game
};

}  // namespace net
