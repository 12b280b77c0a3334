// The net game dialog (frmNetgame) and the chat lobby, "The Barracks" (frmChatS on the
// hosting machine, frmChatC on the joining one: two roles of one class).
//
// Chat channel grammar (no framing: one send is one message, one arrival one text):
//   "t " handle ": " line CR LF   a chat line
//   "r"                           challenge: are you ready?
//   "b"                           begin: the sender has started its side of the game
#pragma once

#include <string>
#include <memory>

#include "field/field_window.h"
#include "net/game_sides.h"
#include "net/socket.h"
#include "ui/services.h"
#include "ui/window_model.h"

namespace lobby {

class NetGameDialog;
class ChatLobby;

// The program's windows by name, each created at its first use.
class Windows {
public:
    virtual ~Windows() = default;
    virtual field::FieldWindow& Form1() = 0;
    virtual field::FieldWindow& Form2() = 0;
    virtual net::HostSide& Form1Game() = 0;
    virtual net::ClientSide& Form2Game() = 0;
    virtual NetGameDialog& frmNetgame() = 0;
    virtual ChatLobby& frmChatS() = 0;
    virtual ChatLobby& frmChatC() = 0;
};

class NetGameDialog : public ui::Window {
public:
    NetGameDialog(Windows& windows);

    ui::Label Label1;
    ui::TextBox txtAddress;
    ui::Button cmdConnect;
    ui::Button cmdListen;
    ui::Label Label2;
    ui::Label Label3;

    void HostClick();
    void ConnectClick();

private:
    Windows& windows_;
};

enum class LobbyRole { Server, Client };

class ChatLobby : public ui::Window {
public:
    // The newest part of the transcript that is kept; a flood of chat stays bounded.
    static constexpr size_t kTranscriptLimit = 1 << 16;

    ChatLobby(LobbyRole role, Windows& windows, net::SocketFactory& sockets, uint16_t chatPort,
              ui::MessageBoxes& boxes);

    const LobbyRole role;
    bool isServer() const { return role == LobbyRole::Server; }

    ui::TextBox txtChats;
    ui::Button cmdSend;
    ui::TextBox txtInput;
    ui::Label Label1;
    ui::TextBox txtName;
    ui::Label lblChallengeState;
    ui::Button cmdChallenge;

    net::Socket& wskPlayer() { return *player_; }
    net::Socket* wskListenPlayer() { return listenPlayer_.get(); }  // frmChatS only

    // Host!: listen for the other player, unless already listening.
    void Listen();
    // Connect!: the chat connection to the hosting machine.
    void Connect(const std::string& address);
    // The chat connection is open or still being made.
    bool chatBusy() const { return player_->connected() || player_->connecting(); }
    // The chat peer's address while one is connected; empty otherwise.
    std::string peerAddress() const { return player_->connected() ? peer_ : std::string(); }

    void SendClick();
    void ChallengeClick();
    void DataArrival(const std::string& text);
    // The network game of this machine has ended.
    void GameEnded();

private:
    void readySteps();
    void startGame();
    void hideBothChallenges();

    Windows& windows_;
    ui::MessageBoxes& boxes_;
    const uint16_t chatPort_;
    std::unique_ptr<net::Socket> player_;
    std::unique_ptr<net::Socket> listenPlayer_;
    std::string peer_;
};

}  // namespace lobby
