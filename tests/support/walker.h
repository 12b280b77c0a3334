// Seeded random walks over two whole programs, a hosting and a joining machine, over
// in-memory sockets whose traffic the walker carries itself: it holds what was sent,
// hands it over whole, joined or cut, in either order between the two channels, closes
// or loses either connection, and answers the dials. Each step is a player's action on
// either machine, a network event or time passing; after each step the walker checks
// what must always hold. A walk is a list of steps, so a failing walk replays exactly
// from that list, and shrinks by dropping steps while it still fails.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lobby/chat_messages.h"
#include "machine.h"
#include "ui/boxes.h"

namespace testing_support::walk {

using lobby::NetworkSession;
using State = NetworkSession::State;

enum class Kind {
    // The player's, on machine `m`.
    KeyDown,    // a: field (0 host field, 1 client field), b: key 37..40
    KeyUp,      // a: field, b: key
    FieldMenu,  // a: field, b: 0 net, 1 exit, 2 help
    CloseFrame, // a: window (0 host field, 1 client field, 2 dialog, 3 frmChatS, 4 frmChatC)
    Host,       // Host! in the dialog
    Connect,    // a: the address typed (0 the hosting machine, 1 empty, 2 a name nobody has)
    Challenge,  // a: lobby (0 frmChatS, 1 frmChatC): Challenge or Ready
    Send,       // a: lobby, b: the line typed
    Handle,     // a: lobby, b: the handle typed
    Answer,     // a: 0 Yes (or OK), 1 No: the innermost open box is answered
    // The network's: a: channel (0 chat, 1 game), b: direction (0 toward the joining
    // machine, 1 toward the hosting one), or as said.
    Deliver,      // the first thing held on that way arrives
    DeliverJoined,// everything held on that way arrives in one piece, up to a close
    Cut,          // b: way, c: where (per mille) the first held text is cut; its first part arrives
    Answered,     // a: channel: the joining machine's dial reaches the hosting one's listener
    DialFails,    // a: 0..3 (which dial), b: trouble
    Lost,         // a: channel: the connection is lost, both ends are told in their time
    Reset,        // a: channel, b: end (0 hosting, 1 joining): that end sees an error now
    // Time.
    Ticks,  // a: tens of milliseconds on both machines
    Quiet,  // everything delivered, some seconds pass; then both must agree
};

struct Step {
    Kind kind = Kind::Ticks;
    int m = 0, a = 0, b = 0, c = 0;
};

const char* NameOf(Kind k);
std::string Describe(const Step& s);
std::string Encode(const std::vector<Step>& steps);
std::vector<Step> Decode(const std::string& text);

// Faults the walker's own test plants, to show that the checks find them.
enum class Plant {
    None,
    BoxTwice,          // the hosting machine's "server sent the B" box opens a second box
    ChallengeAsBegin,  // the hosting machine reads the joining player's challenge as its begin
};

// The walker's one view of the message boxes: what is open, what opened, and the answer
// the player gives. A box is answered once its whileOpen returns; the walker's steps run
// while it is open, as the program's other events do while a player looks at a box.
class BoxDesk {
public:
    explicit BoxDesk(RecordedBoxes& boxes) : boxes_(boxes) { boxes_.stopAtTwoOpen = false; }
    // `inside` runs while a box is open and returns the player's answer.
    void whileOpen(std::function<ui::BoxAnswer(const ShownBox&)> inside) {
        boxes_.whileOpen = [this, inside] {
            const ShownBox open = boxes_.shown.back();  // boxes opened inside may move the list
            const ui::BoxAnswer a = inside(open);
            boxes_.answers.clear();
            boxes_.answers.push_back(a);
        };
    }
    int open() const { return boxes_.openNow; }
    int mostOpen() const { return boxes_.mostOpen; }
    size_t opened() const { return boxes_.shown.size(); }
    const ShownBox& box(size_t k) const { return boxes_.shown[k]; }
    // A box opened over `over` again while it is open: the planted fault.
    void openAgain(const ShownBox& b) { boxes_.openPastTheQueue(b); }

private:
    RecordedBoxes& boxes_;
};

// The box's text and title are a row of the table, its placeholders filled.
inline bool InTheTable(const ShownBox& b) {
    static const std::vector<std::pair<std::string, std::regex>> rows = [] {
        std::vector<std::pair<std::string, std::regex>> r;
        for (const ui::BoxRow& row : ui::kBoxes) {
            std::string pattern;
            const std::string text = row.text;
            static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
            const std::string escaped = std::regex_replace(text, special, R"(\$&)");
            pattern = std::regex_replace(escaped, std::regex("ADDRESS|DESCRIPTION|FILE|CHAT_PORT|GAME_PORT|SECONDS"),
                                         "[\\s\\S]*");
            r.emplace_back(row.title, std::regex(pattern));
        }
        return r;
    }();
    for (const auto& [title, pattern] : rows)
        if (title == b.title && std::regex_match(b.text, pattern)) return true;
    return false;
}

class Walk {
public:
    static constexpr int kDepth = 3;  // boxes open inside boxes, at most, while steps go on

    explicit Walk(Plant plant = Plant::None) : plant_(plant), hostDesk_(H.boxes), joinDesk_(J.boxes) {
        H.random.fallback = J.random.fallback = 0.9;
        // Each program starts as the platform starts it: the host field shows.
        H.Form1().show();
        J.Form1().show();
        hostDesk_.whileOpen([this](const ShownBox& b) { return insideBox(0, b); });
        joinDesk_.whileOpen([this](const ShownBox& b) { return insideBox(1, b); });
        for (int e = 0; e < 2; ++e)
            for (int c = 0; c < 2; ++c) seenCloses_[c][e] = end(c, e).closes;
        check();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // A walk from a seed: `count` steps, or fewer where a check fails or a program ends.
    void generate(unsigned seed, int count) {
        rng_.seed(seed);
        generating_ = true;
        budget_ = count;
        opening();
        while (budget_ > 0 && !over()) next();
        if (!over()) run({Kind::Quiet});
    }
    // The same walk from its list of steps.
    void replay(const std::vector<Step>& steps) {
        script_.assign(steps.begin(), steps.end());
        while (!script_.empty() && !over()) {
            const Step s = script_.front();
            script_.pop_front();
            run(s);
        }
    }

    const std::vector<Step>& steps() const { return taken_; }
    const std::optional<std::string>& finding() const { return finding_; }
    bool ended() const { return H.processEnd.calls > 0 || J.processEnd.calls > 0; }

    Machine H, J;  // the hosting and the joining machine

private:
    // ---- what the walk does ----

    bool over() const { return finding_.has_value() || ended(); }

    void run(const Step& s) {
        taken_.push_back(s);
        execute(s);
        carry();
        check();
        if (trace_) std::fprintf(stderr, "%*s%s | %s\n", 2 * depth_, "", Describe(s).c_str(), situation().c_str());
    }
    const bool trace_ = std::getenv("ZORBEX_WALK_TRACE") != nullptr;
    std::string situation() {
        std::string r;
        for (int m = 0; m < 2; ++m) {
            Machine& x = machine(m);
            r += m == 0 ? "H[" : " J[";
            r += NetworkSession::NameOf(x.hosting().state());
            r += "/";
            r += NetworkSession::NameOf(x.joining().state());
            static constexpr const char* names[] = {"F1", "F2", "dlg", "S", "C"};
            for (int w = 0; w < 5; ++w)
                if (windowOf(x, w).shown()) r += std::string(" ") + names[w];
            for (int f = 0; f < 2; ++f)
                if (fieldOf(x, f).Timer1.enabled()) r += f == 0 ? " t1" : " t2";
            r += " boxes " + std::to_string(x.boxes.openNow) + "]";
        }
        return r;
    }

    // The first steps lead, often enough, into The Barracks or a game for two; the
    // shrinking drops those that a failure does not need.
    void opening() {
        const int depth = pick(4);
        if (depth == 0) return;
        for (const Step& s : std::vector<Step>{{Kind::FieldMenu, 0, 0, 0}, {Kind::Host, 0},
                                               {Kind::FieldMenu, 1, 0, 0}, {Kind::Connect, 1, 0},
                                               {Kind::Answered, 0, 0}})
            run(s);
        if (depth == 1) return;
        for (const Step& s : std::vector<Step>{{Kind::Challenge, 0, 0}, {Kind::DeliverJoined, 0, 0, 0},
                                               {Kind::Challenge, 1, 1}, {Kind::DeliverJoined, 0, 0, 1}})
            run(s);
        if (depth == 2) return;
        for (const Step& s : std::vector<Step>{{Kind::DeliverJoined, 0, 0, 0}, {Kind::Answered, 0, 1},
                                               {Kind::Ticks, 0, 50}})
            run(s);
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // One step, chosen from what is shown and held now.
    void next() {
        --budget_;
        run(choose());
    }

    Step choose() {
        int m = pick(2);
        if ((m == 0 ? hostDesk_ : joinDesk_).open() > 0) m = 1 - m;
        Machine& x = machine(m);
        switch (pick(20)) {
        case 0: case 1: {
            const int f = pick(2);
            return {pick(3) ? Kind::KeyDown : Kind::KeyUp, m, f, 37 + pick(4)};
        }
        case 2: return {Kind::FieldMenu, m, x.Form2().shown() && pick(2) ? 1 : 0, pick(6) == 0 ? 1 : pick(3) == 0 ? 2 : 0};
        case 3: return {Kind::CloseFrame, m, pick(5)};
        case 4: return {Kind::Host, m};
        case 5: return {Kind::Connect, m, pick(4) == 0 ? 1 + pick(2) : 0};
        case 6: case 7: return {Kind::Challenge, m, m};
        case 8: return {Kind::Send, m, m, pick(3)};
        case 9: return {Kind::Handle, m, m, pick(3)};
        case 10: case 11: return {Kind::Deliver, 0, pick(2), pick(2)};
        case 12: return {Kind::DeliverJoined, 0, pick(2), pick(2)};
        case 13: return {Kind::Cut, 0, pick(2), pick(2), 1 + pick(998)};
        case 14: return {Kind::Answered, 0, pick(2)};
        case 15: return {pick(3) ? Kind::Ticks : Kind::DialFails, 0, pick(4), pick(3)};
        case 16: return pick(2) ? Step{Kind::Lost, 0, pick(2)} : Step{Kind::Reset, 0, pick(2), pick(2)};
        case 17: return {Kind::Quiet};
        default: return {Kind::Ticks, 0, 1 + pick(pick(4) == 0 ? 300 : 20)};
        }
    }

    // A box is open on machine `m`: steps go on inside it until one answers it.
    ui::BoxAnswer insideBox(int m, const ShownBox& b) {
        if (plant_ == Plant::BoxTwice && m == 0 && b.text == "server sent the B" && H.boxes.openNow == 1)
            hostDesk_.openAgain(b);
        if (trace_) std::fprintf(stderr, "%*s[%s: a box opens: %s]\n", 2 * depth_, "", m == 0 ? "hosting" : "joining", b.text.c_str());
        if (depth_ >= kDepth || quiet_) return carefulAnswer(b);
        ++depth_;
        std::optional<ui::BoxAnswer> answer;
        while (!answer && !over()) {
            Step s;
            if (generating_) {
                if (budget_ <= 0) {
                    // The walk ends here: the answer is a step, so that a replay answers
                    // this box too instead of taking the walk's last steps into it.
                    const ui::BoxAnswer a = carefulAnswer(b);
                    taken_.push_back({Kind::Answer, m, a == ui::BoxAnswer::No ? 1 : 0});
                    answer = a;
                    break;
                }
                --budget_;
                s = pick(3) == 0 ? Step{Kind::Answer, m, pick(5) == 0 ? 1 : 0} : choose();
                // The answer that ends the program comes seldom: the walk would stop there.
                if (s.kind == Kind::Answer && endsProgram(b, s.a == 0) && pick(8)) s.a = 1 - s.a;
            } else {
                if (script_.empty()) break;
                s = script_.front();
                script_.pop_front();
            }
            if (s.kind == Kind::Answer) {
                taken_.push_back(s);
                answer = s.a == 0 ? (b.buttons == ui::BoxButtons::Ok ? ui::BoxAnswer::Ok : ui::BoxAnswer::Yes)
                                  : (b.buttons == ui::BoxButtons::Ok ? ui::BoxAnswer::Ok : ui::BoxAnswer::No);
            } else {
                run(s);
            }
        }
        --depth_;
        return answer ? *answer : carefulAnswer(b);
    }
    static bool endsProgram(const ShownBox& b, bool yes) {
        if (b.title == "cheesy performance!" && b.text.find("quit") != std::string::npos) return yes;
        if (b.text.find("want to play again") != std::string::npos) return !yes;
        return false;
    }
    // Where no step answers: the answer that goes on playing.
    static ui::BoxAnswer carefulAnswer(const ShownBox& b) {
        if (b.buttons == ui::BoxButtons::Ok) return ui::BoxAnswer::Ok;
        return endsProgram(b, true) ? ui::BoxAnswer::No : ui::BoxAnswer::Yes;
    }

    Machine& machine(int m) { return m == 0 ? H : J; }
    field::FieldWindow& fieldOf(Machine& x, int f) { return f == 0 ? x.Form1() : x.Form2(); }
    lobby::ChatLobby& lobbyOf(Machine& x, int l) { return l == 0 ? x.frmChatS() : x.frmChatC(); }
    ui::Window& windowOf(Machine& x, int w) {
        switch (w) {
        case 0: return x.Form1();
        case 1: return x.Form2();
        case 2: return x.frmNetgame();
        case 3: return x.frmChatS();
        default: return x.frmChatC();
        }
    }

    void execute(const Step& s) {
        Machine& x = machine(s.m);
        // A box is application-modal: while one is open on a machine, its player reaches
        // nothing else there.
        if (s.kind <= Kind::Handle && (s.m == 0 ? hostDesk_ : joinDesk_).open() > 0) return;
        switch (s.kind) {
        case Kind::KeyDown:
        case Kind::KeyUp: {
            field::FieldWindow& f = fieldOf(x, s.a);
            if (!f.shown()) break;
            if (s.kind == Kind::KeyDown)
                f.KeyDown(static_cast<int16_t>(s.b));
            else
                f.KeyUp(static_cast<int16_t>(s.b));
            break;
        }
        case Kind::FieldMenu: {
            field::FieldWindow& f = fieldOf(x, s.a);
            // The client field has only "Exit"; "?" and "net" are the host field's.
            if (!f.shown() || (!f.isHost() && s.b != 1)) break;
            if (s.b == 0) f.NetCommand();
            else if (s.b == 1) f.ExitCommand();
            else f.HelpCommand();
            break;
        }
        case Kind::CloseFrame:
            if (windowOf(x, s.a).shown()) windowOf(x, s.a).CloseRequested();
            break;
        case Kind::Host:
            if (x.frmNetgame().shown()) x.frmNetgame().HostClick();
            break;
        case Kind::Connect:
            if (!x.frmNetgame().shown()) break;
            x.frmNetgame().txtAddress.setText(s.a == 0 ? "10.0.0.1" : s.a == 1 ? "" : "nowhere.invalid");
            x.frmNetgame().ConnectClick();
            break;
        case Kind::Challenge: {
            lobby::ChatLobby& l = lobbyOf(x, s.a);
            if (l.shown() && l.cmdChallenge.visible) l.ChallengeClick();
            break;
        }
        case Kind::Send: {
            lobby::ChatLobby& l = lobbyOf(x, s.a);
            if (!l.shown()) break;
            l.txtInput.setText(s.b == 0 ? "hi" : s.b == 1 ? "" : "r b e");
            l.SendClick();
            break;
        }
        case Kind::Handle: {
            lobby::ChatLobby& l = lobbyOf(x, s.a);
            if (!l.shown()) break;
            l.txtName.setText(s.b == 0 ? "ace" : s.b == 1 ? "" : "zed");
            if (l.txtName.onEdited) l.txtName.onEdited();
            break;
        }
        case Kind::Answer: break;  // no box is open: nothing to answer
        case Kind::Deliver: deliver(s.a, s.b, false); break;
        case Kind::DeliverJoined: deliver(s.a, s.b, true); break;
        case Kind::Cut: cut(s.a, s.b, s.c); break;
        case Kind::Answered: answerDial(s.a); break;
        case Kind::DialFails: failDial(s.a, s.b); break;
        case Kind::Lost: lose(s.a); break;
        case Kind::Reset: reset(s.a, s.b); break;
        case Kind::Ticks: ticks(s.a); break;
        case Kind::Quiet: quiet(); break;
        }
    }

    // ---- the network between the two machines ----

    // Each channel joins the hosting session's end to the joining one's: the chat
    // connections, and the host side's game connection to the client side's.
    FakeSocket& end(int channel, int e) {
        if (channel == 0) return Fake(e == 0 ? H.hosting().wskPlayer() : J.joining().wskPlayer());
        return Fake(e == 0 ? H.Form1Game().WinsockPlayA() : J.Form2Game().WinsockPlayB());
    }
    FakeListener& listenerOf(int channel) {
        return channel == 0 ? Fake(*H.hosting().wskListenPlayer()) : Fake(H.Form1Game().WinsockListen());
    }
    struct Held {
        bool close = false;
        std::string text;
    };
    struct Link {
        bool up = false;
        std::deque<Held> way[2];  // 0 toward the joining machine, 1 toward the hosting one
    };
    Link links_[2];
    int seenCloses_[2][2] = {};
    int calls_ = 0;

    // What the ends sent or closed since the last look is held on its way.
    void carry() {
        for (int c = 0; c < 2; ++c) {
            for (int e = 0; e < 2; ++e) {
                FakeSocket& s = end(c, e);
                std::vector<std::string> texts;
                texts.swap(s.sent);
                if (links_[c].up)
                    for (std::string& t : texts) {
                        if (plant_ == Plant::ChallengeAsBegin && c == 0 && e == 1 && t == lobby::kChallengeMessage)
                            t = lobby::kBeginMessage;
                        links_[c].way[e == 0 ? 0 : 1].push_back({false, std::move(t)});
                    }
            }
            for (int e = 0; e < 2; ++e) {
                FakeSocket& s = end(c, e);
                if (s.closes == seenCloses_[c][e]) continue;
                seenCloses_[c][e] = s.closes;
                if (!links_[c].up) continue;
                links_[c].up = false;
                links_[c].way[e == 0 ? 1 : 0].clear();  // nothing more reaches the closed end
                links_[c].way[e == 0 ? 0 : 1].push_back({true, {}});
            }
        }
        // Dials that no channel carries (to a machine that is not there) send nothing.
        for (Machine* x : {&H, &J}) {
            Fake(x->joining().wskPlayer()).sent.clear();
            Fake(x->Form2Game().WinsockPlayB()).sent.clear();
            Fake(x->hosting().wskPlayer()).sent.clear();
            Fake(x->Form1Game().WinsockPlayA()).sent.clear();
        }
    }

    void arrive(int c, int way, const Held& h) {
        FakeSocket& to = end(c, way == 0 ? 1 : 0);
        if (!to.connected()) return;
        if (h.close)
            to.farEndCloses();
        else
            to.arrive(h.text);
    }

    void deliver(int c, int way, bool joined) {
        std::deque<Held>& q = links_[c].way[way];
        if (q.empty()) return;
        if (!joined || q.front().close) {
            const Held h = q.front();
            q.pop_front();
            arrive(c, way, h);
            return;
        }
        Held all;
        while (!q.empty() && !q.front().close) {
            all.text += q.front().text;
            q.pop_front();
        }
        arrive(c, way, all);
    }

    void cut(int c, int way, int permille) {
        std::deque<Held>& q = links_[c].way[way];
        if (q.empty() || q.front().close || q.front().text.size() < 2) return deliver(c, way, false);
        const size_t at = std::clamp<size_t>(q.front().text.size() * static_cast<size_t>(permille) / 1000, 1,
                                             q.front().text.size() - 1);
        Held first{false, q.front().text.substr(0, at)};
        q.front().text.erase(0, at);
        arrive(c, way, first);
    }

    // The joining machine's dial of channel `c` reaches the hosting machine: its listener
    // takes it or turns it away. A dial to where nobody listens waits (it is tried again).
    void answerDial(int c) {
        FakeSocket& dialer = end(c, 1);
        if (!dialer.connecting() || dialer.connectedTo != "10.0.0.1") return;
        FakeListener& listener = listenerOf(c);
        if (!listener.listening()) return;
        carry();
        if (Request(listener, ++calls_, "10.0.0.2")) {
            // Both ends are new: what the old connection still held is gone with it.
            links_[c] = Link{};
            links_[c].up = true;
            seenCloses_[c][0] = end(c, 0).closes;
            seenCloses_[c][1] = dialer.closes;
            carry();
            dialer.completeConnect();
        } else {
            carry();
            dialer.isConnecting = false;
            if (dialer.onTurnedAway) dialer.onTurnedAway();
        }
    }

    FakeSocket& dialOf(int k) {
        Machine& x = k < 2 ? J : H;
        return Fake(k % 2 == 0 ? x.joining().wskPlayer() : x.Form2Game().WinsockPlayB());
    }
    void failDial(int k, int trouble) {
        FakeSocket& s = dialOf(k);
        if (!s.connecting()) return;
        static constexpr net::SocketTrouble kinds[] = {net::SocketTrouble::Refused, net::SocketTrouble::HostNotFound,
                                                       net::SocketTrouble::HostUnreachable};
        static constexpr const char* words[] = {"Connection refused", "Host not found", "No route to host"};
        s.fail(kinds[trouble % 3], words[trouble % 3]);
    }

    void lose(int c) {
        if (!links_[c].up) return;
        links_[c] = Link{};
        links_[c].way[0].push_back({true, {}});
        links_[c].way[1].push_back({true, {}});
    }

    // A reset reaches one end now (an open connection's reset is told as its close), the
    // other in its time.
    void reset(int c, int e) {
        if (!links_[c].up) return;
        links_[c] = Link{};
        links_[c].way[e == 0 ? 0 : 1].push_back({true, {}});
        FakeSocket& s = end(c, e);
        if (s.connected()) s.farEndCloses();
    }

    // ---- time ----

    std::map<const ui::Timer*, int> carried_;

    void ticks(int tens) {
        for (int k = 0; k < tens && !over(); ++k) slice();
    }
    // Ten milliseconds on both machines: each running timer fires when its interval is full.
    void slice() {
        for (Machine* x : {&H, &J})
            for (int w = 0; w < 5; ++w)
                for (ui::Timer* t : windowOf(*x, w).timers()) {
                    if (over()) return;
                    int& ms = carried_[t];
                    if (!t->enabled()) {
                        ms = 0;
                        continue;
                    }
                    ms += 10;
                    if (ms < t->interval()) continue;
                    ms = 0;
                    t->fire();
                    carry();
                }
    }

    bool anyHeld() const {
        for (const Link& l : links_)
            for (const auto& q : l.way)
                if (!q.empty()) return true;
        return false;
    }

    // Every held thing arrives and every dial is answered or fails, again and again,
    // while some seconds of game time pass. Then, with no box open, both must agree.
    void quiet() {
        const bool was = quiet_;
        quiet_ = true;
        for (int round = 0; round < 120 && !over(); ++round) {
            settle();
            ticks(10);
        }
        settle();
        quiet_ = was;
        if (over() || depth_ > 0 || H.boxes.openNow || J.boxes.openNow) return;
        agree();
    }
    void settle() {
        for (int guard = 0; guard < 50 && !over(); ++guard) {
            carry();
            for (int c = 0; c < 2; ++c) {
                answerDial(c);
                for (int w = 0; w < 2; ++w) deliver(c, w, true);
            }
            carry();
            if (!anyHeld()) break;
        }
        // What still dials nobody is refused: its retries have run out.
        for (int k = 0; k < 4 && !over(); ++k) failDial(k, 0);
        carry();
    }

    // ---- what must hold ----

    void fail(const std::string& what) {
        if (!finding_) finding_ = what;
    }

    size_t boxesSeen_[2] = {};

    void check() {
        if (finding_) return;
        for (int m = 0; m < 2; ++m) {
            Machine& x = machine(m);
            const char* who = m == 0 ? "hosting machine" : "joining machine";
            const BoxDesk& desk = m == 0 ? hostDesk_ : joinDesk_;
            if (desk.mostOpen() > 1) return fail(std::string(who) + ": two boxes open at once");
            for (; boxesSeen_[m] < desk.opened(); ++boxesSeen_[m])
                if (!InTheTable(desk.box(boxesSeen_[m])))
                    return fail(std::string(who) + ": a box not in the table: " + desk.box(boxesSeen_[m]).title +
                                " / " + desk.box(boxesSeen_[m]).text);
            if (x.processEnd.calls > 0) continue;
            if (!x.AnyWindowShown()) return fail(std::string(who) + ": no window shown");
            for (int f = 0; f < 2; ++f)
                // After a game for two, the client field's tick goes on hidden until the
                // next game shows it, by the rules; while a game is on, it must show.
                if (fieldOf(x, f).Timer1.enabled() && !fieldOf(x, f).shown() &&
                    (f == 0 ? !playsItself(x) : x.joining().gameOn()))
                    return fail(std::string(who) + (f == 0 ? ": the host field" : ": the client field") +
                                " ticks unseen");
        }
    }

    // Connect! with the address left empty: this machine plays against itself, its host
    // field hidden behind the client field, and running, by the rules.
    static bool playsItself(Machine& x) {
        return x.joining().state() != State::Closed && Fake(x.joining().wskPlayer()).connectedTo == "127.0.0.1";
    }

    static bool ForTwo(State s) { return s == State::Playing || s == State::Dropped; }

    void agree() {
        const State hs = H.hosting().state(), js = J.joining().state();
        if (H.hosting().gameOn() && !H.Form1().Timer1.enabled() && !playsItself(H))
            return fail(std::string("after a quiet while, the host's game stands still in ") +
                        NetworkSession::NameOf(hs));
        // Once the client's game connection has closed and stayed closed, the host's game
        // goes on alone, still Playing, as its Barracks tell the host player.
        const std::string& told = H.frmChatS().txtChats.text();
        const size_t started = told.rfind("The game for two has started.");
        const size_t alone = told.rfind("your game goes on alone.");
        const bool goesOnAlone = alone != std::string::npos && (started == std::string::npos || alone > started);
        const bool hostForTwo = ForTwo(hs) && !(goesOnAlone && !H.Form1Game().linked());
        if (hostForTwo != (js == State::Playing))
            return fail(std::string("after a quiet while, the hosting machine is ") +
                        (ForTwo(hs) && !hostForTwo ? "Playing alone" : NetworkSession::NameOf(hs)) +
                        " and the joining one " + NetworkSession::NameOf(js));
        // In a game for two that is linked, the joining side stands at the host's wave once
        // the host's next sync has arrived (between syncs its own rules may move on).
        if (hostForTwo && js == State::Playing && H.Form1Game().linked() && Fake(J.Form2Game().WinsockPlayB()).isConnected) {
            H.Form1().serverTimer.fire();
            settle();
            if (over()) return;
            if (H.Form1().record().level != J.Form2().record().level)
                return fail("after a sync, the joining side is at wave " + std::to_string(J.Form2().record().level + 1) +
                            " and the host at " + std::to_string(H.Form1().record().level + 1));
        }
        // Both in The Barracks with no game on: a challenge stands on both sides or on neither
        // (two that crossed ask both players).
        const auto barracks = [](State s) { return s == State::Chatting || s == State::Challenging || s == State::Asked; };
        const auto answers = [](State mine, State other) {
            return mine != State::Challenging ? true : other == State::Asked;
        };
        const auto asked = [](State mine, State other) {
            return mine != State::Asked ? true : other == State::Challenging || other == State::Asked;
        };
        if (barracks(hs) && barracks(js) && !(answers(hs, js) && answers(js, hs) && asked(hs, js) && asked(js, hs)))
            return fail(std::string("after a quiet while, the handshake differs: hosting ") + NetworkSession::NameOf(hs) +
                        ", joining " + NetworkSession::NameOf(js));
        for (int m = 0; m < 2; ++m) {
            Machine& x = machine(m);
            lobby::ChatLobby& l = m == 0 ? x.frmChatS() : x.frmChatC();
            NetworkSession& s = m == 0 ? x.hosting() : x.joining();
            const bool says = l.lblChallengeState.caption == "you are playing";
            if (l.shown() && (says ? !s.gameOn() : ForTwo(s.state())))
                return fail(std::string(m == 0 ? "hosting" : "joining") + " Barracks say \"" +
                            l.lblChallengeState.caption + "\" in " + NetworkSession::NameOf(s.state()));
        }
    }

    Plant plant_;
    BoxDesk hostDesk_, joinDesk_;
    std::mt19937 rng_;
    bool generating_ = false;
    bool quiet_ = false;
    int budget_ = 0;
    int depth_ = 0;
    std::deque<Step> script_;
    std::vector<Step> taken_;
    std::optional<std::string> finding_;
};

// ---- recipes ----

inline const char* NameOf(Kind k) {
    static constexpr const char* names[] = {"keydown", "keyup", "menu", "close", "host", "connect", "challenge",
                                            "send", "handle", "answer", "deliver", "joined", "cut", "answered",
                                            "dialfails", "lost", "reset", "ticks", "quiet"};
    return names[static_cast<int>(k)];
}

inline std::string Describe(const Step& s) {
    static constexpr const char* fields[] = {"host field", "client field"};
    static constexpr const char* windows[] = {"host field", "client field", "dialog", "frmChatS", "frmChatC"};
    static constexpr const char* lobbies[] = {"frmChatS", "frmChatC"};
    static constexpr const char* channels[] = {"chat", "game"};
    static constexpr const char* ways[] = {"to the joining machine", "to the hosting machine"};
    const std::string who = s.m == 0 ? "hosting: " : "joining: ";
    std::ostringstream o;
    switch (s.kind) {
    case Kind::KeyDown: o << who << fields[s.a & 1] << " key " << s.b << " down"; break;
    case Kind::KeyUp: o << who << fields[s.a & 1] << " key " << s.b << " up"; break;
    case Kind::FieldMenu: o << who << fields[s.a & 1] << " " << (s.b == 0 ? "net" : s.b == 1 ? "exit" : "help"); break;
    case Kind::CloseFrame: o << who << "closes the " << windows[std::clamp(s.a, 0, 4)]; break;
    case Kind::Host: o << who << "Host!"; break;
    case Kind::Connect: o << who << "Connect! to " << (s.a == 0 ? "10.0.0.1" : s.a == 1 ? "(empty)" : "nowhere.invalid"); break;
    case Kind::Challenge: o << who << lobbies[s.a & 1] << " Challenge/Ready"; break;
    case Kind::Send: o << who << lobbies[s.a & 1] << " send line " << s.b; break;
    case Kind::Handle: o << who << lobbies[s.a & 1] << " handle " << s.b; break;
    case Kind::Answer: o << "the innermost box is answered " << (s.a == 0 ? "Yes/OK" : "No"); break;
    case Kind::Deliver: o << "net: " << channels[s.a & 1] << " " << ways[s.b & 1] << ": one arrives"; break;
    case Kind::DeliverJoined: o << "net: " << channels[s.a & 1] << " " << ways[s.b & 1] << ": all arrive joined"; break;
    case Kind::Cut: o << "net: " << channels[s.a & 1] << " " << ways[s.b & 1] << ": cut at " << s.c << "/1000"; break;
    case Kind::Answered: o << "net: the " << channels[s.a & 1] << " dial is answered"; break;
    case Kind::DialFails: o << "net: dial " << s.a << " fails (" << s.b << ")"; break;
    case Kind::Lost: o << "net: the " << channels[s.a & 1] << " connection is lost"; break;
    case Kind::Reset: o << "net: the " << channels[s.a & 1] << " connection resets at the " << (s.b == 0 ? "hosting" : "joining") << " end"; break;
    case Kind::Ticks: o << "time: " << s.a * 10 << " ms"; break;
    case Kind::Quiet: o << "quiet: all delivered, 12 s pass"; break;
    }
    return o.str();
}

inline std::string Encode(const std::vector<Step>& steps) {
    std::string r;
    for (const Step& s : steps) {
        if (!r.empty()) r += ',';
        r += std::string(NameOf(s.kind)) + "." + std::to_string(s.m) + "." + std::to_string(s.a) + "." +
             std::to_string(s.b) + "." + std::to_string(s.c);
    }
    return r;
}

inline std::vector<Step> Decode(const std::string& text) {
    std::vector<Step> steps;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::istringstream parts(item);
        std::string name;
        std::getline(parts, name, '.');
        for (int k = 0; k <= static_cast<int>(Kind::Quiet); ++k) {
            if (name != NameOf(static_cast<Kind>(k))) continue;
            Step s{static_cast<Kind>(k)};
            char dot;
            parts >> s.m >> dot >> s.a >> dot >> s.b >> dot >> s.c;
            steps.push_back(s);
        }
    }
    return steps;
}

// What a replay of `steps` finds, if anything.
inline std::optional<std::string> Replay(const std::vector<Step>& steps, Plant plant = Plant::None) {
    Walk w(plant);
    w.replay(steps);
    return w.finding();
}

// The steps with as many of them dropped as can be while a replay still fails the same way:
// chunks first, then single steps, within `tries` replays.
inline std::vector<Step> Shrink(std::vector<Step> steps, Plant plant = Plant::None, int tries = 400) {
    const std::optional<std::string> finding = Replay(steps, plant);
    if (!finding) return steps;
    for (size_t chunk = std::max<size_t>(steps.size() / 2, 1); chunk >= 1 && tries > 0; chunk /= 2) {
        for (bool dropped = true; dropped && tries > 0;) {
            dropped = false;
            for (size_t at = 0; at < steps.size() && tries > 0;) {
                std::vector<Step> fewer(steps.begin(), steps.begin() + static_cast<long>(at));
                fewer.insert(fewer.end(), steps.begin() + static_cast<long>(std::min(at + chunk, steps.size())),
                             steps.end());
                --tries;
                if (Replay(fewer, plant) == finding) {
                    steps = std::move(fewer);
                    dropped = true;
                } else {
                    at += chunk;
                }
            }
        }
        if (chunk == 1) break;
    }
    return steps;
}

// How one failure is told: what failed, the steps, and the command that replays them.
inline std::string Recipe(unsigned seed, const std::string& finding, const std::vector<Step>& steps) {
    std::ostringstream o;
    o << "walk seed " << seed << ": " << finding << "\n";
    for (size_t k = 0; k < steps.size(); ++k) o << "  " << k + 1 << ". " << Describe(steps[k]) << "\n";
    o << "replay: ZORBEX_WALK_STEPS='" << Encode(steps) << "' tests/walk_tests --gtest_filter=Walk.Replay\n";
    return o.str();
}

}  // namespace testing_support::walk
