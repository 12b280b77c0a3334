#include "net/game_sides.h"

#include "net/troubles.h"
#include "number/number_text.h"

namespace net {

using number::NumberText;

GameSide::GameSide(field::FieldWindow& form, std::unique_ptr<Socket> channel, ui::MessageBoxes& boxes)
    : form_(form), channel_(std::move(channel)), boxes_(boxes) {
    form_.setNetwork(this);
}

GameSide::~GameSide() { form_.setNetwork(nullptr); }

void GameSide::SendMoveLeft() { channel_->send(std::string(kMoveLeftMessage)); }
void GameSide::SendMoveRight() { channel_->send(std::string(kMoveRightMessage)); }
void GameSide::SendShoot() { channel_->send(std::string(kShootMessage)); }
void GameSide::SendShipPlace(float left) { channel_->send(ShipPlaceMessage(left)); }

void GameSide::showChannelError(const std::string& description, const char* title) {
    if (form_.ended()) return;
    boxes_.show(description, title, ui::BoxButtons::Ok, ui::BoxIcon::Information);
}

// ---- host side ----

HostSide::HostSide(field::FieldWindow& Form1, SocketFactory& sockets, uint16_t gamePort,
                   ui::MessageBoxes& boxes)
    : GameSide(Form1, sockets.create(), boxes), listen_(sockets.create()), gamePort_(gamePort) {
    form_.setHostNetwork(this);
    listen_->onConnectionRequest = [this](int32_t id, const std::string& peer) {
        connectionRequest(id, peer);
    };
    listen_->onError = [this](const std::string& d) {
        showChannelError(ListenTroubleText("The game cannot start", gamePort_, listen_->trouble(), d, program),
                         "crash!!");
    };
    channel_->onDataArrival = [this](const std::string& text) { dataArrival(text); };
    channel_->onError = [this](const std::string& d) { showChannelError(d, "crash!!"); };
    channel_->onClosed = [this] {
        if (gameOn()) ticksSinceClose_ = 0;
    };
    const auto sendSaucers = form_.serverTimer.onTick;
    form_.serverTimer.onTick = [this, sendSaucers] {
        sendSaucers();
        serverTick();
    };
}

bool HostSide::gameOn() const { return form_.play.MaxPlayers == 1 && form_.Timer1.enabled(); }

void HostSide::serverTick() {
    if (ticksSinceClose_ < 0 || ++ticksSinceClose_ < 3) return;
    ticksSinceClose_ = -1;
    if (!channel_->connected() && gameOn()) showChannelError(kClientLeftText, "crash!!");
}

HostSide::~HostSide() { form_.setHostNetwork(nullptr); }

void HostSide::BeginHostGame() {
    listen_->close();
    // The other player's connect can overtake the lobby's "b" and reach the listener left
    // open by the last game, and this side may have spoken on it already: a connection
    // taken since the last game ended is this game's, and the game goes on with it. One
    // left from an earlier game is closed, and the field waits frozen for the client.
    if (!takenSinceEnd_ || !channel_->connected()) {
        channel_->close();
        form_.Timer1.stop();
        form_.serverTimer.stop();
    }
    listen_->listen(gamePort_);
    form_.play.MaxPlayers = 1;
    form_.show();
}

void HostSide::connectionRequest(int32_t requestId, const std::string& peer) {
    if (form_.ended()) return;
    // The game channel belongs to the one player met in the lobby: a request while a
    // game connection is held, or from another machine than the chat peer, is refused
    // (left unaccepted, so the socket layer turns it away).
    if (channel_->connected()) return;
    const std::string expected = expectedPeer ? expectedPeer() : std::string();
    if (!expected.empty() && expected != peer) return;
    form_.play.MaxPlayers = 1;
    form_.Timer1.start();
    form_.serverTimer.start();
    channel_->accept(requestId);
    takenSinceEnd_ = true;
    ticksSinceClose_ = -1;
}

void HostSide::dataArrival(const std::string& text) {
    if (form_.ended()) return;
    ApplyShipMessage(form_, RecognizeAtHost(text), text);
}

void HostSide::SendSaucerPos() {
    const std::string text = SaucerPosMessage(form_);
    if (form_.play.MaxPlayers == 1) channel_->send(text);
}

void HostSide::SendPowerupDrop(int16_t badge, int16_t column) {
    channel_->send(PowerupDropMessage(badge, column));
}

void HostSide::EndHostGame() {
    takenSinceEnd_ = false;
    ticksSinceClose_ = -1;
    form_.play.MaxPlayers = 0;
    channel_->send(std::string(kEndMessage));
    form_.Timer1.stop();
    form_.serverTimer.stop();
    if (onGameEnded) onGameEnded();
    form_.hide();
}

// ---- client side ----

void ClientSide::endGame() {
    playing_ = false;
    form_.hide();
    channel_->close();
    if (onGameEnded) onGameEnded();
}

ClientSide::ClientSide(field::FieldWindow& Form2, SocketFactory& sockets, uint16_t gamePort,
                       ui::MessageBoxes& boxes)
    : GameSide(Form2, sockets.create(), boxes), gamePort_(gamePort) {
    channel_->onDataArrival = [this](const std::string& text) { dataArrival(text); };
    channel_->onError = [this](const std::string& d) { showChannelError(d, "fark!"); };
    channel_->onTurnedAway = [this] { showChannelError(kTurnedAwayText, "fark!"); };
    channel_->onClosed = [this] {
        if (!playing_) return;
        showChannelError(kHostLeftText, "fark!");
        if (!form_.ended()) endGame();
    };
}

void ClientSide::BeginClientGame(const std::string& address) {
    playing_ = true;
    channel_->close();
    channel_->connect(address, gamePort_, kRetryRefusedMs);
    form_.play.MaxPlayers = 1;
    form_.show();
    form_.Timer1.start();
}

void ClientSide::dataArrival(const std::string& text) {
    if (form_.ended()) return;
    const GameMessage message = RecognizeAtClient(text);
    switch (message) {
    case GameMessage::SaucerPos:
        ApplyHostUpdate(form_, text, HostUpdateKind::SaucerPos);
        form_.lblLevel.caption = NumberText(static_cast<int16_t>(form_.play.level + 1));
        break;
    case GameMessage::DropPowerup:
        ApplyHostUpdate(form_, text, HostUpdateKind::DropPowerup);
        break;
    case GameMessage::End:
        playing_ = false;
        boxes_.show("client got the E", ui::kProgramTitle, ui::BoxButtons::Ok);
        if (form_.ended()) return;
        endGame();
        break;
    default:
        ApplyShipMessage(form_, message, text);
        break;
    }
}

}  // namespace net
