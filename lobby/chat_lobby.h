// The chat lobby window, "The Barracks": frmChatS on the hosting machine and frmChatC on
// the joining one are two roles of this one class. It is a view with verbs: it shows the
// transcript and the handshake as this machine's network session tells it, and hands
// the player's clicks and its close to that session. It runs on the one event loop.
#pragma once

#include <string>

#include "ui/services.h"
#include "ui/window_model.h"

namespace lobby {

enum class LobbyRole { Server, Client };

// What a lobby's buttons and frame ask of its session.
class LobbyCommands {
public:
    // send: the typed line, under the typed handle.
    virtual void Say(const std::string& handle, const std::string& line) = 0;
    // Challenge, or Ready once the other player has challenged.
    virtual void ChallengeOrReady() = 0;
    // The frame's close: this machine leaves The Barracks.
    virtual void Leave() = 0;
    // The player changed the handle.
    virtual void HandleEdited() = 0;
    // frmChatC: the connect bound has passed without the chat connection opening.
    virtual void ConnectBoundPassed() = 0;

protected:
    ~LobbyCommands() = default;
};

class ChatLobby : public ui::Window {
public:
    // The newest part of the transcript that is kept; a flood of chat stays bounded.
    static constexpr size_t kTranscriptLimit = 1 << 16;
    // The lobby's label once the other player has left.
    static constexpr const char* kNobodyHere = "nobody is here";
    // How long Connect! waits for the hosting machine to answer before it gives up.
    static constexpr int kConnectBoundSeconds = 10;

    // What the lobby's player does goes to `commands`, which may come into being after
    // the lobby but before its first event.
    ChatLobby(LobbyRole role, ui::MessageBoxes& boxes, LobbyCommands& commands);

    const LobbyRole role;
    bool isServer() const { return role == LobbyRole::Server; }

    ui::TextBox txtChats;
    ui::Button cmdSend;
    ui::TextBox txtInput;
    ui::Label Label1;
    ui::TextBox txtName;
    ui::Label lblChallengeState;
    ui::Button cmdChallenge;
    // frmChatC: runs from Connect! until the chat connection is open.
    ui::Timer connectBound{kConnectBoundSeconds * 1000};

    // The player's clicks and the frame's close.
    void SendClick();
    void ChallengeClick();
    void Leave();

    // What the session shows.
    void AddToTranscript(const std::string& text) { txtChats.append(text); }
    // As the lobby opens: nobody ready, Challenge offered.
    void FreshHandshake();
    // The other player has challenged: Ready is offered.
    void OfferReady();
    // After a game: Challenge offered again, the label as it stands, or as given.
    void OfferChallenge();
    void HideChallenge() { cmdChallenge.visible = false; }
    void SayPlaying() { lblChallengeState.caption = "you are playing"; }
    void SayNobodyHere();
    // The handle as typed.
    std::string handle() const { return txtName.text(); }
    // frmChatC: the bound on Connect!'s wait starts, or stops.
    void StartConnectBound() { connectBound.start(); }
    void StopConnectBound() { connectBound.stop(); }

private:
    ui::MessageBoxes& boxes_;
    LobbyCommands& commands_;
};

}  // namespace lobby
