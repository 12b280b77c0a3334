// Held keys: every field key held repeats on its own, at one timing for the keyboard and the
// pads, whatever else is pressed or let go. The schedule with the field's rules alone, then
// the real view fed the key events a desktop sends (its repeats of the last key only).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/toolkit/desktop_keys.h"
#include "app/toolkit/key_repeat.h"
#include "app/view/qt_view.h"
#include "net/game_messages.h"
#include "qt_harness.h"

using namespace testing_support;

namespace {

int Count(const std::vector<std::string>& sent, std::string_view message) {
    return static_cast<int>(std::count(sent.begin(), sent.end(), message));
}

// A client field (which sends every key it acts on) whose every shot has ended by the next
// key-down, so that each key-down of Up the rules see is a shot; it logs the keys they see.
class LoggedField : public field::FieldWindow {
public:
    using FieldWindow::FieldWindow;
    std::vector<std::pair<bool, int16_t>> seen;  // down?, key
    void KeyDown(int16_t key) override {
        seen.push_back({true, key});
        play.ship[0].shotLive = field::kFalse;
        FieldWindow::KeyDown(key);
    }
    void KeyUp(int16_t key) override {
        seen.push_back({false, key});
        FieldWindow::KeyUp(key);
    }
    int downs(int16_t key) const { return static_cast<int>(std::count(seen.begin(), seen.end(), std::pair{true, key})); }
    int ups(int16_t key) const { return static_cast<int>(std::count(seen.begin(), seen.end(), std::pair{false, key})); }
};

struct Field : FieldFixture {
    Field() { random.fallback = 0.9; }
    LoggedField form{field::Role::Client, services()};
    RecordingNetwork network{form};
    int sent(std::string_view message) const { return Count(network.sent, message); }
};

// ---- The schedule, with a clock of the test's own.

TEST(KeyRepeat, EachHeldKeyRepeatsOnItsOwnAndEachRepeatIsOneKeyDownAndMessage) {
    // Up held throughout; Left pressed at 150 and let go at 300; Right pressed at 320.
    // 100 ms delay, then 50 a second: the rules read the schedule every 10 ms, as a tick.
    Field f;
    app::KeyRepeat repeat({100, 50});
    const auto press = [&](int16_t key, int64_t t) {
        repeat.press(key, t);
        f.form.KeyDown(key);
    };
    for (int64_t t = 0; t <= 500; t += 10) {
        if (t == 0) press(ui::kKeyUp, t);
        if (t == 150) press(ui::kKeyLeft, t);
        if (t == 300) {
            repeat.release(ui::kKeyLeft);
            f.form.KeyUp(ui::kKeyLeft);
        }
        if (t == 320) press(ui::kKeyRight, t);
        for (int key : repeat.due(t)) f.form.KeyDown(static_cast<int16_t>(key));
    }
    // Up: the press and a repeat every 20 ms from 100 to 500; Left: 250, 270, 290;
    // Right: 420 to 500.
    EXPECT_EQ(f.form.downs(ui::kKeyUp), 1 + 21);
    EXPECT_EQ(f.form.downs(ui::kKeyLeft), 1 + 3);
    EXPECT_EQ(f.form.downs(ui::kKeyRight), 1 + 5);
    EXPECT_EQ(f.sent(net::kShootMessage), 22);
    EXPECT_EQ(f.sent(net::kMoveLeftMessage), 4);
    EXPECT_EQ(f.sent(net::kMoveRightMessage), 6);
    EXPECT_EQ(f.form.ups(ui::kKeyLeft), 1);
    EXPECT_EQ(f.network.sent.size(), 22u + 4u + 6u + 1u);  // and Left's one ship place

    // Pressed again, a key starts over; a stalled reading repeats once, not a burst; the
    // repeat turned off repeats nothing.
    app::KeyRepeat again({100, 50});
    again.press(1, 0);
    again.press(1, 90);
    EXPECT_TRUE(again.due(150).empty());
    EXPECT_EQ(again.nextMs(), 190);
    EXPECT_EQ(again.due(5000), std::vector<int>{1});
    EXPECT_TRUE(again.due(5010).empty());
    again.release(1);
    EXPECT_EQ(again.nextMs(), std::nullopt);
    app::KeyRepeat off({100, 50, false});
    off.press(1, 0);
    EXPECT_TRUE(off.due(5000).empty());
    EXPECT_EQ(off.nextMs(), std::nullopt);
}

// ---- The real view, with the key events a desktop sends.

bool Activate(QWidget* w) {
    w->activateWindow();
    return WaitUntil([w] { return QApplication::activeWindow() == w; });
}

struct HeldKeysInTheView : ::testing::Test, Field {
    app::QtView view{1};
    QWidget* widget = nullptr;

    void SetUp() override {
        // Short, so that a test sees many repeats soon: how fast is the benchmark's to say.
        view.setKeyRepeat({40, 100});
        view.add(form);
        form.show();
        view.sync();
        widget = view.widgetOf(form);
        ASSERT_TRUE(Activate(widget));
    }
    void key(QEvent::Type type, int qtKey, bool repeat = false, const QInputDevice* from = nullptr) {
        QKeyEvent e(type, qtKey, Qt::NoModifier, 0, 0, 0, QString(), repeat, 1,
                    from ? from : QInputDevice::primaryKeyboard());
        QApplication::sendEvent(widget, &e);
    }
    // What X11 sends for each repeat of the key it repeats: a release and a press, both
    // marked as repeats.
    void desktopRepeat(int qtKey) {
        key(QEvent::KeyRelease, qtKey, true);
        key(QEvent::KeyPress, qtKey, true);
    }
    // Pumps events, the desktop repeating `last` all the while, until `enough` holds.
    bool holdUntil(int last, const std::function<bool()>& enough) {
        return WaitUntil([&] {
            desktopRepeat(last);
            return enough();
        });
    }
};

TEST_F(HeldKeysInTheView, UpFiresOnWhileLeftAndRightArePressedAndLetGo) {
    key(QEvent::KeyPress, Qt::Key_Up);
    ASSERT_TRUE(holdUntil(Qt::Key_Up, [&] { return form.downs(ui::kKeyUp) >= 4; }));
    // Left pressed: the desktop repeats Left alone from now on; Up goes on.
    int up = form.downs(ui::kKeyUp);
    key(QEvent::KeyPress, Qt::Key_Left);
    ASSERT_TRUE(holdUntil(Qt::Key_Left, [&] { return form.downs(ui::kKeyUp) >= up + 4 && form.downs(ui::kKeyLeft) >= 3; }));
    key(QEvent::KeyRelease, Qt::Key_Left);
    const int left = form.downs(ui::kKeyLeft);
    // Let go of Left (the desktop repeats nothing now): Up goes on.
    up = form.downs(ui::kKeyUp);
    ASSERT_TRUE(WaitUntil([&] { return form.downs(ui::kKeyUp) >= up + 4; }));
    up = form.downs(ui::kKeyUp);
    key(QEvent::KeyPress, Qt::Key_Right);
    ASSERT_TRUE(holdUntil(Qt::Key_Right, [&] { return form.downs(ui::kKeyUp) >= up + 4 && form.downs(ui::kKeyRight) >= 3; }));
    key(QEvent::KeyRelease, Qt::Key_Right);
    key(QEvent::KeyRelease, Qt::Key_Up);
    EXPECT_EQ(form.downs(ui::kKeyLeft), left);  // nothing of Left after its release
    // One key-up each, at the release; each key-down one message on the wire.
    EXPECT_EQ(form.ups(ui::kKeyUp), 1);
    EXPECT_EQ(form.ups(ui::kKeyLeft), 1);
    EXPECT_EQ(form.ups(ui::kKeyRight), 1);
    EXPECT_EQ(sent(net::kShootMessage), form.downs(ui::kKeyUp));
    EXPECT_EQ(sent(net::kMoveLeftMessage), form.downs(ui::kKeyLeft));
    EXPECT_EQ(sent(net::kMoveRightMessage), form.downs(ui::kKeyRight));
    // Every key the rules saw sent one message (the releases of Left and Right a ship
    // place), but Up's release, which sends none.
    EXPECT_EQ(network.sent.size() + 1, form.seen.size());
    // All let go: no repeat is to come, and nothing waiting in the event loop repeats on.
    const size_t seen = form.seen.size();
    EXPECT_FALSE(view.repeatComes());
    QCoreApplication::processEvents();
    EXPECT_EQ(form.seen.size(), seen);
}

TEST_F(HeldKeysInTheView, TheDesktopsRepeatsAreNotCountedAgain) {
    // With the program's repeat far off, the desktop's repeats of a held key reach nothing.
    view.setKeyRepeat({60000, 25});
    for (int qtKey : {Qt::Key_Up, Qt::Key_Left}) {
        key(QEvent::KeyPress, qtKey);
        for (int i = 0; i < 20; ++i) desktopRepeat(qtKey);
        // A repeat whose release Qt read before its press came is not marked as one: a
        // press of a key the keyboard holds is the desktop's all the same.
        key(QEvent::KeyPress, qtKey);
        QCoreApplication::processEvents();
        key(QEvent::KeyRelease, qtKey);
    }
    EXPECT_EQ(form.seen, (std::vector<std::pair<bool, int16_t>>{
                             {true, ui::kKeyUp}, {false, ui::kKeyUp}, {true, ui::kKeyLeft}, {false, ui::kKeyLeft}}));
    // A release the window never saw pressed (the key went down elsewhere) reaches nothing.
    key(QEvent::KeyRelease, Qt::Key_Down);
    EXPECT_EQ(form.seen.size(), 4u);
}

TEST_F(HeldKeysInTheView, TheKeyboardsHeldKeysStopWithTheFocusAPadsGoOn) {
    // Left held on the keyboard, Right on a pad; another window takes the keyboard.
    key(QEvent::KeyPress, Qt::Key_Left);
    key(QEvent::KeyPress, Qt::Key_Right, false, app::PadKeyboard());
    ASSERT_TRUE(WaitUntil([&] { return form.downs(ui::kKeyLeft) >= 3 && form.downs(ui::kKeyRight) >= 3; }));
    QWidget other;
    other.show();
    ASSERT_TRUE(Activate(&other));
    // Left is let go (one key-up) and repeats no more; the pad's Right goes on.
    EXPECT_EQ(form.ups(ui::kKeyLeft), 1);
    const int left = form.downs(ui::kKeyLeft);
    const int right = form.downs(ui::kKeyRight);
    ASSERT_TRUE(WaitUntil([&] { return form.downs(ui::kKeyRight) >= right + 3; }));
    EXPECT_EQ(form.downs(ui::kKeyLeft), left);
    // Back, with Left still down: the desktop's repeats start nothing, and the real
    // release is no second key-up.
    ASSERT_TRUE(Activate(widget));
    for (int i = 0; i < 5; ++i) desktopRepeat(Qt::Key_Left);
    key(QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_EQ(form.downs(ui::kKeyLeft), left);
    EXPECT_EQ(form.ups(ui::kKeyLeft), 1);
    key(QEvent::KeyRelease, Qt::Key_Right, false, app::PadKeyboard());
    EXPECT_EQ(form.ups(ui::kKeyRight), 1);
    // A box that opens over the field lets go too (its own keys keep the desktop's
    // repeat), and so does the field's window hidden.
    key(QEvent::KeyPress, Qt::Key_Up);
    {
        QDialog box(widget);
        box.setWindowModality(Qt::WindowModal);
        box.show();
        ASSERT_TRUE(Activate(&box));
    }
    EXPECT_EQ(form.ups(ui::kKeyUp), 1);
    const int up = form.downs(ui::kKeyUp);
    ASSERT_TRUE(Activate(widget));
    key(QEvent::KeyPress, Qt::Key_Down);
    form.hide();
    view.sync();
    EXPECT_EQ(form.ups(ui::kKeyDown), 1);
    EXPECT_FALSE(view.repeatComes());
    QCoreApplication::processEvents();
    EXPECT_EQ(form.downs(ui::kKeyUp), up);
    EXPECT_EQ(form.downs(ui::kKeyDown), 1);
}

}  // namespace
