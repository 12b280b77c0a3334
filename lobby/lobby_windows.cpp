/*
 * Joins two players: the net game dialog opens one of two lobby windows, and that lobby carries
 * the chat and agrees on a start. Host! makes the server lobby listen, Connect! makes the client
 * lobby dial. Text from the chat socket reaches DataArrival, where "r" turns the button to Ready
 * and "b" starts the game; a Ready click sends "b" and starts this side too. The button's caption
 * is the handshake's state, read by ChallengeClick.
 */
#include "lobby/lobby_windows.h"

namespace lobby {

// ---- the net game dialog ----

NetGameDialog::NetGameDialog(Windows& windows)
    : ui::Window("Zorbex - net game", ui::FrameKind::Sizable, 4680, 3195), windows_(windows) {
    add(Label1).place(360, 240, 855, 255);
    Label1.caption = "IP Address:";
    add(txtAddress).place(1320, 120, 2055, 405);
    add(cmdConnect).place(1680, 600, 1215, 495);
    cmdConnect.caption = "Connect!";
    cmdConnect.onClick = [this] { ConnectClick(); };
    add(cmdListen).place(1680, 1440, 1215, 495);
    cmdListen.caption = "Host!";
    cmdListen.onClick = [this] { HostClick(); };
    add(Label2).place(840, 2160, 2775, 375);
    Label2.caption = "abdhiltu^(";
    Label2.font = ui::Font{"Wingdings", 14.25f, true};
    add(Label3).place(840, 2760, 3015, 255);
    Label3.caption = "<[ l   l ]>  <[ O ]>  <[*V*]>  <[-@-]>  <[{#}]>";
    setFocusOrder({&txtAddress, &cmdConnect, &cmdListen});
}

void NetGameDialog::HostClick() {
    hide();
    windows_.Form1().lblShip[1].visible = true;
    ChatLobby& server = windows_.frmChatS();
    server.Listen();
    server.show();
}

void NetGameDialog::ConnectClick() {
    // While the chat connection is open or under way, Connect! only shows the lobby again.
    if (windows_.frmChatC().chatBusy()) {
        hide();
        windows_.frmChatC().show();
        return;
    }
    if (txtAddress.text().empty()) {
        // An empty box means a game on this machine, so the host field goes to MaxPlayers 1 as
        // well. The text must be filled in before Connect reads it below, and startGame reads it
        // again later.
        txtAddress.setText("127.0.0.1");
        windows_.Form1().play.MaxPlayers = 1;
    }
    ChatLobby& client = windows_.frmChatC();
    client.Connect(txtAddress.text());
    windows_.Form2().play.MaxPlayers = 1;
    field::FieldWindow& host = windows_.Form1();
    // A toggle: a host field that is showing is hidden, a hidden one is shown.
    host.setShown(!host.shown());
    hide();
    client.show();
}

// ---- the chat lobby ----

ChatLobby::ChatLobby(LobbyRole role_, Windows& windows, net::SocketFactory& sockets, uint16_t chatPort,
                     ui::MessageBoxes& boxes)
    : ui::Window(role_ == LobbyRole::Server ? "The Barracks Server" : "The Barracks Client",
                 ui::FrameKind::FixedSingle, 7305, role_ == LobbyRole::Server ? 3045 : 2985),
      role(role_),
      windows_(windows),
      boxes_(boxes),
      chatPort_(chatPort),
      player_(sockets.create()) {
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

    // The handlers capture this, so the lobby must stay at one address while its sockets can call
    // them.
    player_->onDataArrival = [this](const std::string& text) { DataArrival(text); };
    // Only the server role gets a listening socket; it stays null on the client, which Listen
    // checks for.
    if (isServer()) {
        listenPlayer_ = sockets.create();
        listenPlayer_->onConnectionRequest = [this](int32_t id, const std::string& peer) {
            // One chat peer at a time: a further request is turned away.
            if (player_->connected()) return;
            // Kept after a disconnect; peerAddress hides it unless player_ is connected.
            peer_ = peer;
            player_->accept(id);
        };
        listenPlayer_->onError = [this](const std::string& description) {
            boxes_.show("The Barracks cannot take players: " + description, ui::kProgramTitle,
                        ui::BoxButtons::Ok, ui::BoxIcon::Information);
        };
    }
}

void ChatLobby::Listen() {
    if (!listenPlayer_ || listenPlayer_->listening()) return;
    listenPlayer_->listen(chatPort_);
}

void ChatLobby::Connect(const std::string& address) {
    player_->connect(address, chatPort_);
}

void ChatLobby::SendClick() {
    // Only the handle is required: with handle "Al" and no input, "t Al: " still goes out.
    if (txtName.text().empty()) {
        boxes_.show("you need a handle.", "hey!", ui::BoxButtons::Ok);
        return;
    }
    const std::string line = txtName.text() + ": " + txtInput.text() + "\r\n";
    player_->send("t " + line);
    txtChats.append(line);
    txtInput.setText("");
}

void ChatLobby::DataArrival(const std::string& text) {
    // Cuts off the "t " prefix: "t Al: hi" plus CR LF adds just what SendClick put in the sender's
    // own transcript. A text of two characters or fewer adds nothing.
    if (!text.empty() && text[0] == 't' && text.size() > 2) txtChats.append(text.substr(2));
    if (text == "r") {
        lblChallengeState.caption = "Are you ready?";
        cmdChallenge.caption = "Ready";
    }
    if (text == "b") {
        startGame();
        if (!isServer()) lblChallengeState.caption = "you are playing";
    }
}

void ChatLobby::ChallengeClick() {
    if (cmdChallenge.caption == "Challenge")
        player_->send("r");
    else
        readySteps();
}

void ChatLobby::readySteps() {
    boxes_.show(isServer() ? "server sent the B" : "client sent the B", ui::kProgramTitle,
                ui::BoxButtons::Ok);
    // startGame sends nothing itself, so the peer's arriving "b" starts its side without a "b"
    // coming back.
    player_->send("b");
    startGame();
    if (isServer()) lblChallengeState.caption = "you are playing";
}

// What a Ready click and an arriving "b" share: this machine's side of the game starts.
void ChatLobby::startGame() {
    if (isServer()) {
        windows_.Form1Game().BeginHostGame();
        hideBothChallenges();
    } else {
        hideBothChallenges();
        windows_.Form2Game().BeginClientGame(windows_.frmNetgame().txtAddress.text());
    }
}

// Both buttons go because one program can hold both lobbies, as when a player connects to
// 127.0.0.1.
void ChatLobby::hideBothChallenges() {
    windows_.frmChatS().cmdChallenge.visible = false;
    windows_.frmChatC().cmdChallenge.visible = false;
}

void ChatLobby::GameEnded() {
    // Undoes hideBothChallenges for this lobby alone. The caption must go back too, or the next
    // click would send "b" instead of "r".
    cmdChallenge.visible = true;
    cmdChallenge.caption = "Challenge";
    if (isServer()) lblChallengeState.caption = "you are playing";
}

}  // namespace lobby
