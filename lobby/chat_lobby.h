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
    // The connect bound has passed: frmChatC, without the chat connection opening;
    // frmChatS, without the game connection of a game that started.
    virtual void ConnectBoundPassed() = 0;

protected:
    ~LobbyCommands() = default;
};

// What the network session does with its lobby: the lobby's verbs, and the handle typed.
// Whoever holds a LobbyView reaches none of the lobby's controls or its timer.
class LobbyView {
public:
    // The window itself: shown or hidden, and the boxes that open over it.
    virtual ui::Window& window() = 0;
    virtual void AddToTranscript(const std::string& text) = 0;
    // As the lobby opens: nobody ready, Challenge offered.
    virtual void FreshHandshake() = 0;
    // The other player has challenged: Ready is offered.
    virtual void OfferReady() = 0;
    // After a game: Challenge offered again, the label as it stands.
    virtual void OfferChallenge() = 0;
    virtual void HideChallenge() = 0;
    virtual void SayPlaying() = 0;
    virtual void SayNobodyHere() = 0;
    // The handle as typed.
    virtual std::string handle() const = 0;
    // The bound on a connection's wait starts, or stops: frmChatC, Connect!'s chat
    // connection; frmChatS, a started game's game connection.
    virtual void StartConnectBound() = 0;
    virtual void StopConnectBound() = 0;

protected:
    ~LobbyView() = default;
};

class ChatLobby : public ui::Window, public LobbyView {
public:
    // The newest part of the transcript that is kept; a flood of chat stays bounded.
    static constexpr size_t kTranscriptLimit = 1 << 16;
    // The lobby's label once the other player has left.
    static constexpr const char* kNobodyHere = "nobody is here";
    // How long Connect! waits for the hosting machine to answer before it gives up, and a
    // started game for its game connection.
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
    // Runs from Connect! until the chat connection is open (frmChatC), from a game's start
    // until its game connection comes (frmChatS).
    ui::Timer connectBound{kConnectBoundSeconds * 1000};

    // The player's clicks and the frame's close.
    void SendClick();
    void ChallengeClick();
    void Leave();

    // What the session shows.
    ui::Window& window() override { return *this; }
    void AddToTranscript(const std::string& text) override { txtChats.append(text); }
    void FreshHandshake() override;
    void OfferReady() override;
    void OfferChallenge() override;
    void HideChallenge() override { cmdChallenge.visible = false; }
    void SayPlaying() override { lblChallengeState.caption = "you are playing"; }
    void SayNobodyHere() override;
    std::string handle() const override { return txtName.text(); }
    void StartConnectBound() override { connectBound.start(); }
    void StopConnectBound() override { connectBound.stop(); }

private:
    ui::MessageBoxes& boxes_;
    LobbyCommands& commands_;
};

}  // namespace lobby
