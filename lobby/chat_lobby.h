// The chat lobby, "The Barracks": frmChatS on the hosting machine and frmChatC on the
// joining one are two roles of this one class. Its wire texts are in chat_messages.h.
#pragma once

#include <memory>
#include <string>

#include "lobby/chat_messages.h"
#include "lobby/program_actions.h"
#include "net/socket.h"
#include "ui/services.h"
#include "ui/window_model.h"

namespace lobby {

enum class LobbyRole { Server, Client };

class ChatLobby : public ui::Window {
public:
    // The newest part of the transcript that is kept; a flood of chat stays bounded.
    static constexpr size_t kTranscriptLimit = 1 << 16;

    // The lobby's label once the other player has left.
    static constexpr const char* kNobodyHere = "nobody is here";
    // How long Connect! waits for the hosting machine to answer before it gives up.
    static constexpr int kConnectBoundSeconds = 10;

    ChatLobby(LobbyRole role, ProgramActions& program, net::SocketFactory& sockets, uint16_t chatPort,
              uint16_t gamePort, ui::MessageBoxes& boxes, std::string programFile);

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

    net::Socket& wskPlayer() { return *player_; }
    net::Socket* wskListenPlayer() { return listenPlayer_.get(); }  // frmChatS only

    // Host!: listen for the other player, unless already listening.
    void Listen();
    // Connect!: the chat connection to the hosting machine.
    void Connect(const std::string& address);
    // The chat connection is open or still being made.
    bool chatBusy() const { return player_->connected() || player_->connecting(); }
    // The address of the last chat peer taken, also after it has left: the game port
    // takes only that machine. Empty until a chat peer has been taken.
    std::string peerAddress() const { return peer_; }

    void SendClick();
    void ChallengeClick();
    // Every message of the arrival, in order.
    void DataArrival(const std::string& text);
    // The network game of this machine has ended.
    void GameEnded();
    // The player closes the lobby: this machine leaves The Barracks. The hosting side
    // stops taking players until Host! again; the joining side goes back to the dialog.
    void Leave();

private:
    void apply(const ChatStreamReader::Piece& message);
    void readySteps();
    void startGame();
    void hideBothChallenges();
    void peerTaken();
    void freshHandshake();
    void peerLeft();
    void connectFailed(const std::string& text);
    void connectOpened();
    void noAnswer();
    void backToTheDialog();
    // While listening, the hosting side is published under the handle.
    void announceHosting();

    ProgramActions& program_;
    ui::MessageBoxes& boxes_;
    const uint16_t chatPort_;
    const uint16_t gamePort_;
    std::unique_ptr<net::Socket> player_;
    std::unique_ptr<net::Socket> listenPlayer_;
    ChatStreamReader reader_;
    std::string peer_;
    std::string address_;        // frmChatC: where Connect! went
    const std::string programFile_;  // the program's own file, for the set-up hint
};

}  // namespace lobby
