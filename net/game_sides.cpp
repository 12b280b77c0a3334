#include "net/game_sides.h"

#include "number/number_text.h"

namespace net {

using number::NumberText;

SaucerPositions WaveOf(const field::FieldWindow& form) {
    SaucerPositions wave;
    wave.level = form.play.level;
    for (size_t k = 0; k < wave.saucers.size(); ++k) {
        const ui::Label& saucer = form.lblSaucerz[k];
        wave.saucers[k] = {saucer.left(), saucer.top(), saucer.caption};
    }
    return wave;
}

GameSide::GameSide(field::FieldWindow& form, GameForTwo& owner, std::unique_ptr<Socket> channel,
                   ui::MessageBoxes& boxes)
    : form_(form), owner_(owner), channel_(std::move(channel)), boxes_(boxes) {
    form_.setNetwork(this);
}

GameSide::~GameSide() { form_.setNetwork(nullptr); }

void GameSide::SendMoveLeft() { channel_->send(std::string(kMoveLeftMessage)); }
void GameSide::SendMoveRight() { channel_->send(std::string(kMoveRightMessage)); }
void GameSide::SendShoot() { channel_->send(std::string(kShootMessage)); }
void GameSide::SendShipPlace(float left) { channel_->send(ShipPlaceMessage(left)); }

// What both sides do with the other player's ship messages.
void GameSide::applyShipMessage(GameMessage message, std::string_view text) {
    switch (message) {
    case GameMessage::ShipPlace: form_.PlaceOtherShip(ReadShipPlace(text)); break;
    case GameMessage::MoveLeft: form_.OtherShipMoves(true); break;
    case GameMessage::MoveRight: form_.OtherShipMoves(false); break;
    case GameMessage::Shoot: form_.FireWeapon(1); break;
    default: break;
    }
}

void GameSide::trouble(GameForTwo::Trouble trouble, SocketTrouble kind, const std::string& description) {
    if (!form_.ended()) owner_.GameTrouble(trouble, kind, description);
}

// ---- host side ----

HostSide::HostSide(field::FieldWindow& Form1, GameForTwo& owner, SocketFactory& sockets, uint16_t gamePort,
                   ui::MessageBoxes& boxes)
    : GameSide(Form1, owner, sockets.create(), boxes), listen_(sockets.create()), gamePort_(gamePort) {
    form_.setHostNetwork(this);
    listen_->onConnectionRequest = [this](int32_t id, const std::string& peer) {
        connectionRequest(id, peer);
    };
    listen_->onError = [this](const std::string& d) {
        trouble(GameForTwo::Trouble::PortNotOpened, listen_->trouble(), d);
    };
    channel_->onDataArrival = [this](const std::string& text) { dataArrival(text); };
    channel_->onError = [this](const std::string& d) {
        trouble(GameForTwo::Trouble::ConnectionError, channel_->trouble(), d);
    };
    channel_->onClosed = [this] {
        if (gameOn()) ticksSinceClose_ = 0;
    };
}

bool HostSide::gameOn() const { return form_.networkGameOn() && form_.Timer1.enabled(); }

void HostSide::ServerTick() {
    SendSaucerPos();
    if (ticksSinceClose_ < 0 || ++ticksSinceClose_ < 3) return;
    ticksSinceClose_ = -1;
    if (!channel_->connected() && gameOn()) trouble(GameForTwo::Trouble::ClientLeft, SocketTrouble::Other, "");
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
    owner_.StartGameForTwo();
    form_.show();
    form_.takeKeyboard();
}

void HostSide::connectionRequest(int32_t requestId, const std::string& peer) {
    if (form_.ended()) return;
    // The game channel belongs to the one player met in the lobby: a request while a
    // game connection is held, or from another machine than the chat peer, is refused
    // (left unaccepted, so the socket layer turns it away).
    if (channel_->connected()) return;
    const std::string expected = expectedPeer ? expectedPeer() : std::string();
    if (!expected.empty() && expected != peer) return;
    owner_.StartGameForTwo();
    form_.Timer1.start();
    form_.serverTimer.start();
    reader_.reset();
    channel_->accept(requestId);
    takenSinceEnd_ = true;
    ticksSinceClose_ = -1;
}

void HostSide::dataArrival(const std::string& text) {
    for (const GameStreamReader::Message& message : reader_.read(text)) {
        if (form_.ended()) return;
        applyShipMessage(RecognizeAtHost(message.text), message.text);
    }
}

void HostSide::SendSaucerPos() {
    const std::string text = SaucerPosMessage(WaveOf(form_));
    if (form_.networkGameOn()) channel_->send(text);
}

void HostSide::SendPowerupDrop(int16_t badge, int16_t column) {
    channel_->send(PowerupDropMessage(badge, column));
}

void HostSide::EndHostGame() {
    takenSinceEnd_ = false;
    ticksSinceClose_ = -1;
    owner_.EndGameForTwo();
    channel_->send(std::string(kEndMessage));
    form_.Timer1.stop();
    form_.serverTimer.stop();
    owner_.GameForTwoEnded();
    form_.hide();
}

void HostSide::BackToSinglePlay() {
    if (form_.networkGameOn()) EndHostGame();
    listen_->close();
    channel_->close();
    form_.HideOtherShip();
    form_.show();
    form_.Timer1.start();
    form_.serverTimer.start();
}

// ---- client side ----

// The host's wave overwrites the client's: places, glyphs, the level and the count of
// destroyed saucers.
void ClientSide::applySaucerPositions(const SaucerPositions& read) {
    int16_t dead = 0;
    for (int16_t k = 0; k < 8; ++k) {
        const SaucerPlace& place = read.saucers[k];
        if (form_.MirrorSaucer(k, place.left, place.top, place.glyph)) ++dead;
    }
    form_.MirrorWave(read.level, dead);
}

void ClientSide::endGame() {
    closeGame();
    owner_.GameForTwoEnded();
}

void ClientSide::closeGame() {
    playing_ = false;
    form_.hide();
    channel_->close();
}

ClientSide::ClientSide(field::FieldWindow& Form2, GameForTwo& owner, SocketFactory& sockets, uint16_t gamePort,
                       ui::MessageBoxes& boxes)
    : GameSide(Form2, owner, sockets.create(), boxes), gamePort_(gamePort) {
    channel_->onDataArrival = [this](const std::string& text) { dataArrival(text); };
    channel_->onError = [this](const std::string& d) {
        trouble(GameForTwo::Trouble::ConnectionError, channel_->trouble(), d);
    };
    channel_->onTurnedAway = [this] { trouble(GameForTwo::Trouble::TurnedAway, SocketTrouble::Other, ""); };
    // What the player is told of it, and where the game goes on, is the session's.
    channel_->onClosed = [this] {
        if (playing_ && !form_.ended()) owner_.HostLeftTheGame();
    };
}

void ClientSide::BeginClientGame(const std::string& address) {
    playing_ = true;
    channel_->close();
    reader_.reset();
    channel_->connect(address, gamePort_, kRetryRefusedMs);
    owner_.StartGameForTwo();
    form_.show();
    form_.takeKeyboard();
    form_.Timer1.start();
}

void ClientSide::LeaveGame() {
    if (playing_) closeGame();
}

void ClientSide::dataArrival(const std::string& text) {
    for (const GameStreamReader::Message& message : reader_.read(text))
        if (form_.ended() || !apply(message.text)) return;
}

bool ClientSide::apply(const std::string& text) {
    const GameMessage message = RecognizeAtClient(text);
    switch (message) {
    case GameMessage::SaucerPos:
        applySaucerPositions(ReadSaucerPositions(text));
        break;
    case GameMessage::DropPowerup: {
        const PowerupDrop drop = ReadPowerupDrop(text);
        if (number::ToSingle(drop.column) < form_.FieldWidth())
            form_.PlacePowerup(drop.badge, number::RoundToInt16(drop.column));
        break;
    }
    case GameMessage::End:
        playing_ = false;
        boxes_.show(form_, "client got the E", ui::kProgramTitle, ui::BoxButtons::Ok);
        if (!form_.ended()) endGame();
        return false;  // the last message of the game
    default:
        applyShipMessage(message, text);
        break;
    }
    return true;
}

}  // namespace net
