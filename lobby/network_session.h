// This machine's part in a game for two, in one of two roles: hosting (The Barracks
// Server, the host field and its host side) or joining (The Barracks Client, the client
// field and its client side). It owns the chat connection and its reader, the chat peer,
// the game connection (through its side), the handshake and the game's state, starts and
// ends every game for two (the only caller of the field's StartNetworkGame and
// EndNetworkGame), and decides what the player is told of every trouble: one trouble,
// one box. The windows are its views; which of them show, the table's rows and the box
// answers name as scenes (scenes.h). Everything runs on the one event loop; a box
// opens without a loop of its own, and what a step does after it runs on its answer.
//
// Its state, and what moves it on, is one table of (state, event) -> (next state, step)
// in network_session.cpp, run through one entry point (Handle), which every event of the
// game for two enters by. A pair that is not in the table is refused: nothing changes
// and the player sees nothing.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "field/field_view.h"
#include "lobby/chat_lobby.h"
#include "lobby/chat_messages.h"
#include "lobby/local_network.h"
#include "lobby/net_game_dialog.h"
#include "lobby/port_forwarding.h"
#include "lobby/scenes.h"
#include "lobby/troubles.h"
#include "net/game_sides.h"
#include "net/socket.h"
#include "ui/services.h"
#include "ui/window_model.h"

namespace lobby {

// The windows a session shows and tells, each through its verbs: its own lobby and
// field, and the others it touches.
struct SessionViews {
    LobbyView& lobby;
    LobbyView& otherLobby;     // its Challenge goes too when a game starts
    field::FieldView& field;   // the field of this role's game
    field::FieldView& Form1;   // the host field, which single play and Connect! touch
    Scenes& scenes;            // which windows show
};

struct SessionPorts {
    uint16_t chat = 1008;
    uint16_t game = 1009;
};

// What the events of the session carry, each event its own kind (the table says which).
struct Caller {  // CameIn, GameAsked: a caller's request, while it is raised
    std::string peer;
    net::IncomingCall* call = nullptr;
};
struct Dialing {  // ConnectClicked, PlayDirect
    std::string address;
    bool thisMachine = false;  // Connect! with the address left empty
};
struct Told {  // ChatFailed, ListenTrouble, GameTrouble: what the player is told of it
    ui::Box box = ui::Box::ConnectTrouble;
    std::string description;
};
struct Line {  // ChatLine (as it arrived, while it is handled), PublishTrouble
    const std::string* text = nullptr;
    std::string kept;  // the text itself, where the event waits for a step to end
    const std::string& said() const { return text ? *text : kept; }
};
struct Said {  // SayClicked
    std::string handle, line;
};
using SessionEventData = std::variant<std::monostate, Caller, Dialing, Told, Line, Said>;

class NetworkSession : public LobbyCommands, public net::GameForTwo {
public:
    // This machine's part in a game for two, one value for both roles.
    enum class State {
        Closed,      // hosting: no Barracks, single play; joining: at the dialog
        Waiting,     // hosting: The Barracks listen, nobody has come
        Deserted,    // hosting: the other player has left The Barracks; they listen on
        Connecting,  // joining: the chat connection is being made
        Chatting,    // both in The Barracks, no game on
        Challenging, // this player challenged the other and waits for its Ready
        Asked,       // the other player challenged this one: Ready is offered
        HostGone,    // joining: the host's game connection closed before the end; told
        Playing,     // a game for two is on (hosting: also while it waits for the link)
        Dropped,     // hosting: in a game, the client's game connection closed
        Alone,       // in a game, the other player has left The Barracks (or was never met)
        AloneDropped,  // hosting: Alone, and the client's game connection closed
        Lone,        // hosting: a lone game goes on (the other player left in it), and a new
                     // player is in The Barracks
    };
    static constexpr int kStates = 13;
    enum class Event {
        HostClicked,       // Host!
        ConnectClicked,    // Connect!
        ChatOpened,        // joining: the chat connection is open
        ChatFailed,        // joining: refused, not found, turned away
        NoAnswer,          // joining: no answer within the connect bound
        CameIn,            // hosting: a player asks to come in
        ChatLine,          // a chat line arrives
        ChallengeClicked,  // Challenge or Ready
        ChallengeArrived,  // "r"
        BeginArrived,      // "b"
        OtherLeft,         // the chat connection closed from the other end
        LeaveClicked,      // the player closes The Barracks
        GameAsked,         // hosting: the chat peer asks for the game connection
        GameLinkClosed,    // the game connection closed from the other end
        ServerTick,        // hosting: the field's 2 s server tick
        DropStayed,        // hosting: the closed game connection stayed closed
        GameEnded,         // hosting: the field's rules ended it; joining: "e" arrived
        PlayDirect,        // the tools' start of a game without The Barracks
        ListenFailed,      // hosting: Host! could not open The Barracks' port
        ReadyAnswered,     // the box that a Ready click opens is answered
        ListenTrouble,     // hosting: The Barracks' port stopped listening, or would not
        GameTrouble,       // the game connection or its port is in trouble
        SayClicked,        // the player sends a chat line
        HandleEdited,      // the player edits the handle
        PublishTrouble,    // hosting: the local network does not list The Barracks
        StrangerCalled,    // hosting: a machine not in this game asks for its connection
        GameNeverCame,     // the game connection of a game that started did not come: hosting,
                           // within the connect bound; joining, its dial failed for good (told)
    };
    static constexpr int kEvents = 27;
    // The table: the state that (state, event) leads to in a role, or nothing where it
    // is refused.
    static std::optional<State> Transition(LobbyRole role, State state, Event event);
    static const char* NameOf(State state);
    static const char* NameOf(Event event);

    NetworkSession(LobbyRole role, SessionViews views, net::SocketFactory& sockets, SessionPorts ports,
                   LocalNetwork& network, ui::MessageBoxes& boxes, std::string programFile);
    ~NetworkSession();
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    const LobbyRole role;
    bool hosting() const { return role == LobbyRole::Server; }
    State state() const { return state_; }

    net::Connection& wskPlayer() { return *player_; }
    net::Listener* wskListenPlayer() { return listenPlayer_.get(); }  // hosting only
    net::HostSide& hostSide() { return *hostSide_; }                // hosting only
    net::ClientSide& clientSide() { return *clientSide_; }          // joining only

    // Host!: the other player's ship shows, The Barracks listen and open.
    void Host();
    // Connect!: the chat connection to the hosting machine; `thisMachine` where the
    // address was left empty, which also puts the host field into the game for two.
    void Join(const std::string& address, bool thisMachine);
    // The chat connection is open or still being made: Connect! only shows The Barracks.
    bool joinUnderWay() const { return player_->connected() || player_->connecting(); }
    void ShowLobby() { show(Scene::Barracks); }
    // A game for two without The Barracks, for the tools (benchmarks, the tests of a game
    // on its own): hosting, the game port opens to any machine; joining, `address` is dialed.
    void PlayWithoutTheBarracks(const std::string& address = "127.0.0.1");
    // The one entry point of the state: runs the table's step for `event`, if any.
    // False where the pair is refused.
    // An event that comes while a step runs (an answer given at once, a step's own
    // follow-up) is run after it, in order.
    bool Handle(Event event) { return Handle(event, SessionEventData()); }
    bool Handle(Event event, SessionEventData data);
    // Whether a game for two is on on this machine, as the state says.
    bool gameOn() const;
    // The address of the last chat peer taken, also after it has left: the game port
    // takes only that machine. Empty until a chat peer has been taken.
    std::string peerAddress() const { return peer_; }
    // Every message of a chat arrival, in order.
    void DataArrival(const std::string& text);

    // The lobby's commands.
    void Say(const std::string& handle, const std::string& line) override;
    void ChallengeOrReady() override;
    void Leave() override;
    void HandleEdited() override { Handle(Event::HandleEdited); }
    void ConnectBoundPassed() override { Handle(hosting() ? Event::GameNeverCame : Event::NoAnswer); }

    // Hosting: the local network does not list The Barracks as asked; the line says so.
    void PublishTrouble(const std::string& line) { Handle(Event::PublishTrouble, Line{&line, {}}); }
    // Hosting: the home router is asked to forward the ports while The Barracks listen.
    void forwardWith(PortForwarding* forwarding) { forwarding_ = forwarding; }

    // What the game side tells.
    void GameAsked(net::IncomingCall& call, const std::string& peer) override;
    void GameLinkClosed() override { Handle(Event::GameLinkClosed); }
    void GameEnded() override { Handle(Event::GameEnded); }
    void ServerTicked() override { Handle(Event::ServerTick); }
    void GameTrouble(Trouble trouble, net::SocketTrouble kind, const std::string& description) override;

private:
    friend struct SessionTable;
    // What a step does, besides moving the state on: one named function for each, which
    // never runs another step itself (it posts a follow-up event instead).
    using Step = void (NetworkSession::*)(State from, const SessionEventData& data);
    void openBarracks(State, const SessionEventData&);
    void listenFailed(State, const SessionEventData&) {}
    void tellListenTrouble(State, const SessionEventData& data);
    void dial(State, const SessionEventData& data);
    void connected(State, const SessionEventData&);
    void connectFailed(State, const SessionEventData& data);
    void noAnswer(State, const SessionEventData&);
    void takePeer(State, const SessionEventData& data);
    void takePeerAfresh(State, const SessionEventData& data);
    void say(State, const SessionEventData& data);
    void addLine(State, const SessionEventData& data);
    void sendChallenge(State, const SessionEventData&);
    void nobodyToChallenge(State, const SessionEventData&);
    void challengeStands(State, const SessionEventData&);
    void askReady(State, const SessionEventData&);
    void ready(State, const SessionEventData&);
    void readyAgain(State, const SessionEventData&);
    void challenged(State, const SessionEventData&);
    void challengedInGame(State, const SessionEventData&);
    void begin(State, const SessionEventData&);
    void beginUnasked(State, const SessionEventData&);
    void rebegin(State, const SessionEventData&);
    void peerLeft(State from, const SessionEventData&);
    void hostClosedBarracks(State, const SessionEventData&);
    void barracksGone(State from, const SessionEventData&);
    void leaveHosting(State from, const SessionEventData&);
    void leaveJoining(State from, const SessionEventData&);
    void takeGame(State, const SessionEventData& data);
    void countStart(State, const SessionEventData&) { ++ticksSinceStart_; }
    void startDropCount(State, const SessionEventData&) { ticksSinceDrop_ = 0; }
    void countDrop(State, const SessionEventData&);
    void tellClientLeft(State, const SessionEventData&);
    void noteClientLeft(State, const SessionEventData&);
    void hostLeft(State, const SessionEventData&);
    void hostLeftAlone(State, const SessionEventData&);
    void endTheGame(State, const SessionEventData&);
    void endGameAlone(State, const SessionEventData&);
    void endLoneGame(State, const SessionEventData&);
    void endFieldOnly(State, const SessionEventData&);
    void endUnbegun(State, const SessionEventData&);
    void playDirect(State from, const SessionEventData& data);
    void tellGameTrouble(State, const SessionEventData& data);
    void announce(State, const SessionEventData&) { announceHosting(); }
    void notePublishTrouble(State, const SessionEventData& data);
    // A follow-up of the step that runs: the next event of the table, once it is done (or
    // at once, from a box's answer).
    void post(Event event, SessionEventData data = {});

    void apply(const ChatStreamReader::Piece& message);
    void startGame(bool again);
    void tellConnectFailed(ui::Box box, const std::string& description = "");
    // The game's end on the joining side, once its boxes are answered; `alone`: the host
    // had left The Barracks.
    void endOnTheJoiningSide(bool alone);
    void ended(bool alone);
    // This machine's game for two ends: the one path of every end. `overLine`, if any,
    // tells in The Barracks how it ended.
    void endGame(bool offerChallenge, const std::string& overLine = {});
    // How the game for two that ends here went, as The Barracks tell it: the host's game
    // decides, and the joining side tells the same.
    std::string overLine() const;
    // Joining: the host's last wave, as its last saucer positions showed it, was cleared
    // (the host sends its cleared tenth wave before it ends the game).
    bool hostWon() const;
    void offerWaitingChallenge();
    void backToTheDialog();
    void show(Scene scene) { views_.scenes.show(role, scene); }
    void tell(ui::Box box, const std::string& description = "", std::function<void()> then = {});
    void tellOver(const ui::Window& over, ui::Box box, const std::string& description = "",
                  std::function<void()> then = {});
    void askAndWait(const ui::Window& over, ui::Box box, std::function<void()> then,
                    std::function<bool()> wanted = {});
    // The program has been told to end: nothing more is shown.
    bool ending() const { return views_.field.ended() || views_.Form1.ended(); }
    // A line of the program's own in this machine's transcript: what happens in the
    // handshake and the game, never sent.
    void note(const std::string& text) { views_.lobby.AddToTranscript(OwnLine(text)); }
    // The wave that this machine's field stands at, as its level box counts.
    std::string waveNow() const;
    // A box of the game, over its field.
    void tellOverTheField(ui::Box box, const std::string& description = "", std::function<void()> then = {});
    // What fills a box's placeholders here: the address dialed, this machine's ports.
    ui::BoxValues boxValues(const std::string& description) const;
    // While listening, the hosting side is published under the handle.
    void announceHosting();

    SessionViews views_;
    const SessionPorts ports_;
    LocalNetwork& network_;
    PortForwarding* forwarding_ = nullptr;
    ui::MessageBoxes& boxes_;
    const std::string programFile_;  // the program's own file, for the set-up hint
    State state_ = State::Closed;
    std::unique_ptr<net::Connection> player_;
    std::unique_ptr<net::Listener> listenPlayer_;
    ChatStreamReader reader_;
    std::string peer_;
    std::string address_;  // joining: where Connect! went, as typed
    JoinTarget target_;    // joining: the host part of it, and its chat port if one was typed
    uint16_t gamePortThere() const { return target_.chatPort ? static_cast<uint16_t>(target_.chatPort + 1) : 0; }
    // Server ticks that outlast the client's retry of its game connection
    // (ClientSide::kRetryRefusedMs).
    static constexpr int kRetryTicks = 3;
    // Hosting, Dropped or AloneDropped: server ticks since the client's game connection closed. A client
    // that starts its game again (both players answering Ready) closes and comes back
    // within its retry time: only a close that stays is told.
    int ticksSinceDrop_ = 0;
    // Hosting: server ticks since this machine's game for two started. Until they outlast
    // the client's retry, a fresh game connection of the chat peer's is its re-dial for
    // this game (both players answering Ready dial twice) and takes the old one's place,
    // whose close may come after it.
    int ticksSinceStart_ = 0;
    // Hosting: the game connection of this game for two has come (a game whose connection
    // never came had not begun when the other player left).
    bool gameBegan_ = false;
    // Games for two started on this machine: a box's answer that ends one ends no later one.
    int games_ = 0;
    // Whether the game for two on now is still the one of this moment.
    std::function<bool()> stillThisGame() const {
        return [this, game = games_] { return games_ == game; };
    }
    // The other player challenged during a game: Ready is offered once it is over.
    bool challengeWaits_ = false;
    // Events that came while a step ran, run after it in order.
    std::deque<std::pair<Event, SessionEventData>> followUps_;
    bool stepping_ = false;
    std::unique_ptr<net::HostSide> hostSide_;
    std::unique_ptr<net::ClientSide> clientSide_;
};

}  // namespace lobby
