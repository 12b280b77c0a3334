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

GameSide::GameSide(field::FieldWindow& form, GameForTwo& owner, std::unique_ptr<Socket> channel)
    : form_(form), owner_(owner), channel_(std::move(channel)) {
    form_.setNetwork(this);
    channel_->onClosed = [this] {
        if (!form_.ended()) owner_.GameLinkClosed();
    };
    channel_->onError = [this](const std::string& d) {
        trouble(GameForTwo::Trouble::ConnectionError, channel_->trouble(), d);
    };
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

HostSide::HostSide(field::FieldWindow& Form1, GameForTwo& owner, SocketFactory& sockets, uint16_t gamePort)
    : GameSide(Form1, owner, sockets.create()), listen_(sockets.create()), gamePort_(gamePort) {
    form_.setHostNetwork(this);
    listen_->onConnectionRequest = [this](int32_t id, const std::string& peer) {
        if (!form_.ended()) owner_.GameAsked(id, peer);
    };
    listen_->onError = [this](const std::string& d) {
        trouble(GameForTwo::Trouble::PortNotOpened, listen_->trouble(), d);
    };
    channel_->onDataArrival = [this](const std::string& text) { dataArrival(text); };
}

HostSide::~HostSide() { form_.setHostNetwork(nullptr); }

void HostSide::ServerTick() {
    SendSaucerPos();
    owner_.ServerTicked();
}

void HostSide::OpenGamePort(bool keepConnection) {
    listen_->close();
    if (!keepConnection || !channel_->connected()) {
        channel_->close();
        form_.FreezeField();
    }
    listen_->listen(gamePort_);
}

void HostSide::Take(int32_t requestId) {
    reader_.reset();
    channel_->accept(requestId);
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

ClientSide::ClientSide(field::FieldWindow& Form2, GameForTwo& owner, SocketFactory& sockets, uint16_t gamePort)
    : GameSide(Form2, owner, sockets.create()), gamePort_(gamePort) {
    channel_->onDataArrival = [this](const std::string& text) { dataArrival(text); };
    channel_->onTurnedAway = [this] { trouble(GameForTwo::Trouble::TurnedAway, SocketTrouble::Other, ""); };
}

void ClientSide::Dial(const std::string& address) {
    channel_->close();
    reader_.reset();
    channel_->connect(address, gamePort_, kRetryRefusedMs);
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
        owner_.GameEnded();
        return false;  // the last message of the game
    default:
        applyShipMessage(message, text);
        break;
    }
    return true;
}

}  // namespace net
