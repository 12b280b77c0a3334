// The network session's table walked whole: every state either role reaches, reached as
// its player gets there, and every event in it. A pair the table takes moves the state on
// and shows what the row below says; every other pair changes nothing the player sees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "machine.h"

namespace {

using namespace testing_support;
using lobby::LobbyRole;
using lobby::NetworkSession;
using State = NetworkSession::State;
using Event = NetworkSession::Event;

// Short names so that a table row stays on one line. The helpers below test only for H, so
// whatever is not H is treated as the joining side.
constexpr LobbyRole H = LobbyRole::Server, J = LobbyRole::Client;

// Returns a reference into the machine, so an event handed to this session acts on the same
// session, windows and sockets that the checks look at afterwards.
NetworkSession& SessionOf(Machine& m, LobbyRole role) { return role == H ? m.hosting() : m.joining(); }
// The lobby window of the same role, read for its transcript. The other role's lobby is not looked
// at there, only in the list of shown windows.
ChatLobby& LobbyOf(Machine& m, LobbyRole role) { return role == H ? m.frmChatS() : m.frmChatC(); }
// The chat link's near end. The downcast is not checked at run time, so it holds only while the
// machine gives its sessions FakeSocket objects; another socket type behind it would be undefined
// behaviour.
FakeSocket& Chat(Machine& m, LobbyRole role) { return static_cast<FakeSocket&>(SessionOf(m, role).wskPlayer()); }
// The game link is a socket apart from the chat link: the host's hangs on Form1 and the joiner's
// on Form2. Closing one and not the other is what tells Dropped from Alone in the walk below. The
// cast carries the same condition as the one for the chat socket.
FakeSocket& Game(Machine& m, LobbyRole role) {
    return static_cast<FakeSocket&>(role == H ? m.Form1Game().WinsockPlayA() : m.Form2Game().WinsockPlayB());
}

// Which windows are shown: the host field, the client field, the dialog, the two lobbies.
std::string Shown(Machine& m) {
    std::string s;
    // The order here is the order of names in the result, and rows compare that text exactly.
    // Moving an entry would break rows with several windows, such as "Form1 Form2 frmChatC".
    const std::pair<const char*, const ui::Window*> windows[] = {
        {"Form1", &m.Form1()}, {"Form2", &m.Form2()}, {"frmNetgame", &m.frmNetgame()},
        {"frmChatS", &m.frmChatS()}, {"frmChatC", &m.frmChatC()}};
    // The space goes in front of a name only once something stands before it. With Form1 and
    // frmChatS shown the text grows from "" to "Form1" to "Form1 frmChatS"; with no window shown
    // it stays "", as the rows for a fresh host expect.
    for (auto [name, w] : windows)
        if (w->shown()) s += (s.empty() ? "" : " ") + std::string(name);
    return s;
}

// Each state as the player reaches it, from a fresh machine.
void Reach(Machine& m, LobbyRole role, State state) {
    // The first caller to the barracks. The address matters later: the game call comes from the
    // same one, while the caller who makes the state Lone, and the one in the CameIn event, come
    // from 10.0.0.3.
    const auto cameIn = [&] { Request(*m.hosting().wskListenPlayer(), 1, "10.0.0.2"); };
    // The same caller's second connection, this time to the game's own listener on Form1.
    const auto gameTaken = [&] { Request(m.Form1Game().WinsockListen(), 2, "10.0.0.2"); };
    // The host's path is one ladder: each step drives the machine a little further and returns if
    // the wanted state is reached. Deeper states pass through the shallower ones, so a step moved
    // up or down changes the way to all that follow it.
    if (role == H) {
        // A fresh machine is already Closed, so nothing is pressed. This is why the rows from
        // Closed can show no window at all.
        if (state == State::Closed) return;
        HostTheBarracks(m);
        if (state == State::Waiting) return;
        cameIn();
        // Deserted differs from Waiting in its past: someone came in and left again. The close of
        // the chat link shows a box on the way, which the test clears before it hands over its own
        // event.
        if (state == State::Deserted) Chat(m, H).farEndCloses();
        if (state == State::Deserted || state == State::Chatting) return;
        // A return with an expression is allowed here because ChallengeClick gives back void, as
        // this function does.
        if (state == State::Challenging) return m.frmChatS().ChallengeClick();
        // "r" is the other side's challenge and leads to Asked; "b" is its begin and leads to
        // Playing. All states below this point lie beyond Playing, so they take "b" as well.
        Chat(m, H).arrive(state == State::Asked ? "r" : "b");
        if (state == State::Asked) return;
        // The state is Playing from the "b" on, but the game link has to be taken too, since
        // Dropped and AloneDropped are reached by closing its far end.
        gameTaken();  // the game begins
        if (state == State::Playing) return;
        // These three share the step from Playing to Alone: the chat link goes while the game link
        // stays. Dropped skips it, because there the chat must still be open when the game link
        // closes.
        if (state == State::Alone || state == State::AloneDropped || state == State::Lone) Chat(m, H).farEndCloses();
        if (state == State::Alone) return;
        // A second person enters the barracks while the game with the first is still on, which
        // takes Alone to Lone. The cast to void drops what Request returns, so that the line can
        // return from a void function.
        if (state == State::Lone) return (void)Request(*m.hosting().wskListenPlayer(), 3, "10.0.0.3");
        // From Playing this gives Dropped, and from Alone, with the chat link already gone,
        // AloneDropped.
        Game(m, H).farEndCloses();  // Dropped, AloneDropped
        return;
    }
    // The joining side has a ladder of its own, built on sockets that connect outward where the
    // host's accept callers.
    if (state == State::Closed) return;
    DialTheBarracks(m);
    if (state == State::Connecting) return;
    // The dialled chat connection opens, which takes Connecting to Chatting. Until this step the
    // fake socket has dialled but has no answer.
    Chat(m, J).completeConnect();
    if (state == State::Chatting) return;
    if (state == State::Challenging) return m.frmChatC().ChallengeClick();
    // The same two messages as on the host's side: "r" stops at Asked, and "b" goes on towards the
    // game for Playing, Alone and HostGone.
    Chat(m, J).arrive(state == State::Asked ? "r" : "b");
    if (state == State::Asked) return;
    // The joiner dials the game link itself, so it is completed here, where the host's was
    // accepted from a caller.
    Game(m, J).completeConnect();  // the game begins
    if (state == State::Playing) return;
    // The chat link closes and the game link stays. For the joiner this hides the lobby, so the
    // rows from Alone start with "Form1 Form2".
    if (state == State::Alone) {
        Chat(m, J).farEndCloses();
        return;
    }
    // Any state not handled above would also end here. A state added to the list without a step of
    // its own is then stopped by the test's check that the state asked for was the one reached.
    Game(m, J).farEndCloses();  // HostGone
}

// The states to walk, eleven for the host and eight for the joiner, each paired with every event.
// A state left out is not tried at all; if it has rows, they stay unmatched and the count at the
// end of the test falls short. Each state named here needs its way in Reach.
const std::map<LobbyRole, std::vector<State>> kReached = {
    {H, {State::Closed, State::Waiting, State::Deserted, State::Chatting, State::Challenging, State::Asked, State::Playing,
         State::Dropped, State::Alone, State::AloneDropped, State::Lone}},
    {J, {State::Closed, State::Connecting, State::Chatting, State::Challenging, State::Asked, State::Playing, State::HostGone,
         State::Alone}},
};

// What each event carries in the walk.
lobby::SessionEventData DataOf(Event event, FakeCall& call) {
    // Static because Line carries a pointer to the text: a local string would be gone by the time
    // the session reads it.
    static const std::string line = "bo: hi\r\n";
    switch (event) {
    // Both dialling events carry the same address, the one kValues holds, so that the boxes which
    // name an address can be compared with text built from it.
    case Event::ConnectClicked:
    case Event::PlayDirect: return lobby::Dialing{"10.0.0.1", false};
    case Event::ChatLine:
    case Event::PublishTrouble: return lobby::Line{&line, {}};
    case Event::ChatFailed:
    // These two tell the same box with the same words, but the rows differ. A failed chat expects
    // kFailedBox, filled from kValues, while a listening trouble expects the text with nothing
    // between "at" and the colon.
    case Event::ListenTrouble: return lobby::Told{ui::Box::ConnectTrouble, "TROUBLE"};
    // Sent to both roles alike. The rows expect the box to show just the trouble's own words, with
    // nothing added.
    case Event::GameTrouble: return lobby::Told{ui::Box::ClientGameTrouble, "TROUBLE"};
    case Event::SayClicked: return lobby::Said{"bo", "hi"};
    // A newcomer, with an address other than that of the first caller in Reach. The call is passed
    // by pointer and stays owned by the test, which keeps it alive past Handle.
    case Event::CameIn: return lobby::Caller{"10.0.0.3", &call};
    // The address Reach used for the first caller and for the game call, so a GameAsked in Dropped
    // comes from the player whose link was lost.
    case Event::GameAsked:
    case Event::StrangerCalled: return lobby::Caller{"10.0.0.2", &call};
    // Events without a case carry empty data. An event added later also lands here without a word,
    // so one that needs data must get its own case above.
    default: return {};
    }
}

// Joins the texts in the order the boxes were shown. No box gives "", and two would give "first |
// second", so a row also fixes how many boxes there are and in which order.
std::string Boxes(const RecordedBoxes& boxes) {
    std::string s;
    for (const ShownBox& b : boxes.shown) s += (s.empty() ? "" : " | ") + b.text;
    return s;
}

// The pairs the table takes: the next state, the boxes shown, the windows shown after.
struct Taken {
    // Role, from and event together are the key the test searches by; the other three fields are
    // what it expects.
    LobbyRole role;
    State from;
    Event event;
    // May equal from. Such a row says the event is accepted and the state stays, as with
    // SayClicked in Waiting, which is not the same as having no row: then Handle must return
    // false.
    State next;
    // The whole text as Boxes joins it; "" means that no box may appear.
    std::string boxes;
    // All windows shown after the event, not just those that changed, written in the order Shown
    // uses.
    std::string shown;
};

// The boxes' own words are the box table's; a row names which box is shown.
const ui::BoxValues kValues{"10.0.0.1", "TROUBLE", "", 1008, 1009, 10};
// The constants from here on must stand above kTaken: objects in one source file are initialised
// from top to bottom, and the table copies these strings while it is built. This box is expected
// by the host when its peer leaves the chat, whether or not a game is on.
const std::string kPeerLeftBox = ui::BoxText(ui::Box::PeerLeftBarracks);
// Expected by the joiner when the chat closes before a game, and also when GameNeverCame finds it
// in Alone.
const std::string kClosedBox = ui::BoxText(ui::Box::HostClosedBarracks);
// Only the joiner's rows use it: a closed game link leads from Playing to HostGone or from Alone
// to Closed, with this box both times.
const std::string kHostLeftBox = ui::BoxText(ui::Box::HostLeftGame);
// Expected in one row only, DropStayed in Dropped. The same event in AloneDropped shows no box.
const std::string kClientLeftBox = ui::BoxText(ui::Box::ClientLeftGame);
// This text has places to fill, so it needs kValues, whose address and trouble words must stay
// equal to those DataOf sends or the rows fail.
const std::string kFailedBox = ui::BoxText(ui::Box::ConnectTrouble, kValues);
const std::string kNoAnswerBox = ui::BoxText(ui::Box::NoAnswer, kValues);
// The two ready boxes belong to the player who answers a challenge: ChallengeClicked in Asked
// begins the game and shows the box of that role.
const std::string kServerReadyBox = ui::BoxText(ui::Box::ServerReady);
const std::string kClientReadyBox = ui::BoxText(ui::Box::ClientReady);
// Expected by the joiner when the game ends, in Playing and in Alone. The host's GameEnded rows
// show no box.
const std::string kGotEndBox = ui::BoxText(ui::Box::ClientGotEnd);
// Must be the same word as the one in DataOf, since it is compared with what the box showed.
const std::string kTroubleBox = "TROUBLE";  // a trouble's own words, as its box tells them

// clang-format off
const std::vector<Taken> kTaken = {
    {H, State::Closed, Event::HostClicked, State::Waiting, "", "frmChatS"},
    {H, State::Closed, Event::ChallengeClicked, State::Closed, "", ""},
    {H, State::Closed, Event::LeaveClicked, State::Closed, "", "Form1"},
    {H, State::Closed, Event::PlayDirect, State::Alone, "", "Form1"},
    {H, State::Closed, Event::ListenTrouble, State::Closed, "The Barracks cannot be reached at : TROUBLE", ""},
    {H, State::Closed, Event::GameTrouble, State::Closed, kTroubleBox, ""},
    {H, State::Closed, Event::SayClicked, State::Closed, "", ""},
    {H, State::Closed, Event::HandleEdited, State::Closed, "", ""},
    {H, State::Closed, Event::PublishTrouble, State::Closed, "", ""},
    {H, State::Waiting, Event::HostClicked, State::Waiting, "", "frmChatS"},
    {H, State::Waiting, Event::CameIn, State::Chatting, "", "frmChatS"},
    {H, State::Waiting, Event::ChallengeClicked, State::Waiting, "", "frmChatS"},
    {H, State::Waiting, Event::LeaveClicked, State::Closed, "", "Form1"},
    {H, State::Waiting, Event::GameEnded, State::Waiting, "", "frmChatS"},
    {H, State::Waiting, Event::ListenFailed, State::Closed, "", "frmChatS"},
    {H, State::Waiting, Event::ListenTrouble, State::Waiting, "The Barracks cannot be reached at : TROUBLE", "frmChatS"},
    {H, State::Waiting, Event::GameTrouble, State::Waiting, kTroubleBox, "frmChatS"},
    {H, State::Waiting, Event::SayClicked, State::Waiting, "", "frmChatS"},
    {H, State::Waiting, Event::HandleEdited, State::Waiting, "", "frmChatS"},
    {H, State::Waiting, Event::PublishTrouble, State::Waiting, "", "frmChatS"},
    {H, State::Deserted, Event::HostClicked, State::Deserted, "", "frmChatS"},
    {H, State::Deserted, Event::CameIn, State::Chatting, "", "frmChatS"},
    {H, State::Deserted, Event::ChallengeClicked, State::Deserted, "", "frmChatS"},
    {H, State::Deserted, Event::LeaveClicked, State::Closed, "", "Form1"},
    {H, State::Deserted, Event::GameEnded, State::Deserted, "", "frmChatS"},
    {H, State::Deserted, Event::PlayDirect, State::Alone, "", "Form1 frmChatS"},
    {H, State::Deserted, Event::ListenTrouble, State::Deserted, "The Barracks cannot be reached at : TROUBLE", "frmChatS"},
    {H, State::Deserted, Event::GameTrouble, State::Deserted, kTroubleBox, "frmChatS"},
    {H, State::Deserted, Event::SayClicked, State::Deserted, "", "frmChatS"},
    {H, State::Deserted, Event::HandleEdited, State::Deserted, "", "frmChatS"},
    {H, State::Deserted, Event::PublishTrouble, State::Deserted, "", "frmChatS"},
    {H, State::Chatting, Event::HostClicked, State::Chatting, "", "frmChatS"},
    {H, State::Chatting, Event::ChatLine, State::Chatting, "", "frmChatS"},
    {H, State::Chatting, Event::ChallengeClicked, State::Challenging, "", "frmChatS"},
    {H, State::Chatting, Event::ChallengeArrived, State::Asked, "", "frmChatS"},
    {H, State::Chatting, Event::BeginArrived, State::Playing, "", "Form1 frmChatS"},
    {H, State::Chatting, Event::OtherLeft, State::Deserted, kPeerLeftBox, "frmChatS"},
    {H, State::Chatting, Event::LeaveClicked, State::Closed, "", "Form1"},
    {H, State::Chatting, Event::GameEnded, State::Chatting, "", "frmChatS"},
    {H, State::Chatting, Event::ListenTrouble, State::Chatting, "The Barracks cannot be reached at : TROUBLE", "frmChatS"},
    {H, State::Chatting, Event::GameTrouble, State::Chatting, kTroubleBox, "frmChatS"},
    {H, State::Chatting, Event::SayClicked, State::Chatting, "", "frmChatS"},
    {H, State::Chatting, Event::HandleEdited, State::Chatting, "", "frmChatS"},
    {H, State::Chatting, Event::PublishTrouble, State::Chatting, "", "frmChatS"},
    {H, State::Challenging, Event::HostClicked, State::Challenging, "", "frmChatS"},
    {H, State::Challenging, Event::ChatLine, State::Challenging, "", "frmChatS"},
    {H, State::Challenging, Event::ChallengeClicked, State::Challenging, "", "frmChatS"},
    {H, State::Challenging, Event::ChallengeArrived, State::Asked, "", "frmChatS"},
    {H, State::Challenging, Event::BeginArrived, State::Playing, "", "Form1 frmChatS"},
    {H, State::Challenging, Event::OtherLeft, State::Deserted, kPeerLeftBox, "frmChatS"},
    {H, State::Challenging, Event::LeaveClicked, State::Closed, "", "Form1"},
    {H, State::Challenging, Event::GameEnded, State::Challenging, "", "frmChatS"},
    {H, State::Challenging, Event::ListenTrouble, State::Challenging, "The Barracks cannot be reached at : TROUBLE", "frmChatS"},
    {H, State::Challenging, Event::GameTrouble, State::Challenging, kTroubleBox, "frmChatS"},
    {H, State::Challenging, Event::SayClicked, State::Challenging, "", "frmChatS"},
    {H, State::Challenging, Event::HandleEdited, State::Challenging, "", "frmChatS"},
    {H, State::Challenging, Event::PublishTrouble, State::Challenging, "", "frmChatS"},
    {H, State::Asked, Event::HostClicked, State::Asked, "", "frmChatS"},
    {H, State::Asked, Event::ChatLine, State::Asked, "", "frmChatS"},
    {H, State::Asked, Event::ChallengeClicked, State::Playing, kServerReadyBox, "Form1 frmChatS"},
    {H, State::Asked, Event::ChallengeArrived, State::Asked, "", "frmChatS"},
    {H, State::Asked, Event::BeginArrived, State::Playing, "", "Form1 frmChatS"},
    {H, State::Asked, Event::OtherLeft, State::Deserted, kPeerLeftBox, "frmChatS"},
    {H, State::Asked, Event::LeaveClicked, State::Closed, "", "Form1"},
    {H, State::Asked, Event::GameEnded, State::Asked, "", "frmChatS"},
    {H, State::Asked, Event::ReadyAnswered, State::Playing, "", "Form1 frmChatS"},
    {H, State::Asked, Event::ListenTrouble, State::Asked, "The Barracks cannot be reached at : TROUBLE", "frmChatS"},
    {H, State::Asked, Event::GameTrouble, State::Asked, kTroubleBox, "frmChatS"},
    {H, State::Asked, Event::SayClicked, State::Asked, "", "frmChatS"},
    {H, State::Asked, Event::HandleEdited, State::Asked, "", "frmChatS"},
    {H, State::Asked, Event::PublishTrouble, State::Asked, "", "frmChatS"},
    {H, State::Playing, Event::HostClicked, State::Playing, "", "Form1 frmChatS"},
    {H, State::Playing, Event::ChatLine, State::Playing, "", "Form1 frmChatS"},
    {H, State::Playing, Event::ChallengeClicked, State::Playing, "", "Form1 frmChatS"},
    {H, State::Playing, Event::ChallengeArrived, State::Playing, "", "Form1 frmChatS"},
    {H, State::Playing, Event::BeginArrived, State::Playing, "", "Form1 frmChatS"},
    {H, State::Playing, Event::OtherLeft, State::Alone, kPeerLeftBox, "Form1 frmChatS"},
    {H, State::Playing, Event::LeaveClicked, State::Closed, "", "Form1"},
    {H, State::Playing, Event::GameAsked, State::Playing, "", "Form1 frmChatS"},
    {H, State::Playing, Event::GameLinkClosed, State::Dropped, "", "Form1 frmChatS"},
    {H, State::Playing, Event::ServerTick, State::Playing, "", "Form1 frmChatS"},
    {H, State::Playing, Event::GameEnded, State::Chatting, "", "frmChatS"},
    {H, State::Playing, Event::ReadyAnswered, State::Playing, "", "Form1 frmChatS"},
    {H, State::Playing, Event::ListenTrouble, State::Playing, "The Barracks cannot be reached at : TROUBLE", "Form1 frmChatS"},
    {H, State::Playing, Event::GameTrouble, State::Playing, kTroubleBox, "Form1 frmChatS"},
    {H, State::Playing, Event::SayClicked, State::Playing, "", "Form1 frmChatS"},
    {H, State::Playing, Event::HandleEdited, State::Playing, "", "Form1 frmChatS"},
    {H, State::Playing, Event::PublishTrouble, State::Playing, "", "Form1 frmChatS"},
    {H, State::Playing, Event::GameNeverCame, State::Chatting, "", "frmChatS"},
    {H, State::Dropped, Event::HostClicked, State::Dropped, "", "Form1 frmChatS"},
    {H, State::Dropped, Event::ChatLine, State::Dropped, "", "Form1 frmChatS"},
    {H, State::Dropped, Event::ChallengeClicked, State::Dropped, "", "Form1 frmChatS"},
    {H, State::Dropped, Event::ChallengeArrived, State::Dropped, "", "Form1 frmChatS"},
    {H, State::Dropped, Event::BeginArrived, State::Playing, "", "Form1 frmChatS"},
    {H, State::Dropped, Event::OtherLeft, State::AloneDropped, kPeerLeftBox, "Form1 frmChatS"},
    {H, State::Dropped, Event::LeaveClicked, State::Closed, "", "Form1"},
    {H, State::Dropped, Event::GameAsked, State::Playing, "", "Form1 frmChatS"},
    {H, State::Dropped, Event::ServerTick, State::Dropped, "", "Form1 frmChatS"},
    {H, State::Dropped, Event::DropStayed, State::Playing, kClientLeftBox, "Form1 frmChatS"},
    {H, State::Dropped, Event::GameEnded, State::Chatting, "", "frmChatS"},
    {H, State::Dropped, Event::ReadyAnswered, State::Playing, "", "Form1 frmChatS"},
    {H, State::Dropped, Event::ListenTrouble, State::Dropped, "The Barracks cannot be reached at : TROUBLE", "Form1 frmChatS"},
    {H, State::Dropped, Event::GameTrouble, State::Dropped, kTroubleBox, "Form1 frmChatS"},
    {H, State::Dropped, Event::SayClicked, State::Dropped, "", "Form1 frmChatS"},
    {H, State::Dropped, Event::HandleEdited, State::Dropped, "", "Form1 frmChatS"},
    {H, State::Dropped, Event::PublishTrouble, State::Dropped, "", "Form1 frmChatS"},
    {H, State::Alone, Event::HostClicked, State::Alone, "", "Form1 frmChatS"},
    {H, State::Alone, Event::CameIn, State::Lone, "", "Form1 frmChatS"},
    {H, State::Alone, Event::ChallengeClicked, State::Alone, "", "Form1 frmChatS"},
    {H, State::Alone, Event::LeaveClicked, State::Closed, "", "Form1"},
    {H, State::Alone, Event::GameAsked, State::Alone, "", "Form1 frmChatS"},
    {H, State::Alone, Event::GameLinkClosed, State::AloneDropped, "", "Form1 frmChatS"},
    {H, State::Alone, Event::GameEnded, State::Deserted, "", "frmChatS"},
    {H, State::Alone, Event::PlayDirect, State::Alone, "", "Form1 frmChatS"},
    {H, State::Alone, Event::ListenTrouble, State::Alone, "The Barracks cannot be reached at : TROUBLE", "Form1 frmChatS"},
    {H, State::Alone, Event::GameTrouble, State::Alone, kTroubleBox, "Form1 frmChatS"},
    {H, State::Alone, Event::SayClicked, State::Alone, "", "Form1 frmChatS"},
    {H, State::Alone, Event::HandleEdited, State::Alone, "", "Form1 frmChatS"},
    {H, State::Alone, Event::PublishTrouble, State::Alone, "", "Form1 frmChatS"},
    {H, State::AloneDropped, Event::HostClicked, State::AloneDropped, "", "Form1 frmChatS"},
    {H, State::AloneDropped, Event::CameIn, State::Lone, "", "Form1 frmChatS"},
    {H, State::AloneDropped, Event::ChallengeClicked, State::AloneDropped, "", "Form1 frmChatS"},
    {H, State::AloneDropped, Event::LeaveClicked, State::Closed, "", "Form1"},
    {H, State::AloneDropped, Event::GameAsked, State::Alone, "", "Form1 frmChatS"},
    {H, State::AloneDropped, Event::ServerTick, State::AloneDropped, "", "Form1 frmChatS"},
    {H, State::AloneDropped, Event::DropStayed, State::Alone, "", "Form1 frmChatS"},
    {H, State::AloneDropped, Event::GameEnded, State::Deserted, "", "frmChatS"},
    {H, State::AloneDropped, Event::PlayDirect, State::Alone, "", "Form1 frmChatS"},
    {H, State::AloneDropped, Event::ListenTrouble, State::AloneDropped, "The Barracks cannot be reached at : TROUBLE", "Form1 frmChatS"},
    {H, State::AloneDropped, Event::GameTrouble, State::AloneDropped, kTroubleBox, "Form1 frmChatS"},
    {H, State::AloneDropped, Event::SayClicked, State::AloneDropped, "", "Form1 frmChatS"},
    {H, State::AloneDropped, Event::HandleEdited, State::AloneDropped, "", "Form1 frmChatS"},
    {H, State::AloneDropped, Event::PublishTrouble, State::AloneDropped, "", "Form1 frmChatS"},
    {H, State::Lone, Event::HostClicked, State::Lone, "", "Form1 frmChatS"},
    {H, State::Lone, Event::ChatLine, State::Lone, "", "Form1 frmChatS"},
    {H, State::Lone, Event::ChallengeArrived, State::Lone, "", "Form1 frmChatS"},
    {H, State::Lone, Event::BeginArrived, State::Playing, "", "Form1 frmChatS"},
    {H, State::Lone, Event::OtherLeft, State::Alone, kPeerLeftBox, "Form1 frmChatS"},
    {H, State::Lone, Event::LeaveClicked, State::Closed, "", "Form1"},
    {H, State::Lone, Event::GameLinkClosed, State::Lone, "", "Form1 frmChatS"},
    {H, State::Lone, Event::GameEnded, State::Chatting, "", "frmChatS"},
    {H, State::Lone, Event::ListenTrouble, State::Lone, "The Barracks cannot be reached at : TROUBLE", "Form1 frmChatS"},
    {H, State::Lone, Event::GameTrouble, State::Lone, kTroubleBox, "Form1 frmChatS"},
    {H, State::Lone, Event::SayClicked, State::Lone, "", "Form1 frmChatS"},
    {H, State::Lone, Event::HandleEdited, State::Lone, "", "Form1 frmChatS"},
    {H, State::Lone, Event::PublishTrouble, State::Lone, "", "Form1 frmChatS"},
    {J, State::Closed, Event::ConnectClicked, State::Connecting, "", "Form1 frmChatC"},
    {J, State::Closed, Event::ChallengeClicked, State::Closed, "", ""},
    {J, State::Closed, Event::LeaveClicked, State::Closed, "", "Form1 frmNetgame"},
    {J, State::Closed, Event::PlayDirect, State::Alone, "", "Form2"},
    {J, State::Closed, Event::GameTrouble, State::Closed, kTroubleBox, ""},
    {J, State::Closed, Event::SayClicked, State::Closed, "", ""},
    {J, State::Connecting, Event::ChatOpened, State::Chatting, "", "Form1 frmChatC"},
    {J, State::Connecting, Event::ChatFailed, State::Closed, kFailedBox, "Form1 frmNetgame"},
    {J, State::Connecting, Event::NoAnswer, State::Closed, kNoAnswerBox, "Form1 frmNetgame"},
    {J, State::Connecting, Event::ChallengeClicked, State::Connecting, "", "Form1 frmChatC"},
    {J, State::Connecting, Event::LeaveClicked, State::Closed, "", "Form1 frmNetgame"},
    {J, State::Connecting, Event::GameTrouble, State::Connecting, kTroubleBox, "Form1 frmChatC"},
    {J, State::Connecting, Event::SayClicked, State::Connecting, "", "Form1 frmChatC"},
    {J, State::Chatting, Event::ChatFailed, State::Closed, kFailedBox, "Form1 frmNetgame"},
    {J, State::Chatting, Event::ChatLine, State::Chatting, "", "Form1 frmChatC"},
    {J, State::Chatting, Event::ChallengeClicked, State::Challenging, "", "Form1 frmChatC"},
    {J, State::Chatting, Event::ChallengeArrived, State::Asked, "", "Form1 frmChatC"},
    {J, State::Chatting, Event::BeginArrived, State::Playing, "", "Form1 Form2 frmChatC"},
    {J, State::Chatting, Event::OtherLeft, State::Closed, kClosedBox, "Form1 frmNetgame"},
    {J, State::Chatting, Event::LeaveClicked, State::Closed, "", "Form1 frmNetgame"},
    {J, State::Chatting, Event::GameTrouble, State::Chatting, kTroubleBox, "Form1 frmChatC"},
    {J, State::Chatting, Event::SayClicked, State::Chatting, "", "Form1 frmChatC"},
    {J, State::Challenging, Event::ChatFailed, State::Closed, kFailedBox, "Form1 frmNetgame"},
    {J, State::Challenging, Event::ChatLine, State::Challenging, "", "Form1 frmChatC"},
    {J, State::Challenging, Event::ChallengeClicked, State::Challenging, "", "Form1 frmChatC"},
    {J, State::Challenging, Event::ChallengeArrived, State::Asked, "", "Form1 frmChatC"},
    {J, State::Challenging, Event::BeginArrived, State::Playing, "", "Form1 Form2 frmChatC"},
    {J, State::Challenging, Event::OtherLeft, State::Closed, kClosedBox, "Form1 frmNetgame"},
    {J, State::Challenging, Event::LeaveClicked, State::Closed, "", "Form1 frmNetgame"},
    {J, State::Challenging, Event::GameTrouble, State::Challenging, kTroubleBox, "Form1 frmChatC"},
    {J, State::Challenging, Event::SayClicked, State::Challenging, "", "Form1 frmChatC"},
    {J, State::Asked, Event::ChatFailed, State::Closed, kFailedBox, "Form1 frmNetgame"},
    {J, State::Asked, Event::ChatLine, State::Asked, "", "Form1 frmChatC"},
    {J, State::Asked, Event::ChallengeClicked, State::Playing, kClientReadyBox, "Form1 Form2 frmChatC"},
    {J, State::Asked, Event::ChallengeArrived, State::Asked, "", "Form1 frmChatC"},
    {J, State::Asked, Event::BeginArrived, State::Playing, "", "Form1 Form2 frmChatC"},
    {J, State::Asked, Event::OtherLeft, State::Closed, kClosedBox, "Form1 frmNetgame"},
    {J, State::Asked, Event::LeaveClicked, State::Closed, "", "Form1 frmNetgame"},
    {J, State::Asked, Event::ReadyAnswered, State::Playing, "", "Form1 Form2 frmChatC"},
    {J, State::Asked, Event::GameTrouble, State::Asked, kTroubleBox, "Form1 frmChatC"},
    {J, State::Asked, Event::SayClicked, State::Asked, "", "Form1 frmChatC"},
    {J, State::Playing, Event::ChatFailed, State::Alone, kFailedBox, "Form1 Form2"},
    {J, State::Playing, Event::ChatLine, State::Playing, "", "Form1 Form2 frmChatC"},
    {J, State::Playing, Event::ChallengeClicked, State::Playing, "", "Form1 Form2 frmChatC"},
    {J, State::Playing, Event::ChallengeArrived, State::Playing, "", "Form1 Form2 frmChatC"},
    {J, State::Playing, Event::BeginArrived, State::Playing, "", "Form1 Form2 frmChatC"},
    {J, State::Playing, Event::OtherLeft, State::Alone, "", "Form1 Form2"},
    {J, State::Playing, Event::LeaveClicked, State::Closed, "", "Form1 frmNetgame"},
    {J, State::Playing, Event::GameLinkClosed, State::HostGone, kHostLeftBox, "Form1 frmChatC"},
    {J, State::Playing, Event::GameEnded, State::Chatting, kGotEndBox, "Form1 frmChatC"},
    {J, State::Playing, Event::ReadyAnswered, State::Playing, "", "Form1 Form2 frmChatC"},
    {J, State::Playing, Event::GameTrouble, State::Playing, kTroubleBox, "Form1 Form2 frmChatC"},
    {J, State::Playing, Event::SayClicked, State::Playing, "", "Form1 Form2 frmChatC"},
    {J, State::Playing, Event::GameNeverCame, State::Chatting, "", "Form1 frmChatC"},
    {J, State::HostGone, Event::ChatFailed, State::Closed, kFailedBox, "Form1 frmNetgame"},
    {J, State::HostGone, Event::ChatLine, State::Chatting, "", "Form1 frmChatC"},
    {J, State::HostGone, Event::ChallengeClicked, State::Challenging, "", "Form1 frmChatC"},
    {J, State::HostGone, Event::ChallengeArrived, State::Asked, "", "Form1 frmChatC"},
    {J, State::HostGone, Event::BeginArrived, State::Playing, "", "Form1 Form2 frmChatC"},
    {J, State::HostGone, Event::OtherLeft, State::Closed, "", "Form1 frmNetgame"},
    {J, State::HostGone, Event::LeaveClicked, State::Closed, "", "Form1 frmNetgame"},
    {J, State::HostGone, Event::GameTrouble, State::HostGone, kTroubleBox, "Form1 frmChatC"},
    {J, State::HostGone, Event::SayClicked, State::HostGone, "", "Form1 frmChatC"},
    {J, State::Alone, Event::ChallengeClicked, State::Alone, "", "Form1 Form2"},
    {J, State::Alone, Event::LeaveClicked, State::Closed, "", "Form1 frmNetgame"},
    {J, State::Alone, Event::GameLinkClosed, State::Closed, kHostLeftBox, "Form1 frmNetgame"},
    {J, State::Alone, Event::GameEnded, State::Closed, kGotEndBox, "Form1 frmNetgame"},
    {J, State::Alone, Event::PlayDirect, State::Alone, "", "Form1 Form2"},
    {J, State::Alone, Event::GameTrouble, State::Alone, kTroubleBox, "Form1 Form2"},
    {J, State::Alone, Event::SayClicked, State::Alone, "", "Form1 Form2"},
    {J, State::Alone, Event::GameNeverCame, State::Closed, kClosedBox, "Form1 frmNetgame"},
};
// clang-format on

}  // namespace

// For each pair of reached state and event a fresh machine is brought to the state, its visible
// side is noted, and the event goes straight to the session's Handle. The result is then held
// against the row in kTaken, or against the noted values if there is no row. The walk covers both
// directions: a pair taken without a row fails, and so does a row whose pair is refused.
TEST(NetworkSession, TheTableWalkedWhole) {
    // With this variable set, even to an empty value, the test prints the accepted pairs as rows
    // for kTaken and skips the comparisons. The boxes come out as plain text, so the named
    // constants have to be put back by hand.
    const bool print = std::getenv("ZORBEX_PRINT_SESSION_TABLE") != nullptr;
    // Counts the pairs that found a row, to be compared with the size of the table at the end.
    int taken = 0;
    for (const auto& [role, states] : kReached) {
        for (State state : states) {
            // The cast below relies on the events being numbered from 0 to kEvents - 1 without
            // gaps.
            for (int e = 0; e < NetworkSession::kEvents; ++e) {
                const Event event = static_cast<Event>(e);
                // Many pairs run through the same few checks, so without this a failure would not
                // tell which pair it came from.
                SCOPED_TRACE(std::string(role == H ? "hosting " : "joining ") + NetworkSession::NameOf(state) + " + " +
                             NetworkSession::NameOf(event));
                // A new machine for each pair, because a taken event changes the state, windows
                // and sockets, and the next event must not start from those.
                Machine m;
                Reach(m, role, state);
                NetworkSession& session = SessionOf(m, role);
                // An ASSERT, which ends the whole test: if the way to a state is broken, comparing
                // events from the wrong state would say nothing. It also holds when printing.
                ASSERT_EQ(session.state(), state);
                // Drops the boxes shown on the way. Reaching Deserted, for one, already shows the
                // peer-left box, which would otherwise count as the event's own.
                m.boxes.shown.clear();
                // Taken after Reach and before Handle, so that a refused pair is compared with the
                // state as it was reached and not with a fresh machine.
                const std::string shownBefore = Shown(m);
                // Reach may itself have sent something, a challenge for example, so the counts are
                // noted here and not taken to be zero.
                const size_t chatSent = Chat(m, role).sent.size(), gameSent = Game(m, role).sent.size();
                // A copy, so that lines added later do not change what is compared.
                const std::string transcript = LobbyOf(m, role).txtChats.text();

                // Declared outside the Handle call because the event data points to it; it lives
                // until the end of this round.
                FakeCall call(5);
                // The result tells whether the session took the pair, which is a separate matter
                // from the state changing: an accepted event may leave it where it was.
                const bool accepted = session.Handle(event, DataOf(event, call));

                // Stays null if the table has no row for the pair, which makes refusal the
                // expected outcome. If two rows had the same key the last would win, and the count
                // at the end would come out one short.
                const Taken* row = nullptr;
                for (const Taken& t : kTaken)
                    if (t.role == role && t.from == state && t.event == event) row = &t;
                // Prints what the session really did, in the order of kReached and then of the
                // event numbers. Refused pairs are left out, as they are in the table.
                if (print && accepted)
                    std::printf("    {%s, State::%s, Event::%s, State::%s, \"%s\", \"%s\"},\n", role == H ? "H" : "J",
                                NetworkSession::NameOf(state), NetworkSession::NameOf(event),
                                NetworkSession::NameOf(session.state()), Boxes(m.boxes).c_str(), Shown(m).c_str());
                // Skipped before the comparisons, so that a table out of step with the session
                // does not fail while new rows are being printed.
                if (print) continue;
                if (row) {
                    ++taken;
                    // Checked on its own because for a row that stays in its state, with no box
                    // and the same windows, the checks below could pass for a refused event too.
                    EXPECT_TRUE(accepted);
                    EXPECT_EQ(session.state(), row->next);
                    // An exact match, so an extra box fails as much as a missing one.
                    EXPECT_EQ(Boxes(m.boxes), row->boxes);
                    EXPECT_EQ(Shown(m), row->shown);
                } else {
                    // Refused: nothing changes, nothing is shown or sent.
                    EXPECT_FALSE(accepted);
                    // A session could return false and still have moved on, so the return value
                    // alone is not enough.
                    EXPECT_EQ(session.state(), state);
                    EXPECT_TRUE(m.boxes.shown.empty()) << Boxes(m.boxes);
                    // Compared with the windows before the event, since a refused pair has no row
                    // to say which ones should be shown.
                    EXPECT_EQ(Shown(m), shownBefore);
                    // Both links are checked, because a message sent for a refused event would
                    // reach the other player though nothing changed on this side.
                    EXPECT_EQ(Chat(m, role).sent.size(), chatSent);
                    EXPECT_EQ(Game(m, role).sent.size(), gameSent);
                    // The lobby's text is looked at for refused pairs only; the rows say nothing
                    // about what a taken event writes there.
                    EXPECT_EQ(LobbyOf(m, role).txtChats.text(), transcript);
                }
            }
        }
    }
    // When printing, no pair is counted, so the comparison would fail for any table that is not
    // empty.
    if (!print) {
        // Catches what the loop cannot see: a row whose state is missing from kReached for that
        // role, or a second row with a key already used, is not counted, and the sum falls below
        // the table's size.
        EXPECT_EQ(taken, static_cast<int>(kTaken.size()));  // every row was reached
    }
}
