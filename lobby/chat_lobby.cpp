#include "lobby/chat_lobby.h"

#include "lobby/chat_messages.h"
#include "lobby/local_network.h"
#include "net/troubles.h"

namespace lobby {

ChatLobby::ChatLobby(LobbyRole role_, ProgramActions& program, net::SocketFactory& sockets, uint16_t chatPort,
                     uint16_t gamePort, ui::MessageBoxes& boxes, std::string programFile)
    : ui::Window(role_ == LobbyRole::Server ? "The Barracks Server" : "The Barracks Client",
                 ui::FrameKind::FixedSingle, 7305, role_ == LobbyRole::Server ? 3045 : 2985),
      role(role_),
      program_(program),
      boxes_(boxes),
      chatPort_(chatPort),
      gamePort_(gamePort),
      player_(sockets.create()),
      programFile_(std::move(programFile)) {
    add(txtChats).place(240, 120, 6855, 1815);
    txtChats.multiLine = true;
    txtChats.readOnly = true;
    txtChats.verticalScrollBar = true;
    txtChats.foreColor = ui::Color::Rgb(255, 255, 255);
    txtChats.backColor = ui::Color::Rgb(0, 0, 0);
    txtChats.limit = kTranscriptLimit;
    add(cmdSend).place(240, 2040, 735, 255);
    cmdSend.caption = "send";
    cmdSend.onClick = [this] { SendClick(); };
    setDefaultButton(cmdSend);
    add(txtInput).place(960, 2040, 6135, 285);
    add(Label1).place(240, 2520, 975, 255);
    Label1.caption = "your handle:";
    add(txtName).place(1200, 2520, 1215, 285);
    add(lblChallengeState).place(3000, 2520, 1695, 255);
    lblChallengeState.caption = "noone is ready";
    lblChallengeState.alignment = ui::Alignment::Center;
    add(cmdChallenge).place(4680, 2400, 1215, 375);
    cmdChallenge.caption = "Challenge";
    cmdChallenge.onClick = [this] { ChallengeClick(); };
    setFocusOrder({&txtInput, &cmdSend, &cmdChallenge, &txtChats, &txtName});
    if (isServer()) txtName.onEdited = [this] { announceHosting(); };
    onCloseRequest = [this] { Leave(); };

    player_->onDataArrival = [this](const std::string& text) { DataArrival(text); };
    player_->onClosed = [this] { peerLeft(); };
    if (isServer()) {
        listenPlayer_ = sockets.create();
        listenPlayer_->onConnectionRequest = [this](int32_t id, const std::string& peer) {
            // One chat peer at a time: a further request is turned away.
            if (player_->connected()) return;
            peer_ = peer;
            reader_.reset();
            player_->accept(id);
            txtChats.append(CameInLine(peer));
            peerTaken();
        };
        listenPlayer_->onError = [this](const std::string& description) {
            boxes_.show(*this, net::ListenTroubleText("The Barracks cannot take players", chatPort_,
                                               listenPlayer_->trouble(), description, programFile_),
                        ui::kProgramTitle, ui::BoxButtons::Ok, ui::BoxIcon::Information);
        };
    } else {
        player_->onError = [this](const std::string& description) {
            connectFailed(net::ConnectTroubleText("The Barracks cannot be reached", address_, chatPort_,
                                                  player_->trouble(), description));
        };
        player_->onTurnedAway = [this] {
            connectFailed("The Barracks at " + net::ShownAddress(address_) +
                          " turned you away: two players are there already.");
        };
        player_->onConnected = [this] { connectOpened(); };
        addTimer(connectBound);
        connectBound.onTick = [this] { noAnswer(); };
    }
}

// Boxes open inside socket events, on the one thread; the lobby's state is whole before
// each box, since other events run while it is open.

void ChatLobby::peerTaken() {
    if (lblChallengeState.caption == kNobodyHere) freshHandshake();
}

// As the lobby opens: nobody ready, Challenge offered.
void ChatLobby::freshHandshake() {
    lblChallengeState.caption = "noone is ready";
    cmdChallenge.caption = "Challenge";
    cmdChallenge.visible = true;
}

void ChatLobby::peerLeft() {
    // Nobody is there to hear a challenge, nor to have played.
    lblChallengeState.caption = kNobodyHere;
    cmdChallenge.visible = false;
    if (isServer()) {
        txtChats.append(LeftLine(peer_));
        boxes_.show(*this, "The other player has left The Barracks. They stay open for the next player.",
                    ui::kProgramTitle, ui::BoxButtons::Ok, ui::BoxIcon::Information);
        return;
    }
    boxes_.show(*this, "The other player has left The Barracks, and closed them.", ui::kProgramTitle,
                ui::BoxButtons::Ok, ui::BoxIcon::Information);
    backToTheDialog();
}

// The transcript says what goes on while the chat connection is being made, in lines of
// the program's own; none of them goes on the wire.
void ChatLobby::connectOpened() {
    connectBound.stop();
    txtChats.append("Connected to " + net::ShownAddress(address_) + ".\r\n");
}

void ChatLobby::noAnswer() {
    connectBound.stop();
    if (!player_->connecting()) return;
    player_->close();
    connectFailed(net::NoAnswerText("The Barracks cannot be reached", address_, chatPort_, gamePort_,
                                    kConnectBoundSeconds));
}

void ChatLobby::connectFailed(const std::string& text) {
    connectBound.stop();
    boxes_.show(*this, text, ui::kProgramTitle, ui::BoxButtons::Ok, ui::BoxIcon::Information);
    backToTheDialog();
}

// The joining player goes back to where Connect! was clicked: the net game dialog, with
// the address as typed, before the field that Connect! hid. A game for two that goes on
// keeps its field to itself; the dialog follows at its end (GameEnded).
void ChatLobby::backToTheDialog() {
    hide();
    if (program_.Form2().shown()) return;
    program_.Form1().show();
    program_.ShowNetGameDialog();
}

void ChatLobby::Listen() {
    if (!listenPlayer_ || listenPlayer_->listening()) return;
    listenPlayer_->listen(chatPort_);
    if (!listenPlayer_->listening()) return;
    const std::vector<std::string> addresses = program_.localNetwork().ownAddresses();
    if (!addresses.empty()) txtChats.append(AddressesLine(addresses));
    announceHosting();
}

// Published under the handle once typed, renamed as it changes.
void ChatLobby::announceHosting() {
    if (listenPlayer_->listening()) program_.localNetwork().announce(txtName.text(), chatPort_);
}

void ChatLobby::Connect(const std::string& address) {
    address_ = address;
    reader_.reset();
    freshHandshake();
    txtChats.append("Connecting to " + net::ShownAddress(address) + " ...\r\n");
    connectBound.start();
    player_->connect(address, chatPort_);
}

void ChatLobby::SendClick() {
    if (txtName.text().empty()) {
        boxes_.show(*this, "you need a handle.", "hey!", ui::BoxButtons::Ok);
        return;
    }
    player_->send(ChatLineMessage(txtName.text(), txtInput.text()));
    txtChats.append(TranscriptLine(txtName.text(), txtInput.text()));
    txtInput.setText("");
}

void ChatLobby::DataArrival(const std::string& text) {
    for (const ChatStreamReader::Piece& message : reader_.read(text)) apply(message);
}

void ChatLobby::apply(const ChatStreamReader::Piece& message) {
    switch (message.message) {
    case ChatMessage::ChatLine:
        txtChats.append(message.text);
        break;
    case ChatMessage::Challenge:
        lblChallengeState.caption = "Are you ready?";
        cmdChallenge.caption = "Ready";
        break;
    case ChatMessage::Begin:
        startGame();
        if (!isServer()) lblChallengeState.caption = "you are playing";
        break;
    case ChatMessage::Other:
        break;
    }
}

void ChatLobby::ChallengeClick() {
    if (cmdChallenge.caption == "Challenge")
        player_->send(std::string(kChallengeMessage));
    else
        readySteps();
}

void ChatLobby::readySteps() {
    boxes_.show(*this, isServer() ? "server sent the B" : "client sent the B", ui::kProgramTitle,
                ui::BoxButtons::Ok);
    player_->send(std::string(kBeginMessage));
    startGame();
    if (isServer()) lblChallengeState.caption = "you are playing";
}

// What a Ready click and an arriving "b" share: this machine's side of the game starts.
void ChatLobby::startGame() {
    if (isServer()) {
        program_.BeginHostGame();
        hideBothChallenges();
    } else {
        hideBothChallenges();
        program_.BeginClientGame(program_.TypedAddress());
    }
}

void ChatLobby::hideBothChallenges() {
    program_.frmChatS().cmdChallenge.visible = false;
    program_.frmChatC().cmdChallenge.visible = false;
}

// Leaving The Barracks leaves the game for two with them: no game goes on, or waits,
// for a player who is no longer there.
void ChatLobby::Leave() {
    if (isServer()) {
        listenPlayer_->close();
        program_.localNetwork().withdraw();
        program_.BackToSinglePlay();  // "e" to the other player first, if a game is on
        player_->close();
        freshHandshake();
        hide();
    } else {
        player_->close();
        connectBound.stop();
        program_.LeaveClientGame();
        backToTheDialog();
    }
}

void ChatLobby::GameEnded() {
    // A joining player whose Barracks closed during the game goes on at the dialog.
    if (!isServer() && !shown()) {
        backToTheDialog();
        return;
    }
    if (lblChallengeState.caption == kNobodyHere) return;  // nobody to challenge
    cmdChallenge.visible = true;
    cmdChallenge.caption = "Challenge";
    if (isServer()) lblChallengeState.caption = "you are playing";
}

}  // namespace lobby
