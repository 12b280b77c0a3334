// Stand-ins for the platform services, shared by the rule tests.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <deque>
#include <string>
#include <vector>

#include "field/field_window.h"
#include "net/game_messages.h"
#include "net/game_sides.h"
#include "net/socket.h"
#include "ui/services.h"

namespace testing_support {

// Hands out scripted numbers in order, then `fallback`; counts re-seeds.
class ScriptedRandom : public ui::Random {
public:
    std::deque<double> script;
    double fallback = 0.5;
    int reseeds = 0;
    int draws = 0;
    double next() override {
        ++draws;
        if (script.empty()) return fallback;
        const double r = script.front();
        script.pop_front();
        return r;
    }
    void reseed() override { ++reseeds; }
};

struct ShownBox {
    std::string text, title;
    ui::BoxButtons buttons;
    ui::BoxIcon icon;
    const ui::Window* over;
};

// Records every box as it opens, and answers it as the program's own box does: later,
// through its handler. `answerAtOnce` (the default) answers each box as it opens, from
// the script (Yes, or OK, once the script is empty), after `whileOpen` has run with the
// box open; otherwise a box stays open until the test calls `answer`. Two boxes open at
// once are a fault of the program's one-box rule: the test binary stops there.
class RecordedBoxes : public ui::MessageBoxes {
public:
    std::vector<ShownBox> shown;
    std::deque<ui::BoxAnswer> answers;
    std::function<void()> whileOpen;  // the box is open: the test does things, then it is answered
    bool answerAtOnce = true;
    // Two boxes open at once stop the test binary, unless the test counts them itself
    // (the walks report them with their recipe).
    bool stopAtTwoOpen = true;
    int openNow = 0, mostOpen = 0;    // boxes open now, and at most at once
    // Answers the open box; false where none is open.
    bool answer(ui::BoxAnswer a) {
        if (!pending_) return false;
        Answered answered = std::move(pending_);
        pending_ = nullptr;
        --openNow;
        answered(a);
        return true;
    }
    bool answer() { return answer(scripted()); }
    const ShownBox* openBox() const { return openNow > 0 && !shown.empty() ? &shown.back() : nullptr; }
    // A box opened past the program's one-box queue, answered by nobody: a fault that a
    // test plants to show that its checks find it.
    void openPastTheQueue(const ShownBox& b) {
        shown.push_back(b);
        mostOpen = std::max(mostOpen, openNow + 1);
    }

protected:
    void open(const ui::Window& over, const std::string& text, const std::string& title, ui::BoxButtons buttons,
              ui::BoxIcon icon, Answered answered) override {
        shown.push_back({text, title, buttons, icon, &over});
        mostOpen = std::max(mostOpen, ++openNow);
        if (openNow > 1 && stopAtTwoOpen) {
            std::fprintf(stderr, "two boxes open at once: \"%s\" over another\n", text.c_str());
            std::abort();
        }
        buttons_ = buttons;
        pending_ = std::move(answered);
        if (!answerAtOnce) return;
        if (whileOpen) whileOpen();
        if (pending_) answer(scripted());
    }

private:
    ui::BoxAnswer scripted() {
        if (buttons_ == ui::BoxButtons::Ok) return ui::BoxAnswer::Ok;
        if (answers.empty()) return ui::BoxAnswer::Yes;
        const ui::BoxAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    Answered pending_;
    ui::BoxButtons buttons_ = ui::BoxButtons::Ok;
};

class RecordingProcessEnd : public ui::ProcessEnd {
public:
    int calls = 0;
    void endNow() override { ++calls; }
};

// The field's network link: records, as wire texts, every message the field asks for.
// It decides nothing; whether a message goes out is the game side's to decide.
class RecordingNetwork : public field::FieldNetwork, public field::HostNetwork {
public:
    explicit RecordingNetwork(field::FieldWindow& field) : field_(field) {
        field.setNetwork(this);
        field.setHostNetwork(this);
    }
    ~RecordingNetwork() override {
        field_.setNetwork(nullptr);
        field_.setHostNetwork(nullptr);
    }
    std::vector<std::string> sent;
    int endHostGames = 0;
    size_t sentBeforeEnd = 0;  // how many messages had been asked for at the last EndHostGame
    void SendMoveLeft() override { sent.emplace_back(net::kMoveLeftMessage); }
    void SendMoveRight() override { sent.emplace_back(net::kMoveRightMessage); }
    void SendShoot() override { sent.emplace_back(net::kShootMessage); }
    void SendShipPlace(float left) override { sent.push_back(net::ShipPlaceMessage(left)); }
    void SendPowerupDrop(int16_t b, int16_t c) override { sent.push_back(net::PowerupDropMessage(b, c)); }
    void SendSaucerPos() override { sent.push_back(net::SaucerPosMessage(net::WaveOf(field_))); }
    void EndHostGame() override {
        ++endHostGames;
        sentBeforeEnd = sent.size();
    }

private:
    field::FieldWindow& field_;
};

// A caller as an in-memory listener raises it, by its number.
struct FakeCall : net::IncomingCall {
    explicit FakeCall(int32_t n) : id(n) {}
    int32_t id;
    bool taken = false;
};

// An in-memory connection: records what is sent, and lets a test raise its events.
class FakeSocket : public net::Connection {
public:
    std::vector<std::string> sent;
    bool isConnected = false, isConnecting = false;
    int closes = 0;
    std::string connectedTo;
    uint16_t port = 0;
    int acceptedRequest = 0;
    void accept(net::IncomingCall& call) override {
        auto& c = static_cast<FakeCall&>(call);
        c.taken = true;
        acceptedRequest = c.id;
        isConnected = true;
    }
    void connect(const std::string& host, uint16_t p, int) override {
        connectedTo = host;
        port = p;
        isConnecting = true;
    }
    void send(const std::string& text) override {
        if (isConnected) sent.push_back(text);
    }
    void close() override {
        ++closes;
        isConnected = isConnecting = false;
    }
    bool connected() const override { return isConnected; }
    bool connecting() const override { return isConnecting; }
    net::SocketTrouble lastTrouble = net::SocketTrouble::Other;
    net::SocketTrouble trouble() const override { return lastTrouble; }
    void arrive(const std::string& text) { if (onDataArrival) onDataArrival(text); }
    void fail(net::SocketTrouble kind, const std::string& description) {
        lastTrouble = kind;
        isConnected = isConnecting = false;
        if (onError) onError(description);
    }
    void completeConnect() {
        isConnecting = false;
        isConnected = true;
        if (onConnected) onConnected();
    }
    void farEndCloses() {
        isConnected = false;
        if (onClosed) onClosed();
    }
};

// An in-memory listener.
class FakeListener : public net::Listener {
public:
    bool isListening = false;
    uint16_t port = 0;
    int closes = 0;
    void listen(uint16_t p) override {
        isListening = true;
        port = p;
    }
    void close() override {
        ++closes;
        isListening = false;
    }
    bool listening() const override { return isListening; }
    net::SocketTrouble lastTrouble = net::SocketTrouble::Other;
    net::SocketTrouble trouble() const override { return lastTrouble; }
    // A caller from `peer`; true when a connection took it.
    bool request(int32_t id, const std::string& peer) {
        FakeCall call(id);
        if (onConnectionRequest) onConnectionRequest(call, peer);
        return call.taken;
    }
    void fail(net::SocketTrouble kind, const std::string& description) {
        lastTrouble = kind;
        isListening = false;
        if (onError) onError(description);
    }
};

// A request raised on the in-memory listener behind `listener`.
inline bool Request(net::Listener& listener, int32_t id, const std::string& peer) {
    return static_cast<FakeListener&>(listener).request(id, peer);
}

class FakeSockets : public net::SocketFactory {
public:
    int made = 0;  // listeners and connections, all told
    std::unique_ptr<net::Connection> connection() override {
        ++made;
        return std::make_unique<FakeSocket>();
    }
    std::unique_ptr<net::Listener> listener() override {
        ++made;
        return std::make_unique<FakeListener>();
    }
};

inline FakeSocket& Fake(net::Connection& c) { return static_cast<FakeSocket&>(c); }
inline FakeListener& Fake(net::Listener& l) { return static_cast<FakeListener&>(l); }

// A field window whose rule phases a test may drive one at a time.
class RulesUnderTest : public field::FieldWindow {
public:
    using FieldWindow::FieldWindow;
    using FieldWindow::CheckWaveClear;
    using FieldWindow::MarchSaucers;
    using FieldWindow::MovePowerups;
    using FieldWindow::MoveShips;
    using FieldWindow::MoveShots;
    using FieldWindow::ShakeBlast;
    using FieldWindow::TakePowerup;
};

// Counts what a field's commands ask of the program.
struct CountedCommands : field::FieldCommands {
    int netGames = 0;
    void ShowNetGame() override { ++netGames; }
};

struct FieldFixture {
    ScriptedRandom random;
    RecordedBoxes boxes;
    RecordingProcessEnd processEnd;
    CountedCommands commands;
    field::FieldServices services() { return {boxes, random, processEnd, &commands}; }
};

// The one fixture of the rule tests: a field window of either role with recorded
// services and a recording network. Unscripted random numbers are 0.9, so no powerup
// roll succeeds and a blast's shake comes back to where it started.
struct FieldUnderTest : FieldFixture {
    explicit FieldUnderTest(field::Role role = field::Role::Host) : form(role, services()), network(form) {
        random.fallback = 0.9;
    }
    RulesUnderTest form;
    RecordingNetwork network;

    ui::Label& shot(int slot) { return form.lblLasers[slot]; }
    ui::Label& badge(int p) { return form.lblPowerup[p]; }
    field::ShipState& ship(int i) { return form.play.ship[i]; }
    void arm(int shipIndex, int16_t weapon, int16_t shots) {
        ship(shipIndex).weaponType = weapon;
        ship(shipIndex).shotsLeft = shots;
    }
    // Saucers low and out of the line of fire, unless a test puts one there.
    void saucersAside() {
        for (ui::Label& s : form.lblSaucerz) s.place(0, 3000, 495, 375);
    }
    void killAll() {
        for (int16_t k = 0; k < 8; ++k) form.KillSaucer(k);
    }
    void press(int16_t key) { form.KeyDown(key); }
    void release(int16_t key) { form.KeyUp(key); }
};

}  // namespace testing_support
