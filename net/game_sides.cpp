#include "net/game_sides.h"

#include "number/number_text.h"

namespace net {

using number::NumberText;

SaucerPositions WaveOf(const field::FieldView& form) {
    SaucerPositions wave;
    wave.level = form.record().level;
    for (size_t k = 0; k < wave.saucers.size(); ++k) {
        const ui::Label& saucer = form.saucers()[k];
        wave.saucers[k] = {saucer.left(), saucer.top(), saucer.caption};
    }
    return wave;
}

GameSide::GameSide(field::FieldView& form, GameForTwo& owner, std::unique_ptr<Connection> channel)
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

// A place stops the ship where it stands, so nothing moves it before the rest of its
// number comes: an amended place puts it where the sender meant.
void GameSide::apply(const message::ShipPlace& m, bool) { form_.PlaceOtherShip(m.left); }

void GameSide::trouble(GameForTwo::Trouble trouble, SocketTrouble kind, const std::string& description) {
    if (!form_.ended()) owner_.GameTrouble(trouble, kind, description);
}

// ---- host side ----

HostSide::HostSide(field::FieldView& Form1, GameForTwo& owner, SocketFactory& sockets, uint16_t gamePort)
    : GameSide(Form1, owner, sockets.connection()), listen_(sockets.listener()), gamePort_(gamePort) {
    form_.setHostNetwork(this);
    listen_->onConnectionRequest = [this](IncomingCall& call, const std::string& peer) {
        if (!form_.ended()) owner_.GameAsked(call, peer);
    };
    listen_->onError = [this](const std::string& d) {
        trouble(GameForTwo::Trouble::PortNotOpened, listen_->trouble(), d);
    };
    channel_->onDataArrival = [this](const std::string& text) { dataArrival(text); };
}

HostSide::~HostSide() { form_.setHostNetwork(nullptr); }

// The wave goes out as it stands, also while the field's game stands behind its lose or
// win box; but no time passes for the game for two then: how it ends is that box's answer,
// not the other player's connection that closed meanwhile.
void HostSide::ServerTick() {
    SendSaucerPos();
    if (!form_.waitsForItsBox()) owner_.ServerTicked();
}

// A port already open stays open: a caller waiting in it (the other player's fresh
// connection for this very game) is not thrown away.
void HostSide::OpenGamePort(bool keepConnection) {
    if (!keepConnection || !channel_->connected()) {
        channel_->close();
        form_.FreezeField();
    }
    if (!listen_->listening()) listen_->listen(gamePort_);
}

void HostSide::Take(IncomingCall& call) {
    reader_.reset();
    channel_->accept(call);
}

void HostSide::dataArrival(const std::string& text) {
    for (const GameStreamReader::Message& m : reader_.read(text)) {
        if (form_.ended()) return;
        std::visit([&](const auto& decoded) { apply(decoded, m.amends); }, DecodeAtHost(m.text));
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
void ClientSide::apply(const message::Wave& m, bool) {
    int16_t dead = 0;
    for (int16_t k = 0; k < 8; ++k) {
        const SaucerPlace& place = m.wave.saucers[k];
        if (form_.MirrorSaucer(k, place.left, place.top, place.glyph)) ++dead;
    }
    // The host's cleared tenth wave comes just before its end: it is the host's to clear,
    // so the joining side's rules are not given it to clear again (in single play, once the
    // game for two is over).
    lastWaveCleared_ = dead > 7 && m.wave.level >= 9;
    form_.MirrorWave(m.wave.level, lastWaveCleared_ ? 0 : dead);
}

// A badge whose column lies off the field is not placed. An amended drop is the drop just
// read with more digits of its column: that badge goes on falling at the column meant,
// or goes if the column lies off the field.
void ClientSide::apply(const message::Drop& m, bool amends) {
    const bool onField = number::ToSingle(m.drop.column) < form_.FieldWidth();
    const int16_t column = number::RoundToInt16(m.drop.column);
    if (amends)
        form_.CorrectPowerup(m.drop.badge, column, onField);
    else if (onField)
        form_.PlacePowerup(m.drop.badge, column);
}

void ClientSide::apply(const message::End&, bool) { owner_.GameEnded(); }

ClientSide::ClientSide(field::FieldView& Form2, GameForTwo& owner, SocketFactory& sockets, uint16_t gamePort)
    : GameSide(Form2, owner, sockets.connection()), gamePort_(gamePort) {
    channel_->onDataArrival = [this](const std::string& text) { dataArrival(text); };
    channel_->onTurnedAway = [this] { trouble(GameForTwo::Trouble::TurnedAway, SocketTrouble::Other, ""); };
}

void ClientSide::Dial(const std::string& address, uint16_t port) {
    channel_->close();
    reader_.reset();
    lastWaveCleared_ = false;
    channel_->connect(address, port ? port : gamePort_, kRetryRefusedMs);
}

// The end message is the last of the game: what comes after it in the same arrival is
// not applied to the closed game.
void ClientSide::dataArrival(const std::string& text) {
    for (const GameStreamReader::Message& m : reader_.read(text)) {
        if (form_.ended()) return;
        const ClientMessage decoded = DecodeAtClient(m.text);
        std::visit([&](const auto& value) { apply(value, m.amends); }, decoded);
        if (std::holds_alternative<message::End>(decoded)) return;
    }
}

}  // namespace net
