// This machine's part in a game for two, in one of two roles: hosting (The Barracks
// Server, the host field and its host side) or joining (The Barracks Client, the client
// field and its client side). It owns the chat connection and its reader, the chat peer,
// the game connection (through its side), the handshake and the game's state, starts and
// ends every game for two (the only caller of the field's StartNetworkGame and
// EndNetworkGame), and decides what the player is told of every trouble: one trouble,
// one box. The windows are its views. Everything runs on the one event loop; a box opens
// a nested loop, so each step leaves the state whole before it shows one.
//
// The state, and what moves it on:
//
//   state       event                                     next       what the player sees
//   Closed      Host! (hosting)                           Waiting    The Barracks, listening
//   Closed      Connect! (joining)                        Connecting "Connecting to ..."
//   Connecting  the chat connection opens                 Chatting   "Connected to ..."
//   Connecting  refused, not found, no answer in 10 s     Closed     one box; the dialog
//   Waiting,    a player comes in                         Chatting   Challenge offered
//     Deserted
//   Chatting    Challenge clicked                         Chatting   "r" goes to the other player
//   Chatting    "r" arrives                               Asked      "Are you ready?", Ready
//   Asked       Ready clicked                             Playing    a box, "b" goes; this
//                                                                    side's game starts
//   Chatting,   "b" arrives                               Playing    this side's game starts
//     Asked
//   Playing     the game ends (host's end, client's "e")  Chatting   Challenge offered again
//   Playing     (joining) the host's game connection      Chatting   one box
//               closes before the end
//   Chatting,   the other player leaves                   Deserted   (hosting) one box, "nobody
//     Asked,                                              / Closed   is here"; (joining) one box
//     Playing                                                        and the dialog; during a
//                                                                    game the game connection's
//                                                                    end is that one box
//   any         the player closes The Barracks            Closed     (hosting) single play
//                                                                    again; (joining) the
//                                                                    dialog
//
// An "r" that arrives while Playing shows Ready on the hidden button, and the game's end
// offers Challenge again; a "b" that arrives while Playing starts this side's game again.
#pragma once

#include <memory>
#include <string>

#include "field/field_window.h"
#include "lobby/chat_lobby.h"
#include "lobby/chat_messages.h"
#include "lobby/local_network.h"
#include "lobby/net_game_dialog.h"
#include "net/game_sides.h"
#include "net/socket.h"
#include "ui/services.h"
#include "ui/window_model.h"

namespace lobby {

// The windows a session shows and hides besides its own lobby and field.
struct SessionViews {
    ChatLobby& lobby;
    ChatLobby& otherLobby;     // its Challenge goes too when a game starts
    field::FieldWindow& field;  // the field of this role's game
    field::FieldWindow& Form1;  // the host field, which single play and Connect! touch
    NetGameDialog& dialog;      // the net game dialog, where the joining player goes back
};

struct SessionPorts {
    uint16_t chat = 1008;
    uint16_t game = 1009;
};

class NetworkSession : public LobbyCommands, public net::GameForTwo {
public:
    enum class State { Closed, Connecting, Waiting, Deserted, Chatting, Asked, Playing };

    // The joining player's box when the host vanishes during a game, whichever of the
    // two connections tells it first.
    static constexpr const char* kHostLeftText =
        "The host has left the game: the game connection was closed before the game ended.";
    // The host's box when the client's game connection closed during the game and stayed
    // closed.
    static constexpr const char* kClientLeftText =
        "The other player has left the game: the game connection was closed. Your game goes on alone.";
    // The client's box for a game connection that the host took and closed at once.
    static constexpr const char* kTurnedAwayText =
        "The host turned the game connection away: a game is already on there, or it "
        "takes only the player who is in The Barracks with it.";

    NetworkSession(LobbyRole role, SessionViews views, net::SocketFactory& sockets, SessionPorts ports,
                   LocalNetwork& network, ui::MessageBoxes& boxes, std::string programFile);
    ~NetworkSession();
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    const LobbyRole role;
    bool hosting() const { return role == LobbyRole::Server; }
    State state() const { return state_; }

    net::Socket& wskPlayer() { return *player_; }
    net::Socket* wskListenPlayer() { return listenPlayer_.get(); }  // hosting only
    net::HostSide& hostSide() { return *hostSide_; }                // hosting only
    net::ClientSide& clientSide() { return *clientSide_; }          // joining only

    // Host!: the other player's ship shows, The Barracks listen and open.
    void Host();
    // Connect!: the chat connection to the hosting machine; `thisMachine` where the
    // address was left empty, which also puts the host field into the game for two.
    void Join(const std::string& address, bool thisMachine);
    // The chat connection is open or still being made: Connect! only shows The Barracks.
    bool joinUnderWay() const { return player_->connected() || player_->connecting(); }
    void ShowLobby() { views_.lobby.show(); }
    // The address of the last chat peer taken, also after it has left: the game port
    // takes only that machine. Empty until a chat peer has been taken.
    std::string peerAddress() const { return peer_; }
    // Every message of a chat arrival, in order.
    void DataArrival(const std::string& text);

    // The lobby's commands.
    void Say(const std::string& handle, const std::string& line) override;
    void ChallengeOrReady() override;
    void Leave() override;

    // What the game side asks and tells.
    void StartGameForTwo() override { views_.field.StartNetworkGame(); }
    void EndGameForTwo() override { views_.field.EndNetworkGame(); }
    void GameForTwoEnded() override;
    void HostLeftTheGame() override;
    void GameTrouble(Trouble trouble, net::SocketTrouble kind, const std::string& description) override;

private:
    void apply(const ChatStreamReader::Piece& message);
    void peerTaken();
    void peerLeft();
    void readySteps();
    void startGame();
    void connectOpened();
    void noAnswer();
    void connectFailed(const std::string& text);
    void backToTheDialog();
    void tell(const std::string& text, const char* title);
    // A line of the program's own in this machine's transcript: what happens in the
    // handshake and the game, never sent.
    void note(const std::string& text) { views_.lobby.AddToTranscript(OwnLine(text)); }
    // The wave that this machine's field stands at, as its level box counts.
    std::string waveNow() const;
    // What the game's end leaves in The Barracks.
    void afterTheGame();
    // A trouble of the game, over its field, titled as its side's boxes are.
    void tellOverTheField(const std::string& text);
    // While listening, the hosting side is published under the handle.
    void announceHosting();

    SessionViews views_;
    const SessionPorts ports_;
    LocalNetwork& network_;
    ui::MessageBoxes& boxes_;
    const std::string programFile_;  // the program's own file, for the set-up hint
    State state_ = State::Closed;
    std::unique_ptr<net::Socket> player_;
    std::unique_ptr<net::Socket> listenPlayer_;
    ChatStreamReader reader_;
    std::string peer_;
    std::string address_;  // joining: where Connect! went
    // Joining: the player has been told that the host is gone, by the first of the two
    // connections to close; the other one's close is the same trouble.
    bool toldHostGone_ = false;
    std::unique_ptr<net::HostSide> hostSide_;
    std::unique_ptr<net::ClientSide> clientSide_;
};

}  // namespace lobby
