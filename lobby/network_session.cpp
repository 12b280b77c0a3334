#include "lobby/network_session.h"

#include <array>
#include <cstdint>
#include <initializer_list>

#include "lobby/troubles.h"

namespace lobby {

namespace {

using State = NetworkSession::State;
using Event = NetworkSession::Event;
using Action = NetworkSession::Action;

constexpr uint8_t H = 1, J = 2, B = H | J;  // hosting, joining, both

constexpr uint32_t Of(std::initializer_list<State> states) {
    uint32_t mask = 0;
    for (State s : states) mask |= 1u << static_cast<int>(s);
    return mask;
}
constexpr uint32_t kAny = (1u << NetworkSession::kStates) - 1;

// One row: in these roles and states, this event leads to `next` (none: the state stays)
// and runs `action`. Rows are read top down; a (role, state, event) in no row is refused.
struct Row {
    uint8_t roles;
    uint32_t from;
    Event event;
    std::optional<State> next;
    Action action;
};

constexpr std::optional<State> kStay = std::nullopt;

// clang-format off
constexpr std::array kTable{
    // Host! opens The Barracks; once open, it only shows them.
    Row{H, Of({State::Closed}),                   Event::HostClicked,      State::Waiting,    Action::OpenBarracks},
    Row{H, kAny & ~Of({State::Closed}),           Event::HostClicked,      kStay,             Action::OpenBarracks},
    Row{H, Of({State::Waiting}),                  Event::ListenFailed,     State::Closed,     Action::Nothing},
    // Connect!, and how the chat connection turns out.
    Row{J, Of({State::Closed}),                   Event::ConnectClicked,   State::Connecting, Action::Dial},
    Row{J, Of({State::Connecting}),               Event::ChatOpened,       State::Chatting,   Action::Connected},
    Row{J, Of({State::Connecting, State::Chatting, State::Challenging, State::Asked, State::HostGone}),
                                                  Event::ChatFailed,       State::Closed,     Action::ConnectFailed},
    Row{J, Of({State::Playing}),                  Event::ChatFailed,       State::Alone,      Action::ConnectFailed},
    Row{J, Of({State::Connecting}),               Event::NoAnswer,         State::Closed,     Action::NoAnswer},
    // A player comes in where nobody is.
    Row{H, Of({State::Waiting}),                  Event::CameIn,           State::Chatting,   Action::TakePeer},
    Row{H, Of({State::Deserted}),                 Event::CameIn,           State::Chatting,   Action::TakePeerAfresh},
    // A newcomer during a lone game meets The Barracks while that game goes on; it is
    // not their game.
    Row{H, Of({State::Alone, State::AloneDropped}), Event::CameIn,         State::Lone,       Action::TakePeerAfresh},
    // The chat and the handshake.
    Row{B, Of({State::Chatting, State::Challenging, State::Asked, State::Playing, State::Dropped, State::Lone}),
                                                  Event::ChatLine,         kStay,             Action::AddLine},
    Row{J, Of({State::HostGone}),                 Event::ChatLine,         State::Chatting,   Action::AddLine},
    Row{B, Of({State::Chatting, State::HostGone}), Event::ChallengeClicked, State::Challenging, Action::SendChallenge},
    Row{B, Of({State::Challenging, State::Playing, State::Dropped}),
                                                  Event::ChallengeClicked, kStay,             Action::SendChallenge},
    Row{B, Of({State::Closed, State::Waiting, State::Deserted, State::Connecting, State::Alone, State::AloneDropped}),
                                                  Event::ChallengeClicked, kStay,             Action::NobodyToChallenge},
    Row{B, Of({State::Asked}),                    Event::ChallengeClicked, kStay,             Action::AskReady},
    Row{B, Of({State::Asked}),                    Event::ReadyAnswered,    State::Playing,    Action::Ready},
    Row{B, Of({State::Playing, State::Dropped}),  Event::ReadyAnswered,    State::Playing,    Action::ReadyAgain},
    Row{B, Of({State::Chatting, State::Challenging, State::Asked, State::HostGone}),
                                                  Event::ChallengeArrived, State::Asked,      Action::Challenged},
    // A challenge during a game is told at once and waits for the game's end.
    Row{B, Of({State::Playing, State::Dropped, State::Lone}),
                                                  Event::ChallengeArrived, kStay,             Action::ChallengedInGame},
    // A "b" answers this player's challenge; one that no challenge of this player's came
    // before starts the game all the same, and is told as what it is.
    Row{B, Of({State::Challenging}),              Event::BeginArrived,     State::Playing,    Action::Begin},
    Row{B, Of({State::Chatting, State::Asked, State::HostGone, State::Lone}),
                                                  Event::BeginArrived,     State::Playing,    Action::BeginUnasked},
    Row{B, Of({State::Playing, State::Dropped}),  Event::BeginArrived,     State::Playing,    Action::Rebegin},
    // The other player leaves The Barracks.
    Row{H, Of({State::Chatting, State::Challenging, State::Asked}),
                                                  Event::OtherLeft,        State::Deserted,   Action::PeerLeft},
    Row{H, Of({State::Playing}),                  Event::OtherLeft,        State::Alone,      Action::PeerLeft},
    Row{H, Of({State::Dropped}),                  Event::OtherLeft,        State::AloneDropped, Action::PeerLeft},
    Row{H, Of({State::Lone}),                     Event::OtherLeft,        State::Alone,      Action::PeerLeft},
    Row{J, Of({State::Chatting, State::Challenging, State::Asked}),
                                                  Event::OtherLeft,        State::Closed,     Action::HostClosedBarracks},
    Row{J, Of({State::HostGone}),                 Event::OtherLeft,        State::Closed,     Action::BarracksGone},
    Row{J, Of({State::Playing}),                  Event::OtherLeft,        State::Alone,      Action::BarracksGone},
    // This player leaves The Barracks, and a game for two with them.
    Row{H, kAny,                                  Event::LeaveClicked,     State::Closed,     Action::LeaveHosting},
    Row{J, kAny,                                  Event::LeaveClicked,     State::Closed,     Action::LeaveJoining},
    // The game connection: taken only for a game that both players started, once this
    // machine has sent or received its Ready; a connection that comes while the old one
    // is still open (a rematch's re-dial overtaking the old one's close) takes its place.
    // Outside a game the port is closed, and a call that reaches it is turned away.
    Row{H, Of({State::Playing, State::Dropped}),  Event::GameAsked,        State::Playing,    Action::TakeGame},
    Row{H, Of({State::Alone, State::AloneDropped}), Event::GameAsked,      State::Alone,      Action::TakeGame},
    Row{H, Of({State::Playing}),                  Event::GameLinkClosed,   State::Dropped,    Action::StartDropCount},
    Row{H, Of({State::Alone}),                    Event::GameLinkClosed,   State::AloneDropped, Action::StartDropCount},
    Row{H, Of({State::Playing}),                  Event::ServerTick,       kStay,             Action::CountStart},
    Row{H, Of({State::Dropped, State::AloneDropped}), Event::ServerTick,   kStay,             Action::CountDrop},
    Row{H, Of({State::Dropped}),                  Event::DropStayed,       State::Playing,    Action::TellClientLeft},
    // A player who has left The Barracks has been told gone once: their game connection
    // going with them is a line, no second box.
    Row{H, Of({State::AloneDropped}),             Event::DropStayed,       State::Alone,      Action::NoteClientLeft},
    Row{H, Of({State::Lone}),                     Event::GameLinkClosed,   kStay,             Action::NoteClientLeft},
    Row{J, Of({State::Playing}),                  Event::GameLinkClosed,   State::HostGone,   Action::HostLeft},
    Row{J, Of({State::Alone}),                    Event::GameLinkClosed,   State::Closed,     Action::HostLeftAlone},
    // The game's end: one path, whoever ends it.
    Row{H, Of({State::Playing, State::Dropped}),  Event::GameEnded,        State::Chatting,   Action::EndGame},
    Row{H, Of({State::Alone, State::AloneDropped}), Event::GameEnded,      State::Deserted,   Action::EndGameAlone},
    Row{H, Of({State::Lone}),                     Event::GameEnded,        State::Chatting,   Action::EndLoneGame},
    // (Connect! with the address left empty puts the host field into the game for two
    // too, whatever this session's state; its end there is the field's alone.)
    Row{H, Of({State::Waiting, State::Deserted, State::Chatting, State::Challenging, State::Asked}),
                                                  Event::GameEnded,        kStay,             Action::EndFieldOnly},
    Row{J, Of({State::Playing}),                  Event::GameEnded,        State::Chatting,   Action::EndGame},
    Row{J, Of({State::Alone}),                    Event::GameEnded,        State::Closed,     Action::EndGameAlone},
    // The tools' game without The Barracks.
    Row{B, Of({State::Closed, State::Alone}),     Event::PlayDirect,       State::Alone,      Action::PlayDirect},
    Row{H, Of({State::Deserted, State::AloneDropped}), Event::PlayDirect,  State::Alone,      Action::PlayDirect},
};
// clang-format on

SessionEventData Text(std::string text) {
    SessionEventData d;
    d.text = std::move(text);
    return d;
}

SessionEventData Failed(ui::Box box, std::string description = "") {
    SessionEventData d = Text(std::move(description));
    d.box = box;
    return d;
}

SessionEventData Request(const std::string& peer, net::IncomingCall& call) {
    SessionEventData d;
    d.peer = peer;
    d.call = &call;
    return d;
}

bool InGame(State s) {
    return s == State::Playing || s == State::Dropped || s == State::Alone || s == State::AloneDropped ||
           s == State::Lone;
}

}  // namespace

namespace {

// The table's first row for each (role, state, event), or -1, found once at compile time:
// a step is looked up at every chat line and server tick.
struct FirstRows {
    int8_t row[2][NetworkSession::kStates][NetworkSession::kEvents];
};

constexpr FirstRows FindFirstRows() {
    FirstRows first{};
    for (int role = 0; role < 2; ++role)
        for (int state = 0; state < NetworkSession::kStates; ++state)
            for (int event = 0; event < NetworkSession::kEvents; ++event) {
                first.row[role][state][event] = -1;
                for (size_t k = kTable.size(); k-- > 0;) {
                    const Row& r = kTable[k];
                    if ((r.roles & (role == 0 ? H : J)) && (r.from & (1u << state)) && static_cast<int>(r.event) == event)
                        first.row[role][state][event] = static_cast<int8_t>(k);
                }
            }
    return first;
}

constexpr FirstRows kFirstRows = FindFirstRows();

}  // namespace

std::optional<NetworkSession::Step> NetworkSession::Transition(LobbyRole role, State state, Event event) {
    const int k = kFirstRows.row[role == LobbyRole::Server ? 0 : 1][static_cast<int>(state)][static_cast<int>(event)];
    if (k < 0) return std::nullopt;
    return Step{kTable[static_cast<size_t>(k)].next.value_or(state), kTable[static_cast<size_t>(k)].action};
}

const char* NetworkSession::NameOf(State state) {
    static constexpr const char* names[kStates] = {"Closed",  "Waiting",  "Deserted", "Connecting",
                                                   "Chatting", "Challenging", "Asked", "HostGone",
                                                   "Playing", "Dropped",  "Alone",    "AloneDropped",
                                                   "Lone"};
    return names[static_cast<int>(state)];
}

const char* NetworkSession::NameOf(Event event) {
    static constexpr const char* names[kEvents] = {
        "HostClicked", "ConnectClicked", "ChatOpened",     "ChatFailed",   "NoAnswer",   "CameIn",     "ChatLine",
        "ChallengeClicked", "ChallengeArrived", "BeginArrived", "OtherLeft", "LeaveClicked", "GameAsked",
        "GameLinkClosed", "ServerTick", "DropStayed", "GameEnded", "PlayDirect", "ListenFailed", "ReadyAnswered"};
    return names[static_cast<int>(event)];
}

NetworkSession::NetworkSession(LobbyRole role_, SessionViews views, net::SocketFactory& sockets, SessionPorts ports,
                               LocalNetwork& network, ui::MessageBoxes& boxes, std::string programFile)
    : role(role_),
      views_(views),
      ports_(ports),
      network_(network),
      boxes_(boxes),
      programFile_(std::move(programFile)),
      player_(sockets.connection()) {
    player_->onDataArrival = [this](const std::string& text) { DataArrival(text); };
    player_->onClosed = [this] { Handle(Event::OtherLeft); };
    if (hosting()) {
        listenPlayer_ = sockets.listener();
        listenPlayer_->onConnectionRequest = [this](net::IncomingCall& call, const std::string& peer) {
            // One chat peer at a time: a request the table refuses is turned away.
            Handle(Event::CameIn, Request(peer, call));
        };
        listenPlayer_->onError = [this](const std::string& description) {
            tell(ListenTroubleBox(PortOf::Barracks, listenPlayer_->trouble()), description);
        };
        hostSide_ = std::make_unique<net::HostSide>(views_.field, *this, sockets, ports_.game);
    } else {
        player_->onError = [this](const std::string& description) {
            Handle(Event::ChatFailed, Failed(ConnectTroubleBox(target_.host, player_->trouble()), description));
        };
        player_->onTurnedAway = [this] {
            Handle(Event::ChatFailed, Failed(ui::Box::BarracksFull));
        };
        player_->onConnected = [this] { Handle(Event::ChatOpened); };
        clientSide_ = std::make_unique<net::ClientSide>(views_.field, *this, sockets, ports_.game);
    }
}

// The sides hold the fields' network links and the sockets; they go first.
NetworkSession::~NetworkSession() = default;

bool NetworkSession::gameOn() const { return InGame(state_); }

// The state moves on before the step's action runs: an action that opens a box lets
// other events in, and they find the state the step leads to.
bool NetworkSession::Handle(Event event, const SessionEventData& data) {
    const std::optional<Step> step = Transition(role, state_, event);
    if (!step) return false;
    const State from = state_;
    state_ = step->next;
    run(step->action, from, data);
    return true;
}

ui::BoxValues NetworkSession::boxValues(const std::string& description) const {
    return {ShownAddress(address_), description, programFile_, ports_.chat, ports_.game,
            ChatLobby::kConnectBoundSeconds};
}

void NetworkSession::tell(ui::Box box, const std::string& description) {
    tellOver(views_.lobby.window(), box, description);
}

// One box of the session at a time: a box told while another of its boxes is open (an
// arrival inside that box's nested loop) opens when that one has been answered, over the
// window it was told over. Nothing opens once the program is ending.
void NetworkSession::tellOver(const ui::Window& over, ui::Box box, const std::string& description) {
    waitingBoxes_.push_back({&over, box, boxValues(description)});
    showWaitingBoxes();
}

// A box whose answer the step waits for before it goes on: what is told meanwhile opens
// after it.
void NetworkSession::askAndWait(const ui::Window& over, ui::Box box) {
    ++boxesOpen_;
    boxes_.raise(over, box, ui::BoxButtons::Ok);
    --boxesOpen_;
    showWaitingBoxes();
}

void NetworkSession::showWaitingBoxes() {
    while (boxesOpen_ == 0 && !waitingBoxes_.empty() && !ending()) {
        const WaitingBox next = waitingBoxes_.front();
        waitingBoxes_.pop_front();
        ++boxesOpen_;
        boxes_.raise(*next.over, next.box, ui::BoxButtons::Ok, ui::BoxIcon::Information, next.values);
        --boxesOpen_;
    }
    if (ending()) waitingBoxes_.clear();
}

// ---- the player's verbs ----

void NetworkSession::Host() { Handle(Event::HostClicked); }

void NetworkSession::Join(const std::string& address, bool thisMachine) {
    SessionEventData d = Text(address);
    d.thisMachine = thisMachine;
    Handle(Event::ConnectClicked, d);
}

void NetworkSession::PlayWithoutTheBarracks(const std::string& address) {
    Handle(Event::PlayDirect, Text(address));
}

void NetworkSession::Say(const std::string& handle, const std::string& line) {
    player_->send(ChatLineMessage(handle, line));
    views_.lobby.AddToTranscript(TranscriptLine(handle, line));
}

void NetworkSession::ChallengeOrReady() { Handle(Event::ChallengeClicked); }

void NetworkSession::Leave() { Handle(Event::LeaveClicked); }

void NetworkSession::DataArrival(const std::string& text) {
    for (const ChatStreamReader::Piece& message : reader_.read(text)) apply(message);
}

void NetworkSession::apply(const ChatStreamReader::Piece& message) {
    switch (message.message) {
    case ChatMessage::ChatLine: {
        SessionEventData d;
        d.line = &message.text;  // not copied: a flood of short lines costs no more than before
        Handle(Event::ChatLine, d);
        break;
    }
    case ChatMessage::Challenge: Handle(Event::ChallengeArrived); break;
    case ChatMessage::Begin: Handle(Event::BeginArrived); break;
    case ChatMessage::Other: break;
    }
}

// The game port belongs to the one player met in The Barracks: a request from another
// machine than the chat peer, or while a game connection is held past the start, is
// refused (left unaccepted, so the socket layer turns it away). No chat peer yet (the
// tools' game without The Barracks): any machine may.
void NetworkSession::GameAsked(net::IncomingCall& call, const std::string& peer) {
    if (!peer_.empty() && peer_ != peer) return;
    if (hostSide_->linked() && ticksSinceStart_ >= kRetryTicks) return;
    Handle(Event::GameAsked, Request(peer, call));
}

// ---- the steps ----

void NetworkSession::run(Action action, State from, const SessionEventData& data) {
    switch (action) {
    case Action::OpenBarracks:
        // Into The Barracks from single play the host field stands frozen, as after "net":
        // from a dialog left open while single play ran again, its game would run on into
        // the game for two.
        if (from == State::Closed) views_.field.FreezeField();
        views_.field.ShowOtherShip();
        if (!listenPlayer_->listening()) {
            listenPlayer_->listen(ports_.chat);
            if (listenPlayer_->listening()) {
                const std::vector<std::string> addresses = network_.ownAddresses();
                if (!addresses.empty()) views_.lobby.AddToTranscript(AddressesLine(addresses));
                announceHosting();
                if (forwarding_) forwarding_->open(ports_.chat, ports_.game);
            } else {
                Handle(Event::ListenFailed);
            }
        }
        views_.lobby.window().show();
        break;
    case Action::Dial:
        if (data.thisMachine) views_.Form1.StartNetworkGame();
        address_ = data.text;
        target_ = ParseJoinAddress(address_);
        reader_.reset();
        views_.lobby.FreshHandshake();
        views_.lobby.AddToTranscript(OwnLine("Connecting to " + ShownAddress(address_) + " ..."));
        views_.lobby.StartConnectBound();
        player_->connect(target_.host, target_.chatPort ? target_.chatPort : ports_.chat);
        views_.field.StartNetworkGame();
        views_.Form1.window().setShown(!views_.Form1.window().shown());
        // Connect! comes after "net", which froze the host field; from a dialog left open
        // while the player went back to single play, the field it hides would tick unseen.
        if (!views_.Form1.window().shown()) views_.Form1.FreezeField();
        views_.lobby.window().show();
        break;
    // Lines of the program's own say what goes on while the chat connection is being
    // made; none of them goes on the wire.
    case Action::Connected:
        views_.lobby.StopConnectBound();
        views_.lobby.AddToTranscript(OwnLine("Connected to " + ShownAddress(address_) + "."));
        break;
    case Action::ConnectFailed: connectFailed(data.box, data.text); break;
    case Action::NoAnswer:
        player_->close();
        connectFailed(ui::Box::NoAnswer);
        break;
    case Action::TakePeer: takePeer(data); break;
    case Action::TakePeerAfresh:
        takePeer(data);
        views_.lobby.FreshHandshake();
        // A game goes on here: the newcomer's Challenge waits for its end, as in any game.
        if (InGame(state_)) views_.lobby.HideChallenge();
        break;
    case Action::AddLine:
        if (data.line) views_.lobby.AddToTranscript(*data.line);
        break;
    case Action::SendChallenge:
        player_->send(std::string(kChallengeMessage));
        note("You challenged the other player: the game starts when they answer Ready.");
        break;
    case Action::NobodyToChallenge: note("Nobody is here to challenge yet."); break;
    // The box waits for its answer with the state still Asked: what arrives meanwhile
    // (the other player's "b", or its game connection) finds the handshake as it is.
    case Action::AskReady:
        askAndWait(views_.lobby.window(), hosting() ? ui::Box::ServerReady : ui::Box::ClientReady);
        Handle(Event::ReadyAnswered);
        break;
    case Action::Ready:
    case Action::ReadyAgain:
        player_->send(std::string(kBeginMessage));
        note("You answered Ready.");
        note("The game for two has started.");
        startGame(action == Action::ReadyAgain);
        break;
    case Action::Challenged:
        views_.lobby.OfferReady();
        note("The other player challenges you: click Ready to start the game.");
        break;
    case Action::ChallengedInGame:
        challengeWaits_ = true;
        note("The other player challenges you: Ready is offered once this game is over.");
        break;
    case Action::Begin:
    case Action::BeginUnasked:
    case Action::Rebegin:
        note(action == Action::BeginUnasked ? "The other player started the game." : "The other player answered Ready.");
        note("The game for two has started.");
        startGame(action == Action::Rebegin);
        break;
    // Nobody is there to hear a challenge, nor to have played. In a game the box opens
    // over the field that the player is playing on.
    case Action::PeerLeft:
        if (from == State::Challenging) note("Your challenge has lapsed: the other player has left.");
        challengeWaits_ = false;
        views_.lobby.SayNobodyHere();
        views_.lobby.AddToTranscript(LeftLine(peer_));
        if (InGame(from))
            tellOverTheField(ui::Box::PeerLeftBarracks);
        else
            tell(ui::Box::PeerLeftBarracks);
        break;
    case Action::HostClosedBarracks:
        views_.lobby.SayNobodyHere();
        tell(ui::Box::HostClosedBarracks);
        backToTheDialog();
        break;
    // A host that goes during a game closes the game connection too, with or without the
    // end message: what comes of that connection is the one box, and the dialog follows
    // the game's end. Where the game connection told it first, nothing is added.
    case Action::BarracksGone:
        views_.lobby.SayNobodyHere();
        backToTheDialog();
        break;
    // Leaving The Barracks leaves the game for two with them: no game goes on, or waits,
    // for a player who is no longer there.
    case Action::LeaveHosting:
        listenPlayer_->close();
        network_.withdraw();
        if (forwarding_) forwarding_->close();
        // The other player learns of it from the game connection's close, whose one box
        // says that the host has left: no "e" goes first, which would make it two.
        hostSide_->HangUp();
        if (InGame(from)) endGame(false);
        // Single play again, shown.
        views_.field.EndNetworkGame();
        hostSide_->CloseGamePort();
        views_.field.HideOtherShip();
        views_.field.window().show();
        views_.field.RunField();
        player_->close();
        views_.lobby.FreshHandshake();
        views_.lobby.window().hide();
        break;
    case Action::LeaveJoining:
        player_->close();
        views_.lobby.StopConnectBound();
        if (InGame(from)) endGame(false);
        backToTheDialog();
        break;
    case Action::TakeGame:
        views_.field.StartNetworkGame();
        views_.field.RunField();
        if (data.call) hostSide_->Take(*data.call);
        break;
    case Action::CountStart: ++ticksSinceStart_; break;
    case Action::StartDropCount: ticksSinceDrop_ = 0; break;
    case Action::CountDrop:
        if (++ticksSinceDrop_ >= kRetryTicks) Handle(Event::DropStayed);
        break;
    case Action::TellClientLeft:
    case Action::NoteClientLeft:
        note("The other player has left the game at wave " + waveNow() + "; your game goes on alone.");
        if (action == Action::TellClientLeft) tellOverTheField(ui::Box::ClientLeftGame);
        break;
    case Action::HostLeft:
    case Action::HostLeftAlone:
        tellOverTheField(ui::Box::HostLeftGame);
        if (views_.field.ended()) return;
        note("The host has left the game at wave " + waveNow() + ".");
        endGame(action == Action::HostLeft);
        if (action == Action::HostLeftAlone) backToTheDialog();
        break;
    case Action::EndGame:
    case Action::EndGameAlone:
        if (!hosting()) {
            // The joining side's cleared tenth wave waited for the host's: won here too.
            if (hostWon()) askAndWait(views_.field.window(), ui::Box::Won);
            if (!views_.field.ended()) askAndWait(views_.field.window(), ui::Box::ClientGotEnd);
            if (views_.field.ended()) return;
        }
        // The game ends with the other player still there: The Barracks say how it went.
        endGame(action == Action::EndGame, action == Action::EndGame ? overLine() : std::string());
        if (action == Action::EndGameAlone) {
            // Hosting, The Barracks go on listening with Challenge back, as after every
            // game; the label still says that nobody is here.
            if (hosting()) views_.lobby.OfferChallenge();
            else backToTheDialog();
        }
        offerWaitingChallenge();
        break;
    // A lone game that a newcomer watched from The Barracks: no game for two is over.
    case Action::EndLoneGame:
        endGame(true);
        offerWaitingChallenge();
        break;
    case Action::EndFieldOnly: endGame(false); break;
    case Action::PlayDirect:
        address_ = data.text;
        target_ = ParseJoinAddress(address_);
        startGame(InGame(from));
        break;
    case Action::Nothing: break;
    }
}

void NetworkSession::takePeer(const SessionEventData& data) {
    peer_ = data.peer;
    reader_.reset();
    if (data.call) player_->accept(*data.call);
    views_.lobby.AddToTranscript(CameInLine(data.peer));
    // A game for two starts from the host's field as "net" froze it, even with a
    // saucer about to come down: the hosting player is told before a challenge.
    note("A game for two goes on from your field as it stands; press Down on the field "
         "to place a fresh first wave.");
}

std::string NetworkSession::waveNow() const { return std::to_string(views_.field.record().level + 1); }

// The host's game ends at its lose box or after its tenth wave. The "e" that tells the
// joining side carries no reason, but the host's cleared tenth wave comes before it: an
// end without it is the host's lose box.
std::string NetworkSession::overLine() const {
    const bool won = hosting() ? views_.field.saucerDown() < 0 && views_.field.record().level >= 9 : hostWon();
    if (won) return "The game for two is over: won, all ten waves cleared.";
    if (!hosting() || views_.field.saucerDown() >= 0)
        return "The game for two is over: lost at wave " + waveNow() + ", a saucer came down.";
    return "The game for two is over at wave " + waveNow() + ".";
}

bool NetworkSession::hostWon() const { return !hosting() && clientSide_->lastWaveCleared(); }

// A challenge that came during the game is offered now, told again where it can be
// answered.
void NetworkSession::offerWaitingChallenge() {
    if (!challengeWaits_) return;
    challengeWaits_ = false;
    Handle(Event::ChallengeArrived);
}

// Published under the handle once typed, renamed as it changes.
void NetworkSession::announceHosting() {
    if (listenPlayer_->listening()) network_.announce(views_.lobby.handle(), ports_.chat);
}

void NetworkSession::connectFailed(ui::Box box, const std::string& description) {
    views_.lobby.StopConnectBound();
    tell(box, description);
    backToTheDialog();
}

// The joining player goes back to where Connect! was clicked: the net game dialog, with
// the address as typed, before the field that Connect! hid. A game for two that goes on
// keeps its field to itself; the dialog follows at its end.
void NetworkSession::backToTheDialog() {
    views_.lobby.window().hide();
    if (gameOn()) return;
    views_.Form1.window().show();
    views_.dialog.Open();
}

// What a Ready click and an arriving "b" share: this machine's side of the game starts,
// and neither lobby offers a challenge while it is on. `again`: a game already on starts
// anew; hosting, a game connection taken for it is kept.
void NetworkSession::startGame(bool again) {
    ticksSinceStart_ = 0;
    challengeWaits_ = false;
    views_.lobby.SayPlaying();
    if (hosting()) {
        hostSide_->OpenGamePort(again);
        views_.field.StartNetworkGame();
        views_.field.window().show();
        views_.field.window().takeKeyboard();
        views_.lobby.HideChallenge();
        views_.otherLobby.HideChallenge();
    } else {
        views_.otherLobby.HideChallenge();
        views_.lobby.HideChallenge();
        clientSide_->Dial(target_.host, gamePortThere());
        views_.field.StartNetworkGame();
        views_.field.window().show();
        views_.field.window().takeKeyboard();
        views_.field.RunField();
    }
}

// Every end of a game for two, whoever ends it: the field leaves the game for two
// (MaxPlayers 0 on both machines), the host tells the other player, closes its game port
// and its field stands, the client's game connection closes; the field goes, and The Barracks offer Challenge
// again where the other player is still there.
void NetworkSession::endGame(bool offerChallenge, const std::string& overLine) {
    views_.field.EndNetworkGame();
    if (hosting()) {
        hostSide_->SendEnd();
        hostSide_->CloseGamePort();
        views_.field.FreezeField();
    } else {
        views_.field.window().hide();
        clientSide_->HangUp();
    }
    if (!overLine.empty()) note(overLine);
    if (offerChallenge) views_.lobby.FreshHandshake();
    if (hosting()) views_.field.window().hide();
}

// The game connection's troubles are told over the field, under the title of its side:
// "crash!!" on the host field, "fark!" on the client field.
void NetworkSession::GameTrouble(Trouble trouble, net::SocketTrouble kind, const std::string& description) {
    switch (trouble) {
    case Trouble::PortNotOpened: tellOverTheField(ListenTroubleBox(PortOf::Game, kind), description); break;
    case Trouble::ClientLeft: tellOverTheField(ui::Box::ClientLeftGame); break;
    case Trouble::TurnedAway: tellOverTheField(ui::Box::GameTurnedAway); break;
    case Trouble::ConnectionError:
        tellOverTheField(hosting() ? ui::Box::HostGameTrouble : ui::Box::ClientGameTrouble, description);
        break;
    }
}

void NetworkSession::tellOverTheField(ui::Box box, const std::string& description) {
    tellOver(views_.field.window(), box, description);
}

}  // namespace lobby
