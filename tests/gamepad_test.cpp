// Game pads as keyboards: the mapping, the repeat and the dead zone on their own, then
// whole programs offscreen with SDL's virtual pads, no device files needed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/desktop/gamepads.h"
#include "app/desktop/pad_keys.h"
#include "app/program.h"
#include "app/toolkit/qt_services.h"
#include "qt_harness.h"
#include "virtual_pad.h"

using namespace testing_support;
using app::pad::Key;
using app::pad::KeyEvent;
using app::pad::PadState;
using app::pad::Route;

namespace {

// ---- The rules of the pad, without SDL or Qt.

TEST(PadDeadZone, HalfWayOutCountsAndAThirdBackLetsGo) {
    // One stick side, fed in turn: the push and whether it counts after it.
    struct Step {
        int push;
        bool counts;
    };
    const std::vector<Step> steps = {
        {0, false},      {16383, false},  {16384, true},   {32767, true},   {16000, true},
        {10923, true},   {10922, false},  {16383, false},  // back in: it must reach half way again
        {-32768, false}, {20000, true},   {-20000, false}, {16384, true},
    };
    app::pad::StickSide side;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(side.update(steps[i].push), steps[i].counts);
    }
    // A stick that trembles around half way is one push: one press, one release.
    app::pad::PadKeys keys;
    std::vector<KeyEvent> all;
    for (int t = 0; t < 200; ++t) {
        PadState s;
        s.leftX = -16384 + ((t * 7919) % 9000) - 4500;  // from -20884 to -11884
        for (const KeyEvent& e : keys.update(s, {1, false}, t * 10))
            if (e.kind != KeyEvent::Repeat) all.push_back(e);
    }
    PadState rest;
    for (const KeyEvent& e : keys.update(rest, {1, false}, 2000)) all.push_back(e);
    EXPECT_EQ(all, (std::vector<KeyEvent>{{Key::Left, KeyEvent::Press, 1}, {Key::Left, KeyEvent::Release, 1}}));
}

TEST(PadKeys, EachButtonIsItsKeyWithTheDesktopsRepeat) {
    const app::pad::RepeatTiming timing{660, 25};
    struct Case {
        const char* what;
        PadState held;
        bool box;
        std::vector<Key> keys;  // pressed, in this order
    };
    PadState dpadLeft, stickLeft, dpadRight, stickRight, a, shoulder, back, dpadDown, stickDown, dpadUp, both;
    dpadLeft.dpadLeft = true;
    stickLeft.leftX = -32768;
    dpadRight.dpadRight = true;
    stickRight.leftX = 32767;
    a.a = true;
    shoulder.rightShoulder = true;
    back.back = true;
    dpadDown.dpadDown = true;
    stickDown.leftY = 32767;
    dpadUp.dpadUp = true;
    both.dpadLeft = true;
    both.leftX = -30000;
    both.a = true;
    both.rightShoulder = true;
    const std::vector<Case> cases = {
        {"D-pad left", dpadLeft, false, {Key::Left}},
        {"stick left", stickLeft, false, {Key::Left}},
        {"D-pad right", dpadRight, false, {Key::Right}},
        {"stick right", stickRight, false, {Key::Right}},
        {"A", a, false, {Key::Up}},
        {"right shoulder", shoulder, false, {Key::Up}},
        {"Back", back, false, {Key::Down}},
        {"D-pad down", dpadDown, false, {}},
        {"stick down", stickDown, false, {}},
        {"D-pad up", dpadUp, false, {}},
        {"A on a box", a, true, {Key::Enter}},
        {"right shoulder on a box", shoulder, true, {Key::Up}},
        {"D-pad left on a box", dpadLeft, true, {Key::Left}},
        {"D-pad, stick, A and shoulder together", both, false, {Key::Left, Key::Up}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::pad::PadKeys keys(timing);
        const Route route{7, c.box};
        std::vector<KeyEvent> want;
        for (Key k : c.keys) want.push_back({k, KeyEvent::Press, 7});
        EXPECT_EQ(keys.update(c.held, route, 1000), want);
        // Nothing more until the delay; then one repeat every 40 ms.
        EXPECT_TRUE(keys.update(c.held, route, 1659).empty());
        std::vector<int> repeats;
        for (int t = 1660; t <= 1800; t += 10)
            for (const KeyEvent& e : keys.update(c.held, route, t)) {
                EXPECT_EQ(e.kind, KeyEvent::Repeat);
                if (e.key == (c.keys.empty() ? Key::Left : c.keys[0])) repeats.push_back(t);
            }
        EXPECT_EQ(repeats, c.keys.empty() ? std::vector<int>{} : (std::vector<int>{1660, 1700, 1740, 1780}));
        want.clear();
        for (Key k : c.keys) want.push_back({k, KeyEvent::Release, 7});
        EXPECT_EQ(keys.update({}, route, 1810), want);
    }
}

TEST(PadKeys, AStalledReadingRepeatsOnceAndTheRepeatCanBeTurnedOff) {
    PadState left;
    left.dpadLeft = true;
    app::pad::PadKeys keys({660, 25});
    keys.update(left, {1, false}, 0);
    EXPECT_EQ(keys.update(left, {1, false}, 5000).size(), 1u);  // not a burst of 110
    EXPECT_TRUE(keys.update(left, {1, false}, 5010).empty());
    EXPECT_EQ(keys.update(left, {1, false}, 5040).size(), 1u);
    app::pad::PadKeys still({660, 25, false});
    still.update(left, {1, false}, 0);
    EXPECT_TRUE(still.update(left, {1, false}, 5000).empty());
}

TEST(PadKeys, AnotherWindowOrNoneLetsGoAndWantsAFreshPress) {
    PadState a;
    a.a = true;
    app::pad::PadKeys keys;
    EXPECT_EQ(keys.update(a, {1, false}, 0), (std::vector<KeyEvent>{{Key::Up, KeyEvent::Press, 1}}));
    // A box opens while A fires: Up is let go on the field, and the held A answers nothing.
    EXPECT_EQ(keys.update(a, {2, true}, 10), (std::vector<KeyEvent>{{Key::Up, KeyEvent::Release, 1}}));
    EXPECT_TRUE(keys.update(a, {2, true}, 2000).empty());
    EXPECT_TRUE(keys.update({}, {2, true}, 2010).empty());
    EXPECT_EQ(keys.update(a, {2, true}, 2020), (std::vector<KeyEvent>{{Key::Enter, KeyEvent::Press, 2}}));
    // No window of the program active: let go, and nothing while it lasts.
    EXPECT_EQ(keys.update(a, {}, 2030), (std::vector<KeyEvent>{{Key::Enter, KeyEvent::Release, 2}}));
    EXPECT_TRUE(keys.update({}, {}, 2040).empty());
    EXPECT_TRUE(keys.update(a, {}, 2050).empty());
    // Unplugged while held: let go where it was pressed.
    PadState left;
    left.leftX = -20000;
    EXPECT_EQ(keys.update(left, {3, false}, 3000), (std::vector<KeyEvent>{{Key::Left, KeyEvent::Press, 3}}));
    EXPECT_EQ(keys.releaseAll(), (std::vector<KeyEvent>{{Key::Left, KeyEvent::Release, 3}}));
    EXPECT_FALSE(keys.holdsAny());
}

TEST(PadSlots, APadTakesItsOwnPlaceBackUnlessAnotherPadHasTakenIt) {
    using app::pad::PadIdentity;
    const PadIdentity first{"guid-a", "", "/dev/input/event20"}, second{"guid-b", "", "/dev/input/event21"};
    // Two pads of one model with no serial, told apart by where they were found.
    const PadIdentity twinAt22{"guid-t", "", "/dev/input/event22"}, twinAt23{"guid-t", "", "/dev/input/event23"};
    // Two of one model with serials: the serial decides, wherever each is found.
    const PadIdentity serialX{"guid-s", "X", "/dev/input/event24"}, serialYHere{"guid-s", "Y", "/dev/input/event24"};
    app::pad::PadSlots places;
    EXPECT_FALSE(places.twoPlayers());
    EXPECT_EQ(places.take(first), 0);
    EXPECT_EQ(places.take(second), 1);
    EXPECT_TRUE(places.twoPlayers());
    // Pad 1 away and back; both away, pad 2 back first.
    places.leave(0);
    EXPECT_EQ(places.take(first), 0);
    places.leave(0);
    places.leave(1);
    EXPECT_EQ(places.take(second), 1);
    EXPECT_EQ(places.take(first), 0);
    // A newcomer takes the first free place, and the pad that had it another when back.
    places.leave(0);
    EXPECT_EQ(places.take(twinAt22), 0);
    EXPECT_EQ(places.take(first), 2);
    // Twins: each back at its own path, in either order.
    EXPECT_EQ(places.take(twinAt23), 3);
    places.leave(0);
    places.leave(3);
    EXPECT_EQ(places.take(twinAt23), 3);
    EXPECT_EQ(places.take(twinAt22), 0);
    // Serials: Y found where X was is not X.
    EXPECT_EQ(places.take(serialX), 4);
    places.leave(4);
    places.leave(1);  // pad 2 away too: place 1 is free, and the first free one
    EXPECT_EQ(places.take(serialYHere), 1);
    EXPECT_EQ(places.take(serialX), 4);
}

// ---- Whole programs with SDL's virtual pads.


// The key events that reach a widget, as its handlers see them.
struct KeyLog : QObject {
    struct Seen {
        QEvent::Type type;
        int key;
        bool repeat;
    };
    std::vector<Seen> seen;
    explicit KeyLog(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(e);
            seen.push_back({e->type(), k->key(), k->isAutoRepeat()});
        }
        return false;
    }
    int count(QEvent::Type type, int key, bool repeat) const {
        int n = 0;
        for (const Seen& s : seen) n += s.type == type && s.key == key && s.repeat == repeat;
        return n;
    }
};

// The field's move messages, as its network side would write them.
struct RecordingNetwork : field::FieldNetwork {
    int left = 0, right = 0, shoot = 0, places = 0;
    void SendMoveLeft() override { ++left; }
    void SendMoveRight() override { ++right; }
    void SendShoot() override { ++shoot; }
    void SendShipPlace(float) override { ++places; }
};

bool Activate(QWidget* w) {
    w->activateWindow();
    return WaitUntil([w] { return QApplication::activeWindow() == w; });
}

// A program with its view and its pads, offscreen, its game stopped so that nothing but
// the keys moves the ship.
struct Pads : ::testing::Test {
    RecordedBoxes boxes;
    RecordingProcessEnd processEnd;
    std::unique_ptr<app::Program> program;

    void SetUp() override {
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");  // the machine's own devices stay out of it
        app::ProgramOptions options;
        options.chatPort = OtherFreePort(1008);
        options.gamePort = OtherFreePort(options.chatPort);
        options.boxes = &boxes;
        options.processEnd = &processEnd;
        options.gamepads = true;
        options.keyRepeat = app::RepeatTiming{200, 50};  // repeats soon: how soon is the benchmark's to say
        program = std::make_unique<app::Program>(options);
        program->start();
        if (!program->gamepads()->started()) GTEST_SKIP() << "SDL's game controller interface does not start here";
        ASSERT_TRUE(Activate(widget(host())));
    }
    void TearDown() override { program.reset(); }
    field::FieldWindow& host() { return program->windows().Form1(); }
    field::FieldWindow& client() { return program->windows().Form2(); }
    QWidget* widget(const ui::Window& w) { return program->view()->widgetOf(w); }
    // Without a pad the program looks for one only in wake-ups it has anyway (or when
    // the system's devices change), which a test's wait need not give.
    bool padsAre(int n) {
        return WaitUntil([&] {
            program->gamepads()->poll();
            return program->gamepads()->padCount() == n;
        });
    }
    float shipLeft(field::FieldWindow& f) { return f.lblShip[0].left(); }
};

TEST_F(Pads, AHeldDirectionIsAHeldArrowUntilLetGoOrUnplugged) {
    struct Case {
        const char* what;
        std::function<void(VirtualPad&, bool)> hold;
        bool unplug;
    };
    const std::vector<Case> cases = {
        {"D-pad", [](VirtualPad& p, bool on) { p.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, on); }, false},
        {"stick", [](VirtualPad& p, bool on) { p.axis(SDL_CONTROLLER_AXIS_LEFTX, on ? -24000 : -3000); }, false},
        {"D-pad, unplugged while held", [](VirtualPad& p, bool on) { p.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, on); }, true},
    };
    RecordingNetwork sent;  // the host field in a game for two: a message per key-down
    host().setNetwork(&sent);
    host().StartNetworkGame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sent.left = sent.places = 0;
        host().Timer1.start();
        VirtualPad pad;
        ASSERT_TRUE(pad.ok()) << SDL_GetError();
        ASSERT_TRUE(padsAre(1));
        KeyLog log(widget(host()));
        host().lblShip[0].setLeft(host().FieldWidth() / 2);
        const float from = shipLeft(host());
        c.hold(pad, true);
        // Pressed, then repeated after the delay, as a held key: the pad presses once and
        // the field repeats it, as it does the keyboard's.
        ASSERT_TRUE(WaitUntil([&] { return sent.left >= 3; }));
        EXPECT_EQ(log.count(QEvent::KeyPress, Qt::Key_Left, false), 1);
        EXPECT_EQ(log.count(QEvent::KeyPress, Qt::Key_Left, true), 0);
        EXPECT_EQ(log.count(QEvent::KeyRelease, Qt::Key_Left, false), 0);
        EXPECT_LT(shipLeft(host()), from);
        if (c.unplug) {
            pad.unplug();
            ASSERT_TRUE(padsAre(0));
        } else {
            c.hold(pad, false);
        }
        ASSERT_TRUE(WaitUntil([&] { return log.count(QEvent::KeyRelease, Qt::Key_Left, false) == 1; }));
        EXPECT_EQ(sent.places, 1);
        // The ship stands, and nothing repeats on.
        RunFor(60);
        const int moves = sent.left;
        const float stopped = shipLeft(host());
        RunFor(200);
        EXPECT_EQ(shipLeft(host()), stopped);
        EXPECT_EQ(sent.left, moves);
        pad.unplug();
        ASSERT_TRUE(padsAre(0));
        host().Timer1.stop();
    }
    host().EndNetworkGame();
    host().setNetwork(nullptr);
}

TEST_F(Pads, AFiresAndFiresAgainWhileHeldBackRestartsOnReleaseDownDoesNothing) {
    host().Timer1.start();
    VirtualPad pad;
    ASSERT_TRUE(pad.ok());
    ASSERT_TRUE(padsAre(1));
    KeyLog log(widget(host()));
    // Down on the D-pad and the stick: no key at all.
    host().play.level = 5;
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    RunFor(200);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    RunFor(50);
    EXPECT_TRUE(log.seen.empty());
    EXPECT_EQ(host().play.level, 5);
    // Back: Down, and the game starts again on its release.
    pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
    ASSERT_TRUE(WaitUntil([&] { return log.count(QEvent::KeyPress, Qt::Key_Down, false) == 1; }));
    EXPECT_EQ(host().play.level, 5);
    pad.button(SDL_CONTROLLER_BUTTON_BACK, false);
    ASSERT_TRUE(WaitUntil([&] { return log.count(QEvent::KeyRelease, Qt::Key_Down, false) == 1; }));
    EXPECT_NE(host().play.level, 5);
    // A fires; held, it fires again once the shot has ended (at a repeat).
    RecordingNetwork shots;
    host().setNetwork(&shots);
    host().StartNetworkGame();  // the host field counts its shots as messages
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    ASSERT_TRUE(WaitUntil([&] { return shots.shoot == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return shots.shoot >= 2; }, 8000));
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    // The right shoulder fires too.
    ASSERT_TRUE(WaitUntil([&] { return log.count(QEvent::KeyRelease, Qt::Key_Up, false) == 1; }));
    const int before = log.count(QEvent::KeyPress, Qt::Key_Up, false);
    pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    EXPECT_TRUE(WaitUntil([&] { return log.count(QEvent::KeyPress, Qt::Key_Up, false) == before + 1; }));
    pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    EXPECT_TRUE(WaitUntil([&] { return log.count(QEvent::KeyRelease, Qt::Key_Up, false) == 2; }));
    host().EndNetworkGame();
    host().setNetwork(nullptr);
}

TEST_F(Pads, TwoPadsSteerTheTwoFieldsOnePadTheActiveWindow) {
    RecordingNetwork sent;
    client().setNetwork(&sent);
    client().show();
    program->sync();
    ASSERT_TRUE(WaitUntil([&] { return widget(client())->isVisible(); }));
    ASSERT_TRUE(Activate(widget(client())));
    // One pad: the active window, here the client field.
    VirtualPad first("First Pad");
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(padsAre(1));
    KeyLog hostLog(widget(host())), clientLog(widget(client()));
    first.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    ASSERT_TRUE(WaitUntil([&] { return clientLog.count(QEvent::KeyPress, Qt::Key_Right, false) == 1; }));
    first.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    ASSERT_TRUE(WaitUntil([&] { return clientLog.count(QEvent::KeyRelease, Qt::Key_Right, false) == 1; }));
    EXPECT_TRUE(hostLog.seen.empty());
    // Two pads: the first steers the host field, the second the client field, whichever
    // window is active.
    VirtualPad second("Second Pad");
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE(padsAre(2));
    RecordingNetwork hostSent;
    host().setNetwork(&hostSent);
    host().StartNetworkGame();
    first.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    second.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    // Each held and repeated (three key-downs) on its own field.
    ASSERT_TRUE(WaitUntil([&] { return hostSent.left >= 3 && sent.left >= 3; }));
    first.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    second.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    ASSERT_TRUE(WaitUntil([&] {
        return hostLog.count(QEvent::KeyRelease, Qt::Key_Left, false) == 1 && clientLog.count(QEvent::KeyRelease, Qt::Key_Left, false) == 1;
    }));
    EXPECT_EQ(hostLog.count(QEvent::KeyPress, Qt::Key_Left, false), 1);
    EXPECT_EQ(clientLog.count(QEvent::KeyPress, Qt::Key_Left, false), 1);
    EXPECT_EQ(sent.places, 2);  // each release: right, then left
    EXPECT_EQ(hostSent.places, 1);
    host().EndNetworkGame();
    host().setNetwork(nullptr);
    // No window of the program active: the pads count for nothing.
    client().hide();
    host().hide();
    program->sync();
    ASSERT_TRUE(WaitUntil([] { return QApplication::activeWindow() == nullptr; }));
    const size_t seen = hostLog.seen.size() + clientLog.seen.size();
    first.button(SDL_CONTROLLER_BUTTON_A, true);
    RunFor(100);
    EXPECT_EQ(hostLog.seen.size() + clientLog.seen.size(), seen);
    client().setNetwork(nullptr);
}

TEST_F(Pads, InCouchPlayAPadUnpluggedAndPluggedBackSteersItsOwnFieldAgain) {
    client().show();
    program->sync();
    ASSERT_TRUE(WaitUntil([&] { return widget(client())->isVisible(); }));
    KeyLog hostLog(widget(host())), clientLog(widget(client()));
    // Pad "First" presses Left, pad "Second" Right: which field a press reaches tells which
    // pad steered it. Each tap is a press and a release.
    const auto taps = [&](const KeyLog& log, int key) { return log.count(QEvent::KeyRelease, key, false); };
    const auto all = [&] { return hostLog.seen.size() + clientLog.seen.size(); };
    const auto tap = [&](VirtualPad& pad, SDL_GameControllerButton b) {
        const size_t before = all();
        pad.button(b, true);
        EXPECT_TRUE(WaitUntil([&] { return all() >= before + 1; }));
        pad.button(b, false);
        EXPECT_TRUE(WaitUntil([&] { return all() >= before + 2; }));
    };
    const auto steered = [&](int hostLefts, int clientRights) {
        EXPECT_EQ(taps(hostLog, Qt::Key_Left), hostLefts);
        EXPECT_EQ(taps(clientLog, Qt::Key_Right), clientRights);
        EXPECT_EQ(taps(hostLog, Qt::Key_Right) + taps(clientLog, Qt::Key_Left), 0) << "a pad steered the other field";
    };
    auto first = std::make_unique<VirtualPad>("First Pad");
    ASSERT_TRUE(padsAre(1));
    auto second = std::make_unique<VirtualPad>("Second Pad");
    ASSERT_TRUE(padsAre(2));
    tap(*first, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    tap(*second, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    steered(1, 1);
    // Pad 1 unplugged: pad 2 keeps the client field, whichever window is active.
    first.reset();
    ASSERT_TRUE(padsAre(1));
    ASSERT_TRUE(Activate(widget(host())));
    tap(*second, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    steered(1, 2);
    // Plugged back, pad 1 steers the host field again.
    first = std::make_unique<VirtualPad>("First Pad");
    ASSERT_TRUE(padsAre(2));
    tap(*first, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    steered(2, 2);
    // Both unplugged, pad 2 back first: the client field is still its own.
    first.reset();
    second.reset();
    ASSERT_TRUE(padsAre(0));
    second = std::make_unique<VirtualPad>("Second Pad");
    ASSERT_TRUE(padsAre(1));
    tap(*second, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    first = std::make_unique<VirtualPad>("First Pad");
    ASSERT_TRUE(padsAre(2));
    tap(*first, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    steered(3, 3);
    // Another pad plugged in while pad 1 is away takes its place; pad 1 back then has
    // no field (a third pad's).
    first.reset();
    ASSERT_TRUE(padsAre(1));
    VirtualPad third("Third Pad");
    ASSERT_TRUE(padsAre(2));
    tap(third, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    steered(4, 3);
    first = std::make_unique<VirtualPad>("First Pad");
    ASSERT_TRUE(padsAre(3));
    // Pad 1's press and release reach no field: each is followed by a tap of the third
    // pad, whose arrival says that the pads' events before it have been read.
    const size_t before = all();
    first->button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    tap(third, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    first->button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    tap(third, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    EXPECT_EQ(all(), before + 4);  // the third pad's two taps, nothing of pad 1
    steered(6, 3);
}

TEST_F(Pads, APadWithNoKnownLayoutIsNamedAndLeftAloneAndManyPadsAreBounded) {
    VirtualPad unknown("Mystery Stick", SDL_JOYSTICK_TYPE_UNKNOWN);
    ASSERT_TRUE(unknown.ok());
    program->gamepads()->poll();
    EXPECT_EQ(program->gamepads()->padCount(), 0);
    std::vector<std::unique_ptr<VirtualPad>> many;
    for (int i = 0; i < 100; ++i) many.push_back(std::make_unique<VirtualPad>("Crowd Pad"));
    EXPECT_TRUE(padsAre(app::Gamepads::kMaxPads));
    RunFor(100);
    EXPECT_EQ(program->gamepads()->padCount(), app::Gamepads::kMaxPads);
    // A flood from all of them: the field ticks on through it and after it (how fast is the
    // benchmark's to say).
    TickCounter ticks(host());
    host().Timer1.start();
    for (int round = 0; round < 50; ++round) {
        for (auto& p : many) p->axis(SDL_CONTROLLER_AXIS_LEFTX, (round % 2) ? 32767 : -32768);
        RunFor(10);
    }
    EXPECT_GT(ticks.ticks, 0);
    const long during = ticks.ticks;
    EXPECT_TRUE(WaitUntil([&] { return ticks.ticks > during; }));
    host().Timer1.stop();
    many.clear();
    EXPECT_TRUE(padsAre(0));
}

// A on the lose box answers it as Enter does; the D-pad is the arrows there, which the
// box holds off as it does the keyboard's (so that steering never moves its focus to No).
TEST(PadsOnABox, AAnswersTheLoseBoxAsEnterDoesAndTheDPadIsTheArrows) {
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    app::Gamepads pads([] { return std::pair<QWidget*, QWidget*>{}; });
    if (!pads.started()) GTEST_SKIP() << "SDL's game controller interface does not start here";
    VirtualPad pad;
    ASSERT_TRUE(pad.ok());
    ASSERT_TRUE(WaitUntil([&] {
        pads.poll();
        return pads.padCount() == 1;
    }));
    app::QtMessageBoxes boxes([] {}, [](const ui::Window&) { return nullptr; });
    const ui::Window noWindow{"", ui::FrameKind::FixedSingle, 0, 0};
    // A is held as the box opens (the player fired): that A answers nothing.
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    pads.poll();
    bool openAfterSteering = false;
    QAbstractButton* focusedAfter = nullptr;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(Activate(box));
        RunFor(100);
        pad.button(SDL_CONTROLLER_BUTTON_A, false);
        for (SDL_GameControllerButton b : {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                           SDL_CONTROLLER_BUTTON_DPAD_RIGHT}) {
            pad.button(b, true);
            RunFor(50);
            pad.button(b, false);
            RunFor(50);
        }
        openAfterSteering = box->isVisible();
        focusedAfter = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (!focusedAfter) focusedAfter = box->defaultButton();
        EXPECT_EQ(focusedAfter, box->button(QMessageBox::Yes));
        pad.button(SDL_CONTROLLER_BUTTON_A, true);
    });
    QTimer::singleShot(5000, [] {  // ends a box that nothing answered
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->done(0);
    });
    EXPECT_EQ(AnswerOf(boxes, noWindow, "you lose!!!!!!  want to play again?", "cheesy performance!", ui::BoxButtons::YesNo,
                         ui::BoxIcon::None),
              ui::BoxAnswer::Yes);
    EXPECT_TRUE(openAfterSteering);
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
}

TEST(PadsOnTheCommandLine, HelpNamesThePadsAndSDLAndNeedsNoDisplay) {
    QProcess game;
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    game.setProcessEnvironment(environment);
    game.start(ZORBEX_BINARY, {"--help"});
    ASSERT_TRUE(game.waitForFinished(10000));
    EXPECT_EQ(game.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(game.readAllStandardOutput());
    EXPECT_TRUE(help.startsWith("Usage: zorbex [--zoom N] [--port-forwarding on|off]\n")) << help.toStdString();
    EXPECT_TRUE(help.contains("SDL 2's game controller interface")) << help.toStdString();
    EXPECT_TRUE(help.contains("SDL_GAMECONTROLLERCONFIG"));
}

}  // namespace
