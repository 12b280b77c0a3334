#include "lobby/network_session.h"

#include "lobby/troubles.h"

namespace lobby {

NetworkSession::NetworkSession(LobbyRole role_, SessionViews views, net::SocketFactory& sockets, SessionPorts ports,
                               LocalNetwork& network, ui::MessageBoxes& boxes, std::string programFile)
    : role(role_),
      views_(views),
      ports_(ports),
      network_(network),
      boxes_(boxes),
      programFile_(std::move(programFile)),
      player_(sockets.create()) {
    views_.lobby.setCommands(*this);
    player_->onDataArrival = [this](const std::string& text) { DataArrival(text); };
    player_->onClosed = [this] { peerLeft(); };
    if (hosting()) {
        listenPlayer_ = sockets.create();
        listenPlayer_->onConnectionRequest = [this](int32_t id, const std::string& peer) {
            // One chat peer at a time: a further request is turned away.
            if (player_->connected()) return;
            peer_ = peer;
            reader_.reset();
            player_->accept(id);
            views_.lobby.AddToTranscript(CameInLine(peer));
            // A game for two starts from the host's field as "net" froze it, even with a
            // saucer about to come down: the hosting player is told before a challenge.
            note("A game for two goes on from your field as it stands; press Down on the field "
                 "to place a fresh first wave.");
            peerTaken();
        };
        listenPlayer_->onError = [this](const std::string& description) {
            tell(ListenTroubleText("The Barracks cannot take players", ports_.chat, listenPlayer_->trouble(),
                                   description, programFile_),
                 ui::kProgramTitle);
        };
        hostSide_ = std::make_unique<net::HostSide>(views_.field, *this, sockets, ports_.game, boxes_);
        hostSide_->expectedPeer = [this] { return peer_; };
        views_.lobby.txtName.onEdited = [this] { announceHosting(); };
        network_.onTrouble = [this](const std::string& line) { views_.lobby.AddToTranscript(OwnLine(line)); };
    } else {
        player_->onError = [this](const std::string& description) {
            connectFailed(ConnectTroubleText("The Barracks cannot be reached", address_, ports_.chat,
                                             player_->trouble(), description));
        };
        player_->onTurnedAway = [this] {
            connectFailed("The Barracks at " + ShownAddress(address_) +
                          " turned you away: two players are there already.");
        };
        player_->onConnected = [this] { connectOpened(); };
        views_.lobby.connectBound.onTick = [this] { noAnswer(); };
        clientSide_ = std::make_unique<net::ClientSide>(views_.field, *this, sockets, ports_.game, boxes_);
    }
}

// The sides hold the fields' network links and the sockets; they go first.
NetworkSession::~NetworkSession() = default;

std::string NetworkSession::waveNow() const { return std::to_string(views_.field.play.level + 1); }

void NetworkSession::tell(const std::string& text, const char* title) {
    boxes_.show(views_.lobby, text, title, ui::BoxButtons::Ok, ui::BoxIcon::Information);
}

// ---- meeting in The Barracks ----

void NetworkSession::Host() {
    views_.field.ShowOtherShip();
    if (!listenPlayer_->listening()) {
        listenPlayer_->listen(ports_.chat);
        if (listenPlayer_->listening()) {
            if (state_ == State::Closed) state_ = State::Waiting;
            const std::vector<std::string> addresses = network_.ownAddresses();
            if (!addresses.empty()) views_.lobby.AddToTranscript(AddressesLine(addresses));
            announceHosting();
        }
    }
    views_.lobby.show();
}

// Published under the handle once typed, renamed as it changes.
void NetworkSession::announceHosting() {
    if (listenPlayer_->listening()) network_.announce(views_.lobby.txtName.text(), ports_.chat);
}

void NetworkSession::Join(const std::string& address, bool thisMachine) {
    if (thisMachine) views_.Form1.StartNetworkGame();
    address_ = address;
    reader_.reset();
    toldHostGone_ = false;
    state_ = State::Connecting;
    views_.lobby.FreshHandshake();
    views_.lobby.AddToTranscript(OwnLine("Connecting to " + ShownAddress(address) + " ..."));
    views_.lobby.connectBound.start();
    player_->connect(address, ports_.chat);
    views_.field.StartNetworkGame();
    views_.Form1.setShown(!views_.Form1.shown());
    views_.lobby.show();
}

// Lines of the program's own say what goes on while the chat connection is being made;
// none of them goes on the wire.
void NetworkSession::connectOpened() {
    views_.lobby.connectBound.stop();
    state_ = State::Chatting;
    views_.lobby.AddToTranscript(OwnLine("Connected to " + ShownAddress(address_) + "."));
}

void NetworkSession::noAnswer() {
    views_.lobby.connectBound.stop();
    if (!player_->connecting()) return;
    player_->close();
    connectFailed(NoAnswerText("The Barracks cannot be reached", address_, ports_.chat, ports_.game,
                               ChatLobby::kConnectBoundSeconds));
}

void NetworkSession::connectFailed(const std::string& text) {
    views_.lobby.connectBound.stop();
    state_ = State::Closed;
    tell(text, ui::kProgramTitle);
    backToTheDialog();
}

void NetworkSession::peerTaken() {
    if (state_ == State::Deserted) views_.lobby.FreshHandshake();
    state_ = State::Chatting;
}

void NetworkSession::peerLeft() {
    const bool wasPlaying = state_ == State::Playing;
    // Nobody is there to hear a challenge, nor to have played.
    views_.lobby.SayNobodyHere();
    if (hosting()) {
        state_ = State::Deserted;
        views_.lobby.AddToTranscript(LeftLine(peer_));
        tell("The other player has left The Barracks. They stay open for the next player.", ui::kProgramTitle);
        return;
    }
    state_ = State::Closed;
    // A host that goes during a game closes the game connection too, with or without the
    // end message: what comes of that connection is the one box, and the dialog follows
    // the game's end. Where the game connection told it first, nothing is added.
    if (!wasPlaying && !toldHostGone_)
        tell("The other player has left The Barracks, and closed them.", ui::kProgramTitle);
    backToTheDialog();
}

// The joining player goes back to where Connect! was clicked: the net game dialog, with
// the address as typed, before the field that Connect! hid. A game for two that goes on
// keeps its field to itself; the dialog follows at its end (GameForTwoEnded).
void NetworkSession::backToTheDialog() {
    views_.lobby.hide();
    if (views_.field.shown()) return;
    views_.Form1.show();
    views_.dialog.Open();
}

void NetworkSession::Say(const std::string& handle, const std::string& line) {
    player_->send(ChatLineMessage(handle, line));
    views_.lobby.AddToTranscript(TranscriptLine(handle, line));
}

void NetworkSession::DataArrival(const std::string& text) {
    for (const ChatStreamReader::Piece& message : reader_.read(text)) apply(message);
}

void NetworkSession::apply(const ChatStreamReader::Piece& message) {
    switch (message.message) {
    case ChatMessage::ChatLine:
        views_.lobby.AddToTranscript(message.text);
        toldHostGone_ = false;
        break;
    case ChatMessage::Challenge:
        views_.lobby.OfferReady();
        if (state_ != State::Playing) {
            state_ = State::Asked;
            note("The other player challenges you: click Ready to start the game.");
        }
        break;
    case ChatMessage::Begin:
        note("The other player answered Ready.");
        startGame();
        if (!hosting()) views_.lobby.SayPlaying();
        break;
    case ChatMessage::Other:
        break;
    }
}

// ---- the handshake and the game ----

void NetworkSession::ChallengeOrReady() {
    if (state_ == State::Asked) {
        readySteps();
    } else if (player_->connected()) {
        player_->send(std::string(kChallengeMessage));
        note("You challenged the other player: the game starts when they answer Ready.");
    } else {
        note("Nobody is here to challenge yet.");
    }
}

void NetworkSession::readySteps() {
    boxes_.show(views_.lobby, hosting() ? "server sent the B" : "client sent the B", ui::kProgramTitle,
                ui::BoxButtons::Ok);
    player_->send(std::string(kBeginMessage));
    note("You answered Ready.");
    startGame();
    if (hosting()) views_.lobby.SayPlaying();
}

// What a Ready click and an arriving "b" share: this machine's side of the game starts,
// and neither lobby offers a challenge while it is on.
void NetworkSession::startGame() {
    state_ = State::Playing;
    toldHostGone_ = false;
    note("The game for two has started.");
    if (hosting()) {
        hostSide_->BeginHostGame();
        views_.lobby.HideChallenge();
        views_.otherLobby.HideChallenge();
    } else {
        views_.otherLobby.HideChallenge();
        views_.lobby.HideChallenge();
        clientSide_->BeginClientGame(address_);
    }
}

void NetworkSession::GameForTwoEnded() {
    // The host's game ends at its lose box or after its tenth wave; the "e" that tells
    // the joining side carries no reason.
    if (state_ == State::Playing) {
        if (!hosting())
            note("The game for two is over: the host's game ended at wave " + waveNow() + ".");
        else if (views_.field.saucerDown() >= 0)
            note("The game for two is over: lost at wave " + waveNow() + ", a saucer came down.");
        else if (views_.field.play.level >= 9)
            note("The game for two is over: won, all ten waves cleared.");
        else
            note("The game for two is over at wave " + waveNow() + ".");
    }
    afterTheGame();
}

void NetworkSession::afterTheGame() {
    if (state_ == State::Playing) state_ = State::Chatting;
    // A joining player whose Barracks closed during the game goes on at the dialog.
    if (!hosting() && !views_.lobby.shown()) {
        backToTheDialog();
        return;
    }
    if (state_ == State::Deserted) return;  // nobody to challenge
    views_.lobby.OfferChallenge();
    if (hosting()) views_.lobby.SayPlaying();
}

// The game connection's troubles are told over the field, under the title of its side:
// "crash!!" on the host field, "fark!" on the client field.
void NetworkSession::GameTrouble(Trouble trouble, net::SocketTrouble kind, const std::string& description) {
    std::string text = description;
    switch (trouble) {
    case Trouble::PortNotOpened:
        text = ListenTroubleText("The game cannot start", ports_.game, kind, description, programFile_);
        break;
    case Trouble::ClientLeft:
        text = kClientLeftText;
        note("The other player has left the game at wave " + waveNow() + "; your game goes on alone.");
        break;
    case Trouble::TurnedAway: text = kTurnedAwayText; break;
    case Trouble::ConnectionError: break;
    }
    tellOverTheField(text);
}

void NetworkSession::tellOverTheField(const std::string& text) {
    boxes_.show(views_.field, text, hosting() ? "crash!!" : "fark!", ui::BoxButtons::Ok, ui::BoxIcon::Information);
}

void NetworkSession::HostLeftTheGame() {
    if (!toldHostGone_) {
        toldHostGone_ = true;
        tellOverTheField(kHostLeftText);
    }
    if (views_.field.ended()) return;
    note("The host has left the game at wave " + waveNow() + ".");
    clientSide_->LeaveGame();
    afterTheGame();
}

// Leaving The Barracks leaves the game for two with them: no game goes on, or waits,
// for a player who is no longer there.
void NetworkSession::Leave() {
    state_ = State::Closed;
    if (hosting()) {
        listenPlayer_->close();
        network_.withdraw();
        hostSide_->BackToSinglePlay();  // "e" to the other player first, if a game is on
        player_->close();
        views_.lobby.FreshHandshake();
        views_.lobby.hide();
    } else {
        player_->close();
        views_.lobby.connectBound.stop();
        clientSide_->LeaveGame();
        backToTheDialog();
    }
}

}  // namespace lobby
