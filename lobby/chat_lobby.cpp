/*
 * Builds the lobby's controls for either role and joins them to the session. Clicks, an edited
 * handle, the frame's close and the connect bound's tick each end in a call on commands_. The
 * session answers through the view's verbs, which here change only the state label and the
 * Challenge button. The window keeps no handshake state of its own beyond what those two show.
 */
#include "lobby/chat_lobby.h"

namespace lobby {

ChatLobby::ChatLobby(LobbyRole role_, ui::MessageBoxes& boxes, LobbyCommands& commands)
    : ui::Window(role_ == LobbyRole::Server ? "The Barracks Server" : "The Barracks Client",
                 ui::FrameKind::FixedSingle, 7305, role_ == LobbyRole::Server ? 3045 : 2985),
      role(role_),
      boxes_(boxes),
      commands_(commands) {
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
    cmdChallenge.keptInSight = true;  // Challenge, Ready: the next step of a game for two
    setFocusOrder({&txtInput, &cmdSend, &cmdChallenge, &txtChats, &txtName});
    onCloseRequest = [this] { Leave(); };
    txtName.onEdited = [this] { commands_.HandleEdited(); };
    addTimer(connectBound);
    connectBound.onTick = [this] {
        // Stopped before the session is told, so that a bound started again from within
        // ConnectBoundPassed keeps running.
        connectBound.stop();
        commands_.ConnectBoundPassed();
    };
}

void ChatLobby::SendClick() {
    // Only an empty handle is refused, and the typed line then stays in txtInput; a handle of one
    // blank passes, and so does an empty line.
    if (txtName.text().empty()) {
        // A box that waits its turn goes if The Barracks close meanwhile.
        boxes_.raise(*this, ui::Box::NoHandle, ui::BoxButtons::Ok, {}, [this] { return shown(); });
        return;
    }
    commands_.Say(txtName.text(), txtInput.text());
    txtInput.setText("");
}

void ChatLobby::ChallengeClick() {
    // The caption is not consulted: the session decides whether a click means Challenge or Ready.
    commands_.ChallengeOrReady();
}

void ChatLobby::Leave() {
    commands_.Leave();
}

void ChatLobby::FreshHandshake() {
    lblChallengeState.caption = "noone is ready";
    OfferChallenge();
}

void ChatLobby::OfferReady() {
    // Visibility is left alone, so a button hidden by HideChallenge stays hidden until
    // OfferChallenge.
    lblChallengeState.caption = "Are you ready?";
    cmdChallenge.caption = "Ready";
}

void ChatLobby::OfferChallenge() {
    // An earlier OfferReady may have left "Ready" here.
    cmdChallenge.caption = "Challenge";
    cmdChallenge.visible = true;
}

void ChatLobby::SayNobodyHere() {
    lblChallengeState.caption = kNobodyHere;
    HideChallenge();
}

}  // namespace lobby
