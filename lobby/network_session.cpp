#include "lobby/network_session.h"

#include <array>
#include <cstdint>
#include <initializer_list>

#include "lobby/troubles.h"

namespace lobby {

namespace {

using State = NetworkSession::State;
using Event = NetworkSession::Event;

constexpr uint8_t H = 1, J = 2, B = H | J;  // hosting, joining, both

constexpr uint32_t Of(std::initializer_list<State> states) {
    uint32_t mask = 0;
    for (State s : states) mask |= 1u << static_cast<int>(s);
    return mask;
}
constexpr uint32_t kAny = (1u << NetworkSession::kStates) - 1;

constexpr std::optional<State> kStay = std::nullopt;

bool InGame(State s) {
    return s == State::Playing || s == State::Dropped || s == State::Alone || s == State::AloneDropped ||
           s == State::Lone;
}

}  // namespace

// The session's table, which names its steps.
struct SessionTable {
    // One row: in these roles and states, this event leads to `next` (none: the state
    // stays), shows `scene` (scenes.h says what each shows and hides) and runs `step`.
    // Rows are read top down; a (role, state, event) in no row is refused. Where what
    // shows next waits for a box's answer, or hangs on what stands, the row keeps the
    // windows and its step names the scene.
    struct Row {
        uint8_t roles;
        uint32_t from;
        Event event;
        std::optional<State> next;
        NetworkSession::Step step;
        Scene scene;  // what the player looks at next: shown before the step runs
    };

// clang-format off
    static constexpr std::array kTable{
    // Host! opens The Barracks; once open, it only shows them.
    Row{H, Of({State::Closed}),                   Event::HostClicked,      State::Waiting,    &NetworkSession::openBarracks, Scene::Barracks},
    Row{H, kAny & ~Of({State::Closed}),           Event::HostClicked,      kStay,             &NetworkSession::openBarracks, Scene::Barracks},
    Row{H, Of({State::Waiting}),                  Event::ListenFailed,     State::Closed,     &NetworkSession::listenFailed, Scene::Kept},
    // Connect!, and how the chat connection turns out.
    Row{J, Of({State::Closed}),                   Event::ConnectClicked,   State::Connecting, &NetworkSession::dial, Scene::Joined},
    Row{J, Of({State::Connecting}),               Event::ChatOpened,       State::Chatting,   &NetworkSession::connected, Scene::Kept},
    Row{J, Of({State::Connecting, State::Chatting, State::Challenging, State::Asked, State::HostGone}),
                                                  Event::ChatFailed,       State::Closed,     &NetworkSession::connectFailed, Scene::Kept},
    Row{J, Of({State::Playing}),                  Event::ChatFailed,       State::Alone,      &NetworkSession::connectFailed, Scene::Kept},
    Row{J, Of({State::Connecting}),               Event::NoAnswer,         State::Closed,     &NetworkSession::noAnswer, Scene::Kept},
    // A player comes in where nobody is.
    Row{H, Of({State::Waiting}),                  Event::CameIn,           State::Chatting,   &NetworkSession::takePeer, Scene::Kept},
    Row{H, Of({State::Deserted}),                 Event::CameIn,           State::Chatting,   &NetworkSession::takePeerAfresh, Scene::Kept},
    // A newcomer during a lone game meets The Barracks while that game goes on; it is
    // not their game.
    Row{H, Of({State::Alone, State::AloneDropped}), Event::CameIn,         State::Lone,       &NetworkSession::takePeerAfresh, Scene::Kept},
    // The chat and the handshake.
    Row{B, Of({State::Chatting, State::Challenging, State::Asked, State::Playing, State::Dropped, State::Lone}),
                                                  Event::ChatLine,         kStay,             &NetworkSession::addLine, Scene::Kept},
    Row{J, Of({State::HostGone}),                 Event::ChatLine,         State::Chatting,   &NetworkSession::addLine, Scene::Kept},
    Row{B, Of({State::Chatting, State::HostGone}), Event::ChallengeClicked, State::Challenging, &NetworkSession::sendChallenge, Scene::Kept},
    // A challenge that stands is not sent again: a second one would reach the other player
    // after their Ready, as a fresh challenge.
    Row{B, Of({State::Challenging}),              Event::ChallengeClicked, kStay,             &NetworkSession::challengeStands, Scene::Kept},
    Row{B, Of({State::Playing, State::Dropped}),  Event::ChallengeClicked, kStay,             &NetworkSession::sendChallenge, Scene::Kept},
    Row{B, Of({State::Closed, State::Waiting, State::Deserted, State::Connecting, State::Alone, State::AloneDropped}),
                                                  Event::ChallengeClicked, kStay,             &NetworkSession::nobodyToChallenge, Scene::Kept},
    Row{B, Of({State::Asked}),                    Event::ChallengeClicked, kStay,             &NetworkSession::askReady, Scene::Kept},
    Row{B, Of({State::Asked}),                    Event::ReadyAnswered,    State::Playing,    &NetworkSession::ready, Scene::Game},
    Row{B, Of({State::Playing, State::Dropped}),  Event::ReadyAnswered,    State::Playing,    &NetworkSession::readyAgain, Scene::Game},
    Row{B, Of({State::Chatting, State::Challenging, State::Asked, State::HostGone}),
                                                  Event::ChallengeArrived, State::Asked,      &NetworkSession::challenged, Scene::Kept},
    // A challenge during a game is told at once and waits for the game's end.
    Row{B, Of({State::Playing, State::Dropped, State::Lone}),
                                                  Event::ChallengeArrived, kStay,             &NetworkSession::challengedInGame, Scene::Kept},
    // A "b" answers this player's challenge; one that no challenge of this player's came
    // before starts the game all the same, and is told as what it is.
    Row{B, Of({State::Challenging}),              Event::BeginArrived,     State::Playing,    &NetworkSession::begin, Scene::Game},
    Row{B, Of({State::Chatting, State::Asked, State::HostGone, State::Lone}),
                                                  Event::BeginArrived,     State::Playing,    &NetworkSession::beginUnasked, Scene::Game},
    Row{B, Of({State::Playing, State::Dropped}),  Event::BeginArrived,     State::Playing,    &NetworkSession::rebegin, Scene::Game},
    // The other player leaves The Barracks.
    Row{H, Of({State::Chatting, State::Challenging, State::Asked}),
                                                  Event::OtherLeft,        State::Deserted,   &NetworkSession::peerLeft, Scene::Kept},
    Row{H, Of({State::Playing}),                  Event::OtherLeft,        State::Alone,      &NetworkSession::peerLeft, Scene::Kept},
    Row{H, Of({State::Dropped}),                  Event::OtherLeft,        State::AloneDropped, &NetworkSession::peerLeft, Scene::Kept},
    Row{H, Of({State::Lone}),                     Event::OtherLeft,        State::Alone,      &NetworkSession::peerLeft, Scene::Kept},
    Row{J, Of({State::Chatting, State::Challenging, State::Asked}),
                                                  Event::OtherLeft,        State::Closed,     &NetworkSession::hostClosedBarracks, Scene::Kept},
    Row{J, Of({State::HostGone}),                 Event::OtherLeft,        State::Closed,     &NetworkSession::barracksGone, Scene::Kept},
    Row{J, Of({State::Playing}),                  Event::OtherLeft,        State::Alone,      &NetworkSession::barracksGone, Scene::Kept},
    // This player leaves The Barracks, and a game for two with them.
    Row{H, kAny,                                  Event::LeaveClicked,     State::Closed,     &NetworkSession::leaveHosting, Scene::SinglePlay},
    Row{J, kAny,                                  Event::LeaveClicked,     State::Closed,     &NetworkSession::leaveJoining, Scene::BackToTheDialog},
    // The game connection: taken only for a game that both players started, once this
    // machine has sent or received its Ready; a connection that comes while the old one
    // is still open (a rematch's re-dial overtaking the old one's close) takes its place.
    // Outside a game the port is closed, and a call that reaches it is turned away.
    Row{H, Of({State::Playing, State::Dropped}),  Event::GameAsked,        State::Playing,    &NetworkSession::takeGame, Scene::Kept},
    Row{H, Of({State::Alone, State::AloneDropped}), Event::GameAsked,      State::Alone,      &NetworkSession::takeGame, Scene::Kept},
    Row{H, Of({State::Playing}),                  Event::GameLinkClosed,   State::Dropped,    &NetworkSession::startDropCount, Scene::Kept},
    Row{H, Of({State::Alone}),                    Event::GameLinkClosed,   State::AloneDropped, &NetworkSession::startDropCount, Scene::Kept},
    Row{H, Of({State::Playing}),                  Event::ServerTick,       kStay,             &NetworkSession::countStart, Scene::Kept},
    Row{H, Of({State::Dropped, State::AloneDropped}), Event::ServerTick,   kStay,             &NetworkSession::countDrop, Scene::Kept},
    Row{H, Of({State::Dropped}),                  Event::DropStayed,       State::Playing,    &NetworkSession::tellClientLeft, Scene::Kept},
    // A player who has left The Barracks has been told gone once: their game connection
    // going with them is a line, no second box.
    Row{H, Of({State::AloneDropped}),             Event::DropStayed,       State::Alone,      &NetworkSession::noteClientLeft, Scene::Kept},
    Row{H, Of({State::Lone}),                     Event::GameLinkClosed,   kStay,             &NetworkSession::noteClientLeft, Scene::Kept},
    Row{J, Of({State::Playing}),                  Event::GameLinkClosed,   State::HostGone,   &NetworkSession::hostLeft, Scene::Kept},
    Row{J, Of({State::Alone}),                    Event::GameLinkClosed,   State::Closed,     &NetworkSession::hostLeftAlone, Scene::Kept},
    // The game's end: one path, whoever ends it.
    Row{H, Of({State::Playing, State::Dropped}),  Event::GameEnded,        State::Chatting,   &NetworkSession::endTheGame, Scene::GameOver},
    Row{H, Of({State::Alone, State::AloneDropped}), Event::GameEnded,      State::Deserted,   &NetworkSession::endGameAlone, Scene::GameOver},
    Row{H, Of({State::Lone}),                     Event::GameEnded,        State::Chatting,   &NetworkSession::endLoneGame, Scene::GameOver},
    // (Connect! with the address left empty puts the host field into the game for two
    // too, whatever this session's state; its end there is the field's alone.)
    Row{H, Of({State::Waiting, State::Deserted, State::Chatting, State::Challenging, State::Asked}),
                                                  Event::GameEnded,        kStay,             &NetworkSession::endFieldOnly, Scene::GameOver},
    Row{J, Of({State::Playing}),                  Event::GameEnded,        State::Chatting,   &NetworkSession::endTheGame, Scene::Kept},
    Row{J, Of({State::Alone}),                    Event::GameEnded,        State::Closed,     &NetworkSession::endGameAlone, Scene::Kept},
    // A game whose game connection never came did not begin: it ends untold as played.
    Row{B, Of({State::Playing}),                  Event::GameNeverCame,    State::Chatting,   &NetworkSession::endUnbegun, Scene::GameOver},
    Row{J, Of({State::Alone}),                    Event::GameNeverCame,    State::Closed,     &NetworkSession::endUnbegun, Scene::GameOver},
    // What the player is told of the ports and the game connection, and the lobby's own
    // verbs.
    Row{H, kAny,                                  Event::ListenTrouble,    kStay,             &NetworkSession::tellListenTrouble, Scene::Kept},
    Row{B, kAny,                                  Event::GameTrouble,      kStay,             &NetworkSession::tellGameTrouble, Scene::Kept},
    Row{B, kAny,                                  Event::SayClicked,       kStay,             &NetworkSession::say, Scene::Kept},
    Row{H, kAny,                                  Event::HandleEdited,     kStay,             &NetworkSession::announce, Scene::Kept},
    Row{H, kAny,                                  Event::PublishTrouble,   kStay,             &NetworkSession::notePublishTrouble, Scene::Kept},
    // (StrangerCalled has no row: the call is turned away.)
    // The tools' game without The Barracks.
    Row{B, Of({State::Closed, State::Alone}),     Event::PlayDirect,       State::Alone,      &NetworkSession::playDirect, Scene::Game},
    Row{H, Of({State::Deserted, State::AloneDropped}), Event::PlayDirect,  State::Alone,      &NetworkSession::playDirect, Scene::Game},
};
// clang-format on

    // What each event carries, as the index of its kind in SessionEventData.
    static constexpr size_t kNothing = 0, kCaller = 1, kDialing = 2, kTold = 3, kLine = 4, kSaid = 5;
    static constexpr std::array<size_t, NetworkSession::kEvents> kDataOf{
        kNothing, kDialing, kNothing, kTold,    kNothing, kCaller,  kLine,  kNothing, kNothing,
        kNothing, kNothing, kNothing, kCaller,  kNothing, kNothing, kNothing, kNothing, kDialing,
        kNothing, kNothing, kTold,    kTold,    kSaid,    kNothing, kLine,  kCaller,  kNothing};
};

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
                for (size_t k = SessionTable::kTable.size(); k-- > 0;) {
                    const SessionTable::Row& r = SessionTable::kTable[k];
                    if ((r.roles & (role == 0 ? H : J)) && (r.from & (1u << state)) && static_cast<int>(r.event) == event)
                        first.row[role][state][event] = static_cast<int8_t>(k);
                }
            }
    return first;
}

constexpr FirstRows kFirstRows = FindFirstRows();

}  // namespace

namespace {

const SessionTable::Row* RowOf(LobbyRole role, State state, Event event) {
    const int k = kFirstRows.row[role == LobbyRole::Server ? 0 : 1][static_cast<int>(state)][static_cast<int>(event)];
    return k < 0 ? nullptr : &SessionTable::kTable[static_cast<size_t>(k)];
}

}  // namespace

std::optional<State> NetworkSession::Transition(LobbyRole role, State state, Event event) {
    const SessionTable::Row* row = RowOf(role, state, event);
    if (!row) return std::nullopt;
    return row->next.value_or(state);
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
        "GameLinkClosed", "ServerTick", "DropStayed", "GameEnded", "PlayDirect", "ListenFailed", "ReadyAnswered",
        "ListenTrouble", "GameTrouble", "SayClicked", "HandleEdited", "PublishTrouble", "StrangerCalled",
        "GameNeverCame"};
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
            Handle(Event::CameIn, Caller{peer, &call});
        };
        listenPlayer_->onError = [this](const std::string& description) {
            Handle(Event::ListenTrouble, Told{ListenTroubleBox(PortOf::Barracks, listenPlayer_->trouble()), description});
        };
        hostSide_ = std::make_unique<net::HostSide>(views_.field, *this, sockets, ports_.game);
    } else {
        player_->onError = [this](const std::string& description) {
            Handle(Event::ChatFailed, Told{ConnectTroubleBox(target_.host, player_->trouble()), description});
        };
        player_->onTurnedAway = [this] {
            Handle(Event::ChatFailed, Told{ui::Box::BarracksFull, ""});
        };
        player_->onConnected = [this] { Handle(Event::ChatOpened); };
        clientSide_ = std::make_unique<net::ClientSide>(views_.field, *this, sockets, ports_.game);
    }
}

// The sides hold the fields' network links and the sockets; they go first.
NetworkSession::~NetworkSession() = default;

bool NetworkSession::gameOn() const { return InGame(state_); }

// The state moves on before the step runs: what a step leaves for its box's answer runs
// later, and events that come meanwhile find the state the step leads to. An event that
// comes while a step runs waits for it to end.
bool NetworkSession::Handle(Event event, SessionEventData data) {
    if (stepping_) {
        // A caller's request can be taken only while it is raised: one that comes while a
        // step runs is turned away, and its caller tries again. A line waits as a copy.
        if (std::holds_alternative<Caller>(data)) return false;
        if (Line* line = std::get_if<Line>(&data); line && line->text) {
            line->kept = *line->text;
            line->text = nullptr;
        }
        post(event, std::move(data));
        return true;
    }
    const SessionTable::Row* row = RowOf(role, state_, event);
    if (!row || data.index() != SessionTable::kDataOf[static_cast<size_t>(event)]) return false;
    stepping_ = true;
    const State from = state_;
    state_ = row->next.value_or(from);
    show(row->scene);
    (this->*row->step)(from, data);
    stepping_ = false;
    while (!followUps_.empty()) {
        auto [next, nextData] = std::move(followUps_.front());
        followUps_.pop_front();
        Handle(next, std::move(nextData));
    }
    return true;
}

// From a box's answer, which runs outside any step, the event is taken at once.
void NetworkSession::post(Event event, SessionEventData data) {
    if (stepping_)
        followUps_.emplace_back(event, std::move(data));
    else
        Handle(event, std::move(data));
}

ui::BoxValues NetworkSession::boxValues(const std::string& description) const {
    return {ShownAddress(address_), description, programFile_, ports_.chat, ports_.game,
            ChatLobby::kConnectBoundSeconds};
}

void NetworkSession::tell(ui::Box box, const std::string& description, std::function<void()> then) {
    tellOver(views_.lobby.window(), box, description, std::move(then));
}

// The session's boxes take their turn among the program's boxes, each over the window it
// was told over; none opens once the program is ending. A box that tells of the game
// going on alone has lost its reason once that game has ended.
// `then`, if any, is what the step does once the box is answered: the window it opens
// over stays until then.
void NetworkSession::tellOver(const ui::Window& over, ui::Box box, const std::string& description,
                              std::function<void()> then) {
    ui::MessageBoxes::Wanted wanted = [this] { return !ending(); };
    if (box == ui::Box::ClientLeftGame) wanted = [this] { return !ending() && gameOn(); };
    ui::MessageBoxes::Answered answered;
    if (then) answered = [then = std::move(then)](ui::BoxAnswer) { then(); };
    boxes_.raise(over, box, ui::BoxButtons::Ok, ui::BoxIcon::Information, boxValues(description),
                 std::move(answered), std::move(wanted));
}

// A box whose answer the step waits for: `then` runs on it, while the program is not
// ending and `wanted` still holds.
void NetworkSession::askAndWait(const ui::Window& over, ui::Box box, std::function<void()> then,
                                std::function<bool()> wanted) {
    boxes_.raise(
        over, box, ui::BoxButtons::Ok, [then = std::move(then)](ui::BoxAnswer) { then(); },
        [this, wanted = std::move(wanted)] { return !ending() && (!wanted || wanted()); });
}

// ---- the player's verbs ----

void NetworkSession::Host() { Handle(Event::HostClicked); }

void NetworkSession::Join(const std::string& address, bool thisMachine) {
    Handle(Event::ConnectClicked, Dialing{address, thisMachine});
}

void NetworkSession::PlayWithoutTheBarracks(const std::string& address) {
    Handle(Event::PlayDirect, Dialing{address, false});
}

void NetworkSession::Say(const std::string& handle, const std::string& line) {
    Handle(Event::SayClicked, Said{handle, line});
}

void NetworkSession::ChallengeOrReady() { Handle(Event::ChallengeClicked); }

void NetworkSession::Leave() { Handle(Event::LeaveClicked); }

void NetworkSession::DataArrival(const std::string& text) {
    for (const ChatStreamReader::Piece& message : reader_.read(text)) apply(message);
}

void NetworkSession::apply(const ChatStreamReader::Piece& message) {
    switch (message.message) {
    // The line is not copied: a flood of short lines costs no more than before.
    case ChatMessage::ChatLine: Handle(Event::ChatLine, Line{&message.text, {}}); break;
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
    const bool ours = (peer_.empty() || peer_ == peer) && (!hostSide_->linked() || ticksSinceStart_ < kRetryTicks);
    Handle(ours ? Event::GameAsked : Event::StrangerCalled, Caller{peer, &call});
}

// ---- the steps ----

void NetworkSession::openBarracks(State from, const SessionEventData&) {
    // Into The Barracks from single play the host field stands frozen, as after "net":
    // from a dialog left open while single play ran again, its game would run on into the
    // game for two.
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
            post(Event::ListenFailed);
        }
    }
}

void NetworkSession::tellListenTrouble(State, const SessionEventData& data) {
    const Told& told = std::get<Told>(data);
    tell(told.box, told.description);
}

void NetworkSession::dial(State, const SessionEventData& data) {
    const Dialing& dialing = std::get<Dialing>(data);
    // Connect! comes after "net", which froze the host field; from a dialog left open
    // while the player went back to single play, the field it hid would tick unseen. (A
    // game for two that this machine hosts keeps its field in sight, running.)
    if (!views_.Form1.networkGameOn() && !views_.Form1.window().shown()) views_.Form1.FreezeField();
    if (dialing.thisMachine) views_.Form1.StartNetworkGame();
    address_ = dialing.address;
    target_ = ParseJoinAddress(address_);
    reader_.reset();
    views_.lobby.FreshHandshake();
    views_.lobby.AddToTranscript(OwnLine("Connecting to " + ShownAddress(address_) + " ..."));
    views_.lobby.StartConnectBound();
    player_->connect(target_.host, target_.chatPort ? target_.chatPort : ports_.chat);
    views_.field.StartNetworkGame();
}

// Lines of the program's own say what goes on while the chat connection is being made;
// none of them goes on the wire.
void NetworkSession::connected(State, const SessionEventData&) {
    views_.lobby.StopConnectBound();
    views_.lobby.AddToTranscript(OwnLine("Connected to " + ShownAddress(address_) + "."));
}

void NetworkSession::connectFailed(State, const SessionEventData& data) {
    const Told& told = std::get<Told>(data);
    tellConnectFailed(told.box, told.description);
}

void NetworkSession::noAnswer(State, const SessionEventData&) {
    player_->close();
    tellConnectFailed(ui::Box::NoAnswer);
}

void NetworkSession::takePeer(State, const SessionEventData& data) {
    const Caller& caller = std::get<Caller>(data);
    peer_ = caller.peer;
    reader_.reset();
    if (caller.call) player_->accept(*caller.call);
    views_.lobby.AddToTranscript(CameInLine(caller.peer));
    // A game for two starts from the host's field as "net" froze it, even with a
    // saucer about to come down: the hosting player is told before a challenge.
    note("A game for two goes on from your field as it stands; press Down on the field "
         "to place a fresh first wave.");
}

void NetworkSession::takePeerAfresh(State from, const SessionEventData& data) {
    takePeer(from, data);
    views_.lobby.FreshHandshake();
    // A game goes on here: the newcomer's Challenge waits for its end, as in any game.
    if (InGame(state_)) views_.lobby.HideChallenge();
}

void NetworkSession::say(State, const SessionEventData& data) {
    const Said& said = std::get<Said>(data);
    player_->send(ChatLineMessage(said.handle, said.line));
    views_.lobby.AddToTranscript(TranscriptLine(said.handle, said.line));
}

void NetworkSession::addLine(State, const SessionEventData& data) {
    views_.lobby.AddToTranscript(std::get<Line>(data).said());
}

void NetworkSession::sendChallenge(State, const SessionEventData&) {
    player_->send(std::string(kChallengeMessage));
    note("You challenged the other player: the game starts when they answer Ready.");
}

void NetworkSession::nobodyToChallenge(State, const SessionEventData&) { note("Nobody is here to challenge yet."); }

void NetworkSession::challengeStands(State, const SessionEventData&) {
    note("Your challenge stands: the game starts when the other player answers Ready.");
}

// The box waits for its answer with the state still Asked: what arrives meanwhile (the
// other player's "b", or its game connection) finds the handshake as it is. Its answer is
// an event of the table; a box that waits for its turn meanwhile opens only while the
// answer still has a step to take.
void NetworkSession::askReady(State, const SessionEventData&) {
    askAndWait(
        views_.lobby.window(), hosting() ? ui::Box::ServerReady : ui::Box::ClientReady,
        [this] { Handle(Event::ReadyAnswered); },
        [this] { return Transition(role, state_, Event::ReadyAnswered).has_value(); });
}

void NetworkSession::ready(State, const SessionEventData&) {
    player_->send(std::string(kBeginMessage));
    note("You answered Ready.");
    note("The game for two has started.");
    startGame(false);
}

void NetworkSession::readyAgain(State, const SessionEventData&) {
    player_->send(std::string(kBeginMessage));
    note("You answered Ready.");
    note("The game for two has started.");
    startGame(true);
}

void NetworkSession::challenged(State, const SessionEventData&) {
    views_.lobby.OfferReady();
    note("The other player challenges you: click Ready to start the game.");
}

void NetworkSession::challengedInGame(State, const SessionEventData&) {
    challengeWaits_ = true;
    note("The other player challenges you: Ready is offered once this game is over.");
}

void NetworkSession::begin(State, const SessionEventData&) {
    note("The other player answered Ready.");
    note("The game for two has started.");
    startGame(false);
}

void NetworkSession::beginUnasked(State, const SessionEventData&) {
    note("The other player started the game.");
    note("The game for two has started.");
    startGame(false);
}

void NetworkSession::rebegin(State, const SessionEventData&) {
    note("The other player answered Ready.");
    note("The game for two has started.");
    startGame(true);
}

// Nobody is there to hear a challenge, nor to have played. In a game the box opens over
// the field that the player is playing on.
void NetworkSession::peerLeft(State from, const SessionEventData&) {
    if (from == State::Challenging) note("Your challenge has lapsed: the other player has left.");
    challengeWaits_ = false;
    views_.lobby.SayNobodyHere();
    views_.lobby.AddToTranscript(LeftLine(peer_));
    // A game whose connection never came had not begun: it ends with the player's leaving,
    // and the box tells it over The Barracks that the host is back in.
    const bool neverBegan = from == State::Playing && !gameBegan_;
    if (InGame(from) && !neverBegan)
        tellOverTheField(ui::Box::PeerLeftBarracks);
    else
        tell(ui::Box::PeerLeftBarracks);
    if (neverBegan) post(Event::GameEnded);
}

void NetworkSession::hostClosedBarracks(State, const SessionEventData&) {
    views_.lobby.SayNobodyHere();
    tell(ui::Box::HostClosedBarracks, "", [this] { backToTheDialog(); });
}

// A host that goes during a game closes the game connection too, with or without the end
// message: what comes of that connection is the one box, and the dialog follows the
// game's end. Where the game connection told it first, nothing is added, and the dialog
// waits for that box.
void NetworkSession::barracksGone(State from, const SessionEventData&) {
    views_.lobby.SayNobodyHere();
    // A game whose connection has not come has not begun, and the host is gone.
    if (from == State::Playing && !clientSide_->linked()) return post(Event::GameNeverCame);
    // While the box that tells the host's leaving the game is open, its answer goes back.
    if (from == State::HostGone && views_.field.networkGameOn()) return;
    backToTheDialog();
}

// Leaving The Barracks leaves the game for two with them: no game goes on, or waits, for
// a player who is no longer there.
void NetworkSession::leaveHosting(State from, const SessionEventData&) {
    listenPlayer_->close();
    network_.withdraw();
    if (forwarding_) forwarding_->close();
    // The other player learns of it from the game connection's close, whose one box says
    // that the host has left: no "e" goes first, which would make it two.
    hostSide_->HangUp();
    if (InGame(from)) endGame(false);
    // Single play again.
    views_.field.EndNetworkGame();
    hostSide_->CloseGamePort();
    views_.field.HideOtherShip();
    views_.field.RunField();
    player_->close();
    views_.lobby.FreshHandshake();
}

void NetworkSession::leaveJoining(State from, const SessionEventData&) {
    player_->close();
    views_.lobby.StopConnectBound();
    if (InGame(from)) endGame(false);
    backToTheDialog();
}

void NetworkSession::takeGame(State, const SessionEventData& data) {
    gameBegan_ = true;
    views_.lobby.StopConnectBound();
    views_.field.StartNetworkGame();
    views_.field.RunField();
    if (net::IncomingCall* call = std::get<Caller>(data).call) hostSide_->Take(*call);
}

void NetworkSession::countDrop(State, const SessionEventData&) {
    if (++ticksSinceDrop_ >= kRetryTicks) post(Event::DropStayed);
}

void NetworkSession::tellClientLeft(State from, const SessionEventData& data) {
    noteClientLeft(from, data);
    tellOverTheField(ui::Box::ClientLeftGame);
}

void NetworkSession::noteClientLeft(State, const SessionEventData&) {
    views_.field.HideOtherShip();
    note("The other player has left the game at wave " + waveNow() + "; your game goes on alone.");
}

// The box's answer ends the game that the host left; where the host has closed The
// Barracks meanwhile, the player goes back to the dialog only then. A game started again
// meanwhile (a "b" while the box was open) is not this one.
void NetworkSession::hostLeft(State, const SessionEventData&) {
    tellOverTheField(ui::Box::HostLeftGame, "", [this, thisGame = stillThisGame()] {
        if (!thisGame()) return;
        note("The host has left the game at wave " + waveNow() + ".");
        show(Scene::GameOver);
        endGame(state_ != State::Closed);
        if (state_ == State::Closed)
            backToTheDialog();
        else
            offerWaitingChallenge();
    });
}

void NetworkSession::hostLeftAlone(State, const SessionEventData&) {
    tellOverTheField(ui::Box::HostLeftGame, "", [this] {
        note("The host has left the game at wave " + waveNow() + ".");
        endGame(false);
        backToTheDialog();
    });
}

void NetworkSession::endTheGame(State, const SessionEventData&) {
    if (hosting())
        ended(false);
    else
        endOnTheJoiningSide(false);
}

void NetworkSession::endGameAlone(State, const SessionEventData&) {
    if (hosting())
        ended(true);
    else
        endOnTheJoiningSide(true);
}

// The joining side's end comes with its boxes: the host's cleared tenth wave, which its
// own waited for, is won here too; then the end message's own box.
// A game started again meanwhile (a "b" while a box was open) is not this one: the boxes
// of this one's end have lost their reason.
void NetworkSession::endOnTheJoiningSide(bool alone) {
    const std::function<bool()> thisGame = stillThisGame();
    const auto gotEnd = [this, alone, thisGame] {
        askAndWait(
            views_.field.window(), ui::Box::ClientGotEnd,
            [this, alone] {
                show(Scene::GameOver);
                ended(alone);
            },
            thisGame);
    };
    if (hostWon())
        askAndWait(views_.field.window(), ui::Box::Won, gotEnd, thisGame);
    else
        gotEnd();
}

// The game ends with the other player still there: The Barracks say how it went. `alone`:
// the other player had left them; hosting, they go on listening with Challenge back, as
// after every game, the label still saying that nobody is here.
void NetworkSession::ended(bool alone) {
    endGame(!alone, alone ? std::string() : overLine());
    if (alone) {
        if (hosting())
            views_.lobby.OfferChallenge();
        else
            backToTheDialog();
    }
    offerWaitingChallenge();
}

// A lone game that a newcomer watched from The Barracks: no game for two is over.
void NetworkSession::endLoneGame(State, const SessionEventData&) {
    endGame(true);
    offerWaitingChallenge();
}

void NetworkSession::endFieldOnly(State, const SessionEventData&) { endGame(false); }

// Joining, where the host has left The Barracks, the player is told so over them and goes
// back to the dialog.
void NetworkSession::endUnbegun(State, const SessionEventData&) {
    note("The game for two did not begin: its game connection could not be made.");
    endGame(state_ != State::Closed);
    if (state_ == State::Closed)
        tell(ui::Box::HostClosedBarracks, "", [this] { backToTheDialog(); });
    else
        offerWaitingChallenge();
}

void NetworkSession::playDirect(State from, const SessionEventData& data) {
    address_ = std::get<Dialing>(data).address;
    target_ = ParseJoinAddress(address_);
    startGame(InGame(from));
}

// On the joining side, a trouble of a game connection that is not there (its dial failed
// for good, or was turned away) leaves no game for two to play: it ends once the box is
// answered. (The tools' game, met in no Barracks, keeps its field running, as any game
// does through its connection's troubles.)
void NetworkSession::tellGameTrouble(State, const SessionEventData& data) {
    const Told& told = std::get<Told>(data);
    std::function<void()> then;
    if (!hosting() && state_ == State::Playing && !clientSide_->linked())
        then = [this, thisGame = stillThisGame()] {
            if (thisGame()) Handle(Event::GameNeverCame);
        };
    tellOverTheField(told.box, told.description, std::move(then));
}

void NetworkSession::notePublishTrouble(State, const SessionEventData& data) { note(std::get<Line>(data).said()); }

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
    post(Event::ChallengeArrived);
}

// Published under the handle once typed, renamed as it changes.
void NetworkSession::announceHosting() {
    if (listenPlayer_->listening()) network_.announce(views_.lobby.handle(), ports_.chat);
}

void NetworkSession::tellConnectFailed(ui::Box box, const std::string& description) {
    views_.lobby.StopConnectBound();
    tell(box, description, [this] { backToTheDialog(); });
}

// The joining player goes back to where Connect! was clicked: the net game dialog, with
// the address as typed, before the field that Connect! hid. A game for two that goes on
// keeps its field to itself; the dialog follows at its end.
void NetworkSession::backToTheDialog() { show(gameOn() ? Scene::BarracksGone : Scene::BackToTheDialog); }

// What a Ready click and an arriving "b" share: this machine's side of the game starts,
// and neither lobby offers a challenge while it is on. `again`: a game already on starts
// anew; hosting, a game connection taken for it is kept.
void NetworkSession::startGame(bool again) {
    ticksSinceStart_ = 0;
    ++games_;
    challengeWaits_ = false;
    views_.lobby.SayPlaying();
    if (hosting()) {
        // A game begins with its game connection, waited for within the connect bound,
        // unless it starts again over one that is held.
        if (!(again && hostSide_->linked())) {
            gameBegan_ = false;
            views_.lobby.StartConnectBound();
        }
        hostSide_->OpenGamePort(again);
        views_.field.StartNetworkGame();
        views_.lobby.HideChallenge();
        views_.otherLobby.HideChallenge();
    } else {
        views_.otherLobby.HideChallenge();
        views_.lobby.HideChallenge();
        clientSide_->Dial(target_.host, gamePortThere());
        views_.field.StartNetworkGame();
        views_.field.RunField();
    }
}

// Every end of a game for two, whoever ends it: the field leaves the game for two
// (MaxPlayers 0 on both machines), the host tells the other player, closes its game port
// and its field stands, the client's game connection closes; the field goes, and The Barracks offer Challenge
// again where the other player is still there.
void NetworkSession::endGame(bool offerChallenge, const std::string& overLine) {
    views_.field.EndNetworkGame();
    views_.lobby.StopConnectBound();
    if (hosting()) {
        hostSide_->SendEnd();
        hostSide_->CloseGamePort();
        views_.field.FreezeField();
    } else {
        clientSide_->HangUp();
    }
    if (!overLine.empty()) note(overLine);
    if (offerChallenge) views_.lobby.FreshHandshake();
}

// The game connection's troubles are told over the field, under the title of its side:
// "crash!!" on the host field, "fark!" on the client field.
void NetworkSession::GameTrouble(Trouble trouble, net::SocketTrouble kind, const std::string& description) {
    switch (trouble) {
    case Trouble::PortNotOpened: Handle(Event::GameTrouble, Told{ListenTroubleBox(PortOf::Game, kind), description}); break;
    case Trouble::ClientLeft: Handle(Event::GameTrouble, Told{ui::Box::ClientLeftGame, ""}); break;
    case Trouble::TurnedAway: Handle(Event::GameTrouble, Told{ui::Box::GameTurnedAway, ""}); break;
    case Trouble::ConnectionError:
        Handle(Event::GameTrouble, Told{hosting() ? ui::Box::HostGameTrouble : ui::Box::ClientGameTrouble, description});
        break;
    }
}

void NetworkSession::tellOverTheField(ui::Box box, const std::string& description, std::function<void()> then) {
    tellOver(views_.field.window(), box, description, std::move(then));
}

}  // namespace lobby
