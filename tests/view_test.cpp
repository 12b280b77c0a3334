// The Qt view, offscreen: what is drawn follows the model, input reaches the rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QAbstractItemView>
#include <QCompleter>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QPushButton>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <QEventLoop>
#include <QWheelEvent>
#include <QWindow>
#include <functional>

#include "app/view/drop_down_box.h"
#include "app/view/game_icon.h"
#include "app/view/label_canvas.h"
#include "app/view/own_frame.h"
#include "app/toolkit/qt_convert.h"
#include "app/view/symbol_font.h"
#include "machine.h"
#include "qt_harness.h"

using namespace testing_support;

namespace {

// A box that belongs to no window on the screen.
const ui::Window kNoWindow{"", ui::FrameKind::FixedSingle, 0, 0};

// Shared by the tests of a running game. A test changes the model through form(), calls
// machine.sync() to carry that to the widgets, then reads the result from drawn() or from pixels;
// input goes the other way, as Qt events sent by key() and mouse(), after which the model is read.
struct View : ::testing::Test {
    // The third argument asks for a machine with a view. The helpers below dereference
    // machine.view() without a check, so this fixture cannot do without it.
    TestMachine machine{OtherFreePort(1008), OtherFreePort(1009), true};
    field::FieldWindow& form() { return machine->Form1(); }
    QWidget* widget(const ui::Window& w) { return machine.view()->widgetOf(w); }
    // Reads what the canvas holds now and does not sync, so after a model change call
    // machine.sync() first. It returns a reference into the canvas: copy the rect before a later
    // sync if the old place is still needed. The label must belong to the window given, as nothing
    // here checks for null.
    const app::LabelCanvas::Drawn& drawn(const ui::Window& w, const ui::Label& l) {
        return *machine.view()->canvasOf(w)->drawnOf(l);
    }
    QColor pixel(const ui::Window& w, int x, int y) {
        // Syncs by itself, so a caller can change the model and ask for a pixel straight away. The
        // coordinates are pixels of the window's widget, not model units.
        machine.sync();
        return widget(w)->grab().toImage().pixelColor(x, y);
    }
    // Goes straight to the given widget, whatever has the focus. With `repeat` set the event
    // reports itself as an auto-repeat, which is how X11 marks both halves of a held key's
    // repeats.
    void key(QWidget* w, QEvent::Type type, int qtKey, bool repeat = false) {
        QKeyEvent e(type, qtKey, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(w, &e);
    }
    void mouse(const ui::Window& w, QEvent::Type type, QPoint at) {
        // The event goes to the child under the point, as Qt would deliver it, so the position is
        // converted from the window's coordinates to the child's. A point over no child fails the
        // test here, and the ASSERT leaves only this helper, not the test that called it.
        QWidget* canvas = widget(w)->childAt(at);
        ASSERT_NE(canvas, nullptr);
        const QPointF local = canvas->mapFrom(widget(w), at);
        // Qt's buttons() tells the state after the event: a press already counts the left button
        // as held, a release no longer does.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent e(type, local, canvas->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    }
    // The host field's canvas, shown, its game stopped, and its frame cap reading `now`
    // (milliseconds, which the test moves on); null where the window never showed.
    app::LabelCanvas* frozenCanvas(qint64& now) {
        // With the game's timer running, ticks would move labels and cause paints between a test's
        // own steps, and counts of paints would mean nothing.
        form().Timer1.stop();
        // The view hands out its canvas as const; the tests need to set its clock and watch its
        // events.
        auto* canvas = const_cast<app::LabelCanvas*>(machine.view()->canvasOf(form()));
        // Qt paints a window only once it is exposed, so a test that counted paints before that
        // would see none.
        const bool exposed = WaitUntil([&] {
            const QWindow* window = widget(form())->windowHandle();
            return window && window->isExposed();
        });
        if (!exposed) return nullptr;
        // The clock reads the caller's variable by reference, so `now += 10` in a test is ten
        // milliseconds for the canvas. The canvas's own timers still run on real time.
        canvas->setClock([&now] { return now; });
        return canvas;
    }
    // A click: pressed and let go on the label.
    void click(const ui::Window& w, const ui::Label& l) {
        // Both events are needed, as a command runs on the release and only if the press was on
        // the same label. The rectangles come from the last sync.
        mouse(w, QEvent::MouseButtonPress, drawn(w, l).rect.center());
        mouse(w, QEvent::MouseButtonRelease, drawn(w, l).rect.center());
    }
};

}  // namespace

// Pins the first window as the player meets it: title, size, place of the ship, colours of the
// commands and the symbols of the saucers. Equal minimum and maximum sizes are what keeps the
// player from resizing it.
TEST_F(View, HostFieldAsDesigned) {
    QWidget* w = widget(form());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Zorbex - Player 1");
    EXPECT_EQ(w->size(), QSize(312, 213));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Stopped before any label is measured, so that no tick moves the ship or the saucers between
    // reading a rectangle and grabbing its pixels.
    form().Timer1.stop();

    // Rectangles are in pixels and the model's units are fifteen to a pixel, so the ship's 144,
    // 192, 33 x 17 stands for 2160, 2880, 495 x 255 in the model.
    const auto& ship = drawn(form(), form().lblShip[0]);
    EXPECT_EQ(ship.rect, QRect(144, 192, 33, 17));
    EXPECT_EQ(ship.text, "<l|^|l>");
    EXPECT_TRUE(ship.visible());
    EXPECT_FALSE(drawn(form(), form().lblShip[1]).visible());
    // Opaque command labels in their colours.
    EXPECT_EQ(pixel(form(), 288 + 15, 144 + 15), QColor(128, 64, 64));  // Exit
    EXPECT_EQ(pixel(form(), 8, 205), QColor(0, 192, 192));  // ?, partly below the window
    EXPECT_EQ(drawn(form(), form().lblExit).text, "Exit");
    EXPECT_EQ(drawn(form(), form().lblNetgame).text, "net");
    const auto& level = drawn(form(), form().lblLevel);
    EXPECT_EQ(level.text, "1");
    EXPECT_TRUE(level.look.border);
    // The leftmost column at mid height belongs to the border, so black there shows that the
    // border is really painted and not only recorded in the look.
    EXPECT_EQ(pixel(form(), level.rect.left(), level.rect.center().y()), QColor(0, 0, 0));
    // The saucers: the symbol font's "a" drawn as its look-alike, in ink.
    for (int k = 0; k < 8; ++k) {
        const auto& saucer = drawn(form(), form().lblSaucerz[k]);
        EXPECT_EQ(saucer.text, QString(QChar(0x264B))) << k;
        EXPECT_EQ(saucer.font.family(), app::kSymbolStandIn);
        // The text and family checked above are only what the canvas means to draw. Counting dark
        // pixels in the saucer's own rectangle shows that something did reach the window; each
        // pixel darker than lightness 100 adds one.
        const QImage image = w->grab(saucer.rect).toImage();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) ink += image.pixelColor(x, y).lightness() < 100;
        EXPECT_GT(ink, 10) << k;
    }
}

TEST_F(View, WindowsCarryTheIconAndTheDesktopEntrysName) {
    // Sets names that belong to the whole application, so the desktop file name is read back from
    // QGuiApplication and not from a window.
    app::PresentApplication();
    EXPECT_EQ(QGuiApplication::desktopFileName(), "io.github.zorbex.zorbex");
    // One window of each kind is enough here: the field, the dialog and a lobby. Captions are
    // Latin-1 in the model, so they pass through app::Latin1 before they are compared with Qt's
    // titles.
    for (ui::Window* w : std::initializer_list<ui::Window*>{&form(), &machine->frmNetgame(), &machine->frmChatS()}) {
        SCOPED_TRACE(w->caption);
        const QIcon icon = widget(*w)->windowIcon();
        ASSERT_FALSE(icon.isNull());
        EXPECT_TRUE(icon.availableSizes().contains(QSize(48, 48)));
        EXPECT_EQ(widget(*w)->windowTitle(), app::Latin1(w->caption));  // titles as they were
    }
    // The icon's background is its dark square.
    const QImage drawn = app::GameIcon().pixmap(64, 64).toImage();
    EXPECT_EQ(drawn.pixelColor(8, 32), QColor("#1c1c3a"));
    // name() gives "#rrggbb" without alpha, so this compares the colour alone. The point lies near
    // the middle of the 64 x 64 picture, the one above near its left edge.
    EXPECT_EQ(drawn.pixelColor(32, 38).name(), QColor("#ffff00").name());
}

// Asks the font itself for each symbol the table can produce. Without this, a symbol added to the
// table but missing from the font would be noticed only on the screen.
TEST_F(View, SymbolStandInCoversTheTable) {
    QFont font(app::kSymbolStandIn);
    QFontMetrics metrics(font);
    const QString symbols = app::MappedSymbols();
    // Goes by whole code points, since a symbol beyond U+FFFF takes two QChars and would be looked
    // up as two halves.
    for (char32_t c : symbols.toUcs4()) EXPECT_TRUE(metrics.inFontUcs4(c)) << std::hex << unsigned(c);
    // A worked example of the mapping: "a" becomes U+264B, "(" becomes U+260E and "^" becomes
    // U+2648, one symbol for each letter and in the same order.
    EXPECT_EQ(app::SymbolText("a(^"), QString::fromUcs4(U"\u264B\u260E\u2648"));
}

namespace {

// Counts the paints that reach a canvas, with what they covered: what a frame leaves on
// the screen is what these regions repainted, nothing else.
struct Paints : QObject {
    // Counting starts here, so build this after the sync that brings the canvas up to date, or
    // that sync's paint is counted too. The canvas must outlive this object, as the destructor
    // still calls it.
    explicit Paints(app::LabelCanvas* canvas) : canvas_(canvas) { canvas_->installEventFilter(this); }
    ~Paints() override { canvas_->removeEventFilter(this); }
    int count = 0;
    QRegion covered;
    // Starts a fresh count without taking the filter off. Useful after a grab(), which paints the
    // canvas as well and so adds to both fields.
    void forget() {
        count = 0;
        covered = QRegion();
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++count;
            // The regions are added up over all paints since the last forget(), so one test can
            // ask about a place whichever of several frames repainted it.
            covered += static_cast<QPaintEvent*>(e)->region();
        }
        // False lets the event go on to the canvas; true would swallow the paint and leave the
        // screen as it was.
        return false;
    }

private:
    app::LabelCanvas* canvas_;
};

}  // namespace

// Checks the frame cap on a clock the test moves. In its time the ship's first step is painted at
// 200, a saucer's step at 210 waits until 220, the ship starts again at 225 and is painted at
// once, and its next step at 235 has to wait.
TEST_F(View, AShipsStepIsPaintedAtOnceAndTheSaucersWithTheNextFrame) {
    qint64 now = 0;
    app::LabelCanvas* canvas = frozenCanvas(now);
    ASSERT_NE(canvas, nullptr);
    now += 100;
    machine.sync();  // whatever was due is painted
    // A frame in which the ship did not move: its next step is a start.
    form().lblSaucerz[7].setLeft(form().lblSaucerz[7].left() - 15);
    now += 100;
    machine.sync();
    Paints paints(canvas);
    // Copied before the saucer moves, so the checks below are about its old place: untouched while
    // the step waits, repainted when the frame comes.
    const QRect saucer = drawn(form(), form().lblSaucerz[0]).rect;

    form().lblShip[0].setLeft(form().lblShip[0].left() - 20);  // a frame now
    machine.sync();
    EXPECT_EQ(paints.count, 1);
    EXPECT_TRUE(paints.covered.contains(drawn(form(), form().lblShip[0]).rect));
    now += 10;
    form().lblSaucerz[0].setLeft(form().lblSaucerz[0].left() - 15);  // within 20 ms: waits
    machine.sync();
    EXPECT_EQ(paints.count, 1);
    EXPECT_FALSE(paints.covered.intersects(saucer));
    now += 10;
    machine.sync();  // the next frame
    EXPECT_EQ(paints.count, 2);
    EXPECT_TRUE(paints.covered.contains(saucer));
    now += 5;
    // Only 5 ms after the last frame, well inside the 20 ms cap. It is painted at once all the
    // same, because the frame at 220 had no step of the ship in it.
    form().lblShip[0].setLeft(form().lblShip[0].left() + 20);  // it starts again: at once
    machine.sync();
    EXPECT_EQ(paints.count, 3);
    // While it keeps moving, its steps go with the capped frames.
    now += 10;
    form().lblShip[0].setLeft(form().lblShip[0].left() + 20);
    machine.sync();
    EXPECT_EQ(paints.count, 3);
    // A frame that no tick brings is painted by the canvas's own timer.
    ASSERT_TRUE(WaitUntil([&] { return paints.count == 4; }, kHangMs));
}

// Guards against partial repaints that forget a place. It asks only that the old and new places
// are covered, so a frame that repaints too much still passes.
TEST_F(View, AFrameRepaintsEveryOldAndNewPlaceOfWhatChanged) {
    qint64 now = 0;
    app::LabelCanvas* canvas = frozenCanvas(now);
    ASSERT_NE(canvas, nullptr);
    struct Case {
        const char* what;
        ui::Label& label;
        std::function<void(ui::Label&)> change;
    };
    ui::Label& badge = form().lblPowerup[2];
    // Puts the badge at pixel 80, 20 with a size of 41 x 17, and shown, so that its fall of 60
    // units is a move of 4 pixels.
    badge.place(1200, 300, 615, 255);
    badge.visible = true;
    const Case cases[] = {
        {"a saucer that wraps to the right edge", form().lblSaucerz[0], [](ui::Label& l) { l.setLeft(4200); }},
        {"a badge that falls", badge, [](ui::Label& l) { l.setTop(l.top() + 60); }},
        {"a shot that goes out", form().lblLasers[0], [](ui::Label& l) {
             l.visible = true;
             l.setTop(l.top() - 200);
         }},
        {"a saucer destroyed", form().lblSaucerz[3], [](ui::Label& l) { l.visible = false; }},
        {"a ship that moves", form().lblShip[0], [](ui::Label& l) { l.setLeft(l.left() - 300); }},
    };
    for (const Case& c : cases) {
        // 100 ms is more than the frame cap, so this sync paints whatever the previous case left
        // waiting, before the counting starts.
        now += 100;
        machine.sync();
        Paints paints(canvas);
        // The place and the visibility are copied as last drawn, because the sync after the change
        // renews what drawn() refers to.
        const QRect before = drawn(form(), c.label).rect;
        const bool wasShown = drawn(form(), c.label).visible();
        c.change(c.label);
        now += 100;
        machine.sync();
        const QRect after = drawn(form(), c.label).rect;
        ASSERT_GE(paints.count, 1) << c.what;
        // A label that was hidden has no old picture to clear, and one that is hidden now has no
        // new one to draw. The shot that goes out therefore skips the first check, and the
        // destroyed saucer the second.
        if (wasShown) {
            EXPECT_TRUE(paints.covered.contains(before)) << c.what << ": its old place is left stale";
        }
        if (c.label.visible) {
            EXPECT_TRUE(paints.covered.contains(after)) << c.what << ": its new place is not drawn";
        }
    }
}

// Changes the model in several ways and checks them after a single sync, both as the canvas
// recorded them and, for the hidden saucer, as pixels.
TEST_F(View, DrawingFollowsTheModel) {
    QWidget* w = widget(form());
    form().Timer1.stop();
    form().lblShip[0].setLeft(3000);
    form().lblSaucerz[0].caption = "b";
    form().lblSaucerz[1].visible = false;
    form().lblLasers[0].visible = true;
    form().lblLasers[0].font.size = 48;
    machine.sync();
    // Fifteen model units make a pixel, so 3000 becomes 200.
    EXPECT_EQ(drawn(form(), form().lblShip[0]).rect.x(), 200);
    EXPECT_EQ(drawn(form(), form().lblSaucerz[0]).text, QString(QChar(0x264C)));
    EXPECT_FALSE(drawn(form(), form().lblSaucerz[1]).visible());
    EXPECT_EQ(drawn(form(), form().lblLasers[0]).font.pointSizeF(), 48);
    // Where the hidden saucer stood only the window's background is left, once its hit
    // mark has gone.
    ASSERT_TRUE(WaitUntil([&] {
        machine.sync();
        return machine.view()->canvasOf(form())->marksShown().empty();
    }));
    const QRect gone = drawn(form(), form().lblSaucerz[1]).rect;
    const QImage image = w->grab(gone).toImage();
    // A hidden label keeps its rectangle, which is why its place can still be looked up. Each
    // pixel in it must be exactly the window's background, so even a faint rest of the old glyph
    // fails.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixelColor(x, y), w->palette().color(QPalette::Window));
    form().hide();
    machine.sync();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(View, ALabelIsDrawnAnewForItsLookAndSizeAndOverWhatLiesUnderIt) {
    QWidget* w = widget(form());
    form().Timer1.stop();
    // The ink of a place as drawn now: dark pixels.
    auto inkAt = [&](const QRect& r) {
        machine.sync();
        const QImage image = w->grab(r).toImage();
        std::vector<bool> ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) ink.push_back(image.pixelColor(x, y).lightness() < 100);
        return ink;
    };
    ui::Label& under = form().lblSaucerz[0];
    ui::Label& over = form().lblSaucerz[1];
    const QRect place = drawn(form(), under).rect;
    const std::vector<bool> alone = inkAt(place);
    under.caption = "b";
    EXPECT_NE(inkAt(place), alone) << "a new caption is drawn, not the old one";
    // Putting the old caption back must give exactly the old ink. That also rules out a rest of
    // the "b" left behind.
    under.caption = "a";
    ASSERT_EQ(inkAt(place), alone);

    // A transparent label on top of another leaves the one under it showing.
    over.setLeft(under.left());
    over.setTop(under.top());
    over.caption = "b";
    const std::vector<bool> both = inkAt(place);
    // Read as "where the lower label had ink there is ink still". The upper label may add pixels
    // but not cover any, and the check after the loop makes sure that it did add some.
    for (size_t i = 0; i < alone.size(); ++i) ASSERT_TRUE(!alone[i] || both[i]) << "pixel " << i;
    EXPECT_NE(both, alone);

    // A label made wider is drawn over its whole new width.
    ui::Label& exit = form().lblExit;
    const QRect narrow = drawn(form(), exit).rect;
    ASSERT_EQ(pixel(form(), narrow.left() + 1, narrow.bottom() - 1), QColor(128, 64, 64));
    // Moving left by 1500 units and growing by 1500 keeps the right edge where it was and adds 100
    // pixels on the left. Both ends are sampled below, so a picture kept from the narrow label
    // would fail at one of them.
    exit.setLeft(exit.left() - 1500);
    exit.setWidth(exit.width() + 1500);
    machine.sync();
    const QRect wide = drawn(form(), exit).rect;
    EXPECT_EQ(pixel(form(), wide.right() - 1, wide.bottom() - 1), QColor(128, 64, 64));
    EXPECT_EQ(pixel(form(), wide.left() + 1, wide.bottom() - 1), QColor(128, 64, 64));
}

// Changes one property of the look at a time and compares pictures. It catches a property left out
// when the canvas decides whether a label must be drawn again. A property newly added to the look
// needs a row here.
TEST_F(View, EveryChangeOfALabelsLookIsDrawn) {
    QWidget* w = widget(form());
    form().Timer1.stop();
    ui::Label& level = form().lblLevel;
    level.backColor = ui::Color::Rgb(0, 0, 255);  // unlike the window's, so that its back style shows
    // Fixed for all the cases, since none of them moves the label. That way the pictures have one
    // size and differ only in what is drawn.
    const QRect place = drawn(form(), level).rect;
    const auto shown = [&] {
        machine.sync();
        return w->grab(place).toImage();
    };
    struct Case {
        const char* what;
        std::function<void(ui::Label&)> change;
    };
    const Case cases[] = {
        {"border", [](ui::Label& l) { l.border = !l.border; }},
        {"fore colour", [](ui::Label& l) { l.foreColor = ui::Color::Rgb(255, 0, 0); }},
        {"back colour", [](ui::Label& l) { l.backColor = ui::Color::Rgb(0, 255, 0); }},
        {"back style", [](ui::Label& l) { l.backStyle = ui::BackStyle::Transparent; }},
        {"alignment", [](ui::Label& l) {
             l.alignment = l.alignment == ui::Alignment::Left ? ui::Alignment::Center : ui::Alignment::Left;
         }},
        {"font size", [](ui::Label& l) { l.font.size = 20; }},
    };
    for (const Case& c : cases) {
        // A copy of the whole label, from which only the look is put back at the end of the round.
        const ui::Label before = level;
        const QImage was = shown();
        c.change(level);
        EXPECT_NE(shown(), was) << c.what << " changed and the label was not drawn again";
        // Assigns only the look part of the label, so its place and caption stay alone. Each case
        // then starts from the same picture, and the check below shows that the way back is drawn
        // too.
        static_cast<ui::LabelLook&>(level) = before.look();
        EXPECT_EQ(shown(), was) << c.what;
    }
}

// Sends real key events to the window's widget and reads the rules' state, with a press and a
// release checked apart. The row for another key shows that the rules are not moved by a key they
// do not use.
TEST_F(View, EveryArrowReachesTheRulesThroughTheWidget) {
    struct Case {
        const char* what;
        int qtKey;
        int16_t moveLeft, moveRight;  // while held
        bool shot;                    // fired on the press
        int16_t levelAfterRelease;    // Down restarts at the first wave on its release
    };
    const Case cases[] = {
        {"Left", Qt::Key_Left, field::kTrue, 0, false, 3},
        {"Right", Qt::Key_Right, 0, field::kTrue, false, 3},
        {"Up", Qt::Key_Up, 0, 0, true, 3},
        {"Down", Qt::Key_Down, 0, 0, false, 0},
        {"another key", Qt::Key_Space, 0, 0, false, 3},
    };
    QWidget* w = widget(form());
    form().Timer1.stop();
    field::ShipState& ship = form().play.ship[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts from the third level with no shot in flight. Without this the shot
        // fired in the Up row would still be out in the rows after it, and the new wave from Down
        // would leave level 0 behind.
        form().play.level = 3;
        ship.shotLive = field::kFalse;
        form().lblLasers[0].visible = false;
        key(w, QEvent::KeyPress, c.qtKey);
        EXPECT_EQ(ship.moveLeft, c.moveLeft);
        EXPECT_EQ(ship.moveRight, c.moveRight);
        EXPECT_EQ(form().lblLasers[0].visible, c.shot);
        // Still 3 for Down as well: the restart belongs to the release, so a press alone must not
        // throw away the player's wave.
        EXPECT_EQ(form().play.level, 3);
        key(w, QEvent::KeyRelease, c.qtKey);
        EXPECT_EQ(ship.moveLeft, 0);
        EXPECT_EQ(ship.moveRight, 0);
        EXPECT_EQ(form().play.level, c.levelAfterRelease);
    }
}

TEST_F(View, AHeldKeysRepeatsReachTheRulesAsPressesOnly) {
    // X11 sends each repeat as a release and a press, both marked as repeats.
    QWidget* w = widget(form());
    form().Timer1.stop();
    for (int qtKey : {Qt::Key_Left, Qt::Key_Right}) {
        SCOPED_TRACE(qtKey);
        // A reference to the live flag, not a copy, so each check below reads what the last event
        // left.
        const int16_t& held = qtKey == Qt::Key_Left ? form().play.ship[0].moveLeft : form().play.ship[0].moveRight;
        key(w, QEvent::KeyPress, qtKey);
        for (int repeat = 0; repeat < 3; ++repeat) {
            key(w, QEvent::KeyRelease, qtKey, true);
            // This is the moment that matters. Had the repeat's release got through, the flag
            // would be 0 here and the next press would set it again, so checking only after the
            // press would hide the stutter.
            EXPECT_EQ(held, field::kTrue) << "a repeat's release reached the rules";
            key(w, QEvent::KeyPress, qtKey, true);
            EXPECT_EQ(held, field::kTrue);
        }
        // The real release is not marked as a repeat, and it alone ends the movement.
        key(w, QEvent::KeyRelease, qtKey);
        EXPECT_EQ(held, 0);
    }
}

// Clicks by way of the canvas: a command that opens a box, a sprite that does nothing, and a
// command that opens a window. The boxes are recorded instead of shown, so their count tells what
// ran.
TEST_F(View, CommandLabelsAreClickable) {
    click(form(), form().lblHelp);
    ASSERT_EQ(machine.boxes.shown.size(), 1u);
    EXPECT_EQ(machine.boxes.shown[0].title, "Help?");
    click(form(), form().lblSaucerz[3]);  // a sprite is no command
    EXPECT_EQ(machine.boxes.shown.size(), 1u);
    click(form(), form().lblNetgame);
    // Checked with no machine.sync() in between: handling the click must stop the game and bring
    // the dialog to the screen by itself.
    EXPECT_FALSE(form().Timer1.enabled());
    QWidget* dialog = widget(machine->frmNetgame());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Zorbex - net game");
    EXPECT_EQ(dialog->size(), QSize(312, 213));
    EXPECT_EQ(drawn(machine->frmNetgame(), machine->frmNetgame().Label2).font.family(), app::kSymbolStandIn);
}

TEST_F(View, ACommandRunsOnlyWhenLetGoOnItsLabel) {
    const QPoint exit = drawn(form(), form().lblExit).rect.center();
    const QPoint help = drawn(form(), form().lblHelp).rect.center();
    mouse(form(), QEvent::MouseButtonPress, exit);
    EXPECT_TRUE(machine.boxes.shown.empty());  // a press alone runs nothing
    // Forty pixels below the middle of the label is off it, so the release must drop the command.
    mouse(form(), QEvent::MouseButtonRelease, exit + QPoint(0, 40));  // slid off
    mouse(form(), QEvent::MouseButtonPress, exit);
    mouse(form(), QEvent::MouseButtonRelease, help);  // let go on another command
    // Neither command may run: not Exit, which was pressed, nor Help, where the button was let go.
    // Counting the ends of the program as well makes sure that Exit did not skip its question.
    EXPECT_TRUE(machine.boxes.shown.empty());
    EXPECT_EQ(machine.processEnd.calls, 0);
    // The answer has to be ready before the click, as Exit asks its question while the click is
    // being handled.
    machine.boxes.answers = {ui::BoxAnswer::No};
    click(form(), form().lblExit);
    ASSERT_EQ(machine.boxes.shown.size(), 1u);
    EXPECT_EQ(machine.boxes.shown[0].title, "cheesy performance!");
}

TEST_F(View, ClosingAFieldThroughItsFrameIsExit) {
    for (const ui::BoxAnswer answer : {ui::BoxAnswer::No, ui::BoxAnswer::Yes}) {
        SCOPED_TRACE(answer == ui::BoxAnswer::Yes ? "Yes" : "No");
        for (field::FieldWindow* f : {&machine->Form1(), &machine->Form2()}) {
            // The records are cleared in each round, since both fields and both answers share one
            // machine and the checks below count exactly one box.
            machine.boxes.shown.clear();
            machine.processEnd.calls = 0;
            f->show();
            machine.sync();
            machine.boxes.answers = {answer};
            // close() asks its question before it returns, so the box and its result can be
            // checked at once. With Yes the end of the program is only counted here, which lets
            // the loop go on to the next field.
            widget(*f)->close();
            ASSERT_EQ(machine.boxes.shown.size(), 1u);
            EXPECT_EQ(machine.boxes.shown[0].title, "cheesy performance!");
            EXPECT_EQ(machine.processEnd.calls, answer == ui::BoxAnswer::Yes ? 1 : 0);
            // After No the window has to be on the screen still. The sync comes first, so that a
            // close which hid the widget behind the model's back would show.
            if (answer == ui::BoxAnswer::No) {
                machine.sync();
                EXPECT_TRUE(widget(*f)->isVisible());
            }
        }
    }
}

// Walks through one net game in order, and each close starts from the state the last one left:
// dialog, hosting lobby, hosting again, joining lobby. Both sides run in this one program, so the
// joining side connects to the listener opened here.
TEST_F(View, ClosingTheDialogOrALobbyThroughItsFrame) {
    lobby::ProgramWiring& p = *machine;
    p.Form1().NetCommand();
    p.frmNetgame().show();
    machine.sync();
    widget(p.frmNetgame())->close();  // the dialog only goes; the field stays
    EXPECT_FALSE(p.frmNetgame().shown());
    EXPECT_TRUE(p.Form1().shown());
    p.frmNetgame().HostClick();
    machine.sync();
    ASSERT_TRUE(p.hosting().wskListenPlayer()->listening());
    widget(p.frmChatS())->close();  // the hosting side stops taking players
    EXPECT_FALSE(p.frmChatS().shown());
    EXPECT_FALSE(p.hosting().wskListenPlayer()->listening());
    EXPECT_TRUE(p.Form1().shown());
    p.frmNetgame().HostClick();  // until Host! again
    // Needed for the next step too: the joining side can connect only because the host is
    // listening again.
    EXPECT_TRUE(p.hosting().wskListenPlayer()->listening());
    p.frmNetgame().ConnectClick();
    machine.sync();
    // The connection is made by the event loop, so it has to be waited for. Closing the lobby
    // earlier would not show that a live connection is dropped.
    ASSERT_TRUE(WaitUntil([&] { return p.joining().wskPlayer().connected(); }));
    widget(p.frmChatC())->close();  // the joining side leaves, back to the dialog
    EXPECT_FALSE(p.frmChatC().shown());
    EXPECT_FALSE(p.joining().wskPlayer().connected());
    EXPECT_TRUE(p.frmNetgame().shown());
    EXPECT_TRUE(p.Form1().shown());
    // Across all these closes the program was never ended; only a field's frame does that.
    EXPECT_EQ(machine.processEnd.calls, 0);
}

TEST_F(View, LobbyTypingSendsWithEnter) {
    lobby::ChatLobby& lobby = machine->frmChatC();
    lobby.show();
    machine.sync();
    QWidget* w = widget(lobby);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "The Barracks Client");
    EXPECT_EQ(w->size(), QSize(487, 199));
    auto edits = w->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    // findChildren gives the boxes in the order they were added to the window, so the line being
    // typed comes first and the name second. Adding a box before them would swap what this test
    // types into.
    QLineEdit* input = edits[0];
    QLineEdit* name = edits[1];
    name->setFocus();
    // Qt's line edit inserts the text an event carries, so the key code can be 0. The name goes in
    // letter by letter, as typed; the line below arrives in a single event.
    for (QChar c : QString("ace")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(name, &press);
    }
    EXPECT_EQ(lobby.txtName.text(), "ace");
    QKeyEvent type(QEvent::KeyPress, 0, Qt::NoModifier, "<b>hi</b>");
    QApplication::sendEvent(input, &type);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(input, &enter);
    // The model has the line as soon as Enter is handled, while the widgets follow only when the
    // event loop waits. That is why the checks on the widgets go through WaitUntil.
    EXPECT_EQ(lobby.txtChats.text(), "ace: <b>hi</b>\r\n");
    EXPECT_TRUE(WaitUntil([&] { return input->text().isEmpty(); }));  // drawn once the loop waits
    auto* transcript = w->findChild<QPlainTextEdit*>();
    ASSERT_NE(transcript, nullptr);
    EXPECT_TRUE(transcript->isReadOnly());
    // Shown as typed, never as markup.
    EXPECT_TRUE(WaitUntil([&] { return transcript->toPlainText().contains("<b>hi</b>"); }));
}

TEST_F(View, AWindowShowsAtOnceWhatChangedWhileItWasHidden) {
    lobby::ChatLobby& lobby = machine->frmChatC();
    lobby.show();
    machine.sync();
    QWidget* w = widget(lobby);
    lobby.hide();
    machine.sync();
    ASSERT_FALSE(w->isVisible());
    lobby.txtChats.append("bo: back soon\r\n");
    lobby.txtName.setText("ace");
    // A sync while the window is hidden. The changes must not be lost if the view skips hidden
    // windows, nor be taken as already shown.
    machine.sync();
    lobby.show();
    machine.sync();
    EXPECT_TRUE(w->isVisible());
    // Read straight after the sync that shows the window, without waiting, so the player does not
    // see the old text first.
    EXPECT_TRUE(w->findChild<QPlainTextEdit*>()->toPlainText().contains("bo: back soon"));
    EXPECT_EQ(w->findChildren<QLineEdit*>()[1]->text(), "ace");
}

TEST_F(View, ACharacterOutsideLatin1LeavesTheTextBoxAsTyped) {
    lobby::ChatLobby& lobby = machine->frmChatC();
    lobby.show();
    machine.sync();
    QLineEdit* name = widget(lobby)->findChildren<QLineEdit*>()[1];
    name->setFocus();
    auto type = [&](const QString& text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(name, &press);
        machine.sync();
    };
    type("ab\u00e9");
    // Puts the cursor after the "a", so that the next letter goes into the middle. At the end of
    // the text a cursor that jumped would not be noticed.
    name->setCursorPosition(1);
    type(QString::fromUtf8("\u0142"));  // not in Latin-1
    // The box keeps the typed letter although the model has "?" in its place. Writing the model's
    // text back into the box would replace the letter and could move the cursor, which must stay
    // at 2, just after it.
    EXPECT_EQ(name->text(), QString::fromUtf8("a\u0142b\u00e9"));
    EXPECT_EQ(name->cursorPosition(), 2);
    EXPECT_EQ(lobby.txtName.text(), "a?b\xe9");
    lobby.txtName.setText("bo");  // a change by the program still shows
    machine.sync();
    EXPECT_EQ(name->text(), "bo");
}

TEST(OwnFrame, ItsCloseButtonClosesTheWindowAndItsTitleBarOnlyMovesIt) {
    // The frame a fixed window draws itself on Wayland: the caption and a close button.
    struct Window : QWidget {
        int closes = 0;
        void closeEvent(QCloseEvent* e) override {
            ++closes;
            // Refusing the close keeps the window open, so the test can tell a click that closed
            // it from one that did not by the count alone.
            e->ignore();
        }
    } window;
    window.resize(320, 240);
    // Declared after the window, so it is destroyed first. The other way round, the window would
    // delete its child, which lives on the stack.
    app::OwnFrame frame(&window);
    frame.setGeometry(window.rect());
    const auto click = [&](QPoint at) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(at), frame.mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&frame, &e);
        }
    };
    // The middle of the title bar's height, far from the button at the right: a click there must
    // not close anything.
    click({100, app::OwnFrame::kTitleHeight / 2});  // the caption
    EXPECT_EQ(window.closes, 0);
    click({320 - app::OwnFrame::kTitleHeight / 2 - 2, app::OwnFrame::kTitleHeight / 2});  // the close button
    EXPECT_EQ(window.closes, 1);
}

// The model keeps one Latin-1 byte for each character and Qt keeps UTF-16. What Latin-1 holds
// survives both ways; the euro sign does not fit and becomes one "?", with the text after it
// untouched.
TEST(QtConvert, OneConversionEachWay) {
    EXPECT_EQ(app::Latin1("\xe9t\xff"), QString::fromUtf8("\u00e9t\u00ff"));
    EXPECT_EQ(app::ModelText(QString::fromUtf8("\u00e9t\u00ff")), "\xe9t\xff");
    EXPECT_EQ(app::ModelText(QString::fromUtf8("\u20ac1")), "?1");
}

TEST(MessageBoxes, TheRealBoxShowsItsTextAndReturnsTheAnswer) {
    struct Case {
        ui::BoxButtons buttons;
        QMessageBox::StandardButton press;
        ui::BoxAnswer expected;
    };
    const Case cases[] = {{ui::BoxButtons::YesNo, QMessageBox::No, ui::BoxAnswer::No},
                          {ui::BoxButtons::YesNo, QMessageBox::Yes, ui::BoxAnswer::Yes},
                          {ui::BoxButtons::Ok, QMessageBox::Ok, ui::BoxAnswer::Ok}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        int synced = 0;
        app::QtMessageBoxes boxes([&] { ++synced; }, [](const ui::Window&) { return nullptr; });
        QString text, title;
        bool information = false, plain = false;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            title = box->windowTitle();
            information = box->icon() == QMessageBox::Information;
            plain = box->textFormat() == Qt::PlainText;
            box->button(c.press)->click();
        });
        const ui::BoxAnswer answer =
            AnswerOf(boxes, kNoWindow, "<b>crash</b> & burn", "crash!!", c.buttons, ui::BoxIcon::Information);
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(text, "<b>crash</b> & burn");
        EXPECT_EQ(title, "crash!!");
        EXPECT_TRUE(information);
        EXPECT_TRUE(plain);
        EXPECT_EQ(synced, 1);  // the drawing was brought up to date first
    }
}

namespace {

// The style of a desktop whose dialog buttons carry icons (offscreen, Fusion's carry
// none), for as long as it lives.
class ButtonIconsStyle {
public:
    ButtonIconsStyle() : before_(QApplication::style()->name()) { QApplication::setStyle(new Style(before_)); }
    ~ButtonIconsStyle() { QApplication::setStyle(QStyleFactory::create(before_)); }
    ButtonIconsStyle(const ButtonIconsStyle&) = delete;
    ButtonIconsStyle& operator=(const ButtonIconsStyle&) = delete;

private:
    struct Style : QProxyStyle {
        explicit Style(const QString& base) : QProxyStyle(base) {}
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* returned) const override {
            if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
            return QProxyStyle::styleHint(hint, option, widget, returned);
        }
    };
    QString before_;
};

}  // namespace

TEST(MessageBoxes, ABoxIsDrawnAtTheWindowsZoom) {
    // The size of a box's text, its buttons and their icons, and the box itself, at zoom 1
    // and 3, on a desktop whose buttons carry icons.
    const ButtonIconsStyle iconsOnButtons;
    struct Drawn {
        int textHeight = 0, buttonHeight = 0, width = 0;
        bool information = false;
        std::vector<QSize> buttonIcons;  // as drawn: the pixmap each button's icon gives at its size
    };
    const auto drawnAt = [](int zoom, ui::BoxButtons buttons) {
        app::QtMessageBoxes boxes([] {}, [](const ui::Window&) { return nullptr; }, [zoom] { return zoom; });
        Drawn d;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            d.textHeight = QFontMetrics(box->font()).height();
            d.buttonHeight = box->buttons().front()->sizeHint().height();
            d.width = box->sizeHint().width();
            d.information = !box->iconPixmap().isNull();
            for (QAbstractButton* b : box->buttons())
                d.buttonIcons.push_back(b->icon().pixmap(b->iconSize()).deviceIndependentSize().toSize());
            box->buttons().front()->click();
        });
        AnswerOf(boxes, kNoWindow, "The other player has left The Barracks.", "zorbex", buttons,
                 ui::BoxIcon::Information);
        return d;
    };
    for (const ui::BoxButtons buttons : {ui::BoxButtons::Ok, ui::BoxButtons::YesNo}) {
        SCOPED_TRACE(buttons == ui::BoxButtons::Ok ? "OK" : "Yes, No");
        const Drawn one = drawnAt(1, buttons), three = drawnAt(3, buttons);
        EXPECT_GE(three.textHeight, 5 * one.textHeight / 2);
        EXPECT_GE(three.buttonHeight, 2 * one.buttonHeight);
        EXPECT_GE(three.width, 2 * one.width);
        EXPECT_TRUE(one.information);
        EXPECT_TRUE(three.information);
        // Each button's icon as much larger as its text, and drawn from a pixmap that large.
        ASSERT_EQ(one.buttonIcons.size(), buttons == ui::BoxButtons::Ok ? 1u : 2u);
        ASSERT_EQ(three.buttonIcons.size(), one.buttonIcons.size());
        for (size_t i = 0; i < one.buttonIcons.size(); ++i) {
            EXPECT_GT(one.buttonIcons[i].width(), 0) << i;
            // An icon that is not square rounds its shorter side from a larger picture.
            EXPECT_NEAR(three.buttonIcons[i].width(), 3 * one.buttonIcons[i].width(), 1) << i;
            EXPECT_NEAR(three.buttonIcons[i].height(), 3 * one.buttonIcons[i].height(), 1) << i;
        }
    }
}

TEST(MessageBoxes, NoBoxRunsALoopOfItsOwn) {
    // A field ticking on Qt timers opens its lose box inside one event loop of the test's:
    // every handler that runs while the box is open, the field's ticks among them, and
    // the box's answer run in that one loop, never in one of the box's.
    ScriptedRandom random;
    RecordingProcessEnd end;
    app::QtMessageBoxes boxes([] {}, [](const ui::Window&) { return nullptr; });
    field::FieldWindow form(field::Role::Host, {boxes, random, end});
    app::QtTimers timers;
    timers.attach(form.Timer1);
    timers.attach(form.serverTimer);
    int deepest = 0, probesWhileOpen = 0, ticks = 0, ticksWhileOpen = 0;
    const auto note = [&] { deepest = std::max(deepest, QThread::currentThread()->loopLevel()); };
    form.Timer1.onTick = [&, tick = form.Timer1.onTick] {
        note();
        ++ticks;
        if (boxes.openBox()) ++ticksWhileOpen;
        tick();
    };
    QEventLoop loop;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        note();
        auto* box = qobject_cast<QMessageBox*>(boxes.openBox());
        if (box && ++probesWhileOpen == 10) box->button(QMessageBox::Yes)->click();
        if (!box && probesWhileOpen >= 10 && form.saucerDown() == -1) loop.quit();
    });
    form.lblSaucerz[0].setTop(3000);
    probe.start();
    QTimer::singleShot(kHangMs, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GE(probesWhileOpen, 10);
    EXPECT_GT(ticks, ticksWhileOpen);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(form.saucerDown(), -1);  // answered Yes: a fresh wave
    EXPECT_EQ(end.calls, 0);
}

TEST(MessageBoxes, AYesNoBoxTakesOnlyYesOrNo) {
    // Escape and the frame's close button leave a Yes/No box open; Y and N answer it. A
    // box with one OK button closes with Escape.
    struct Case {
        ui::BoxButtons buttons;
        int answerKey;
        ui::BoxAnswer expected;
        bool escapeCloses;
    };
    const Case cases[] = {{ui::BoxButtons::YesNo, Qt::Key_N, ui::BoxAnswer::No, false},
                          {ui::BoxButtons::YesNo, Qt::Key_Y, ui::BoxAnswer::Yes, false},
                          {ui::BoxButtons::Ok, 0, ui::BoxAnswer::Ok, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answerKey);
        app::QtMessageBoxes boxes([] {}, [](const ui::Window&) { return nullptr; });
        bool openAfterEscape = false, openAfterClose = false;
        QTimer::singleShot(50, [&] {
            // A box answered goes at once, its deletion the loop's next step.
            QPointer<QWidget> box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
            QCoreApplication::processEvents();
            openAfterEscape = box && box->isVisible();
            if (!openAfterEscape) return;
            box->close();
            QCoreApplication::processEvents();
            openAfterClose = box && box->isVisible();
            if (!box) return;
            const QString letter = QKeySequence(c.answerKey).toString().toLower();
            QKeyEvent answer(QEvent::KeyPress, c.answerKey, Qt::NoModifier, letter);
            QApplication::sendEvent(box, &answer);
        });
        QTimer::singleShot(3000, [] {  // ends a box that nothing answered
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->done(0);
        });
        const ui::BoxAnswer answer = AnswerOf(boxes, kNoWindow, "you lose!!!!!!  want to play again?", "cheesy performance!",
                                                c.buttons, ui::BoxIcon::None);
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(openAfterEscape, !c.escapeCloses);
        if (!c.escapeCloses) {
            EXPECT_TRUE(openAfterClose);
        }
    }
}

TEST(MessageBoxes, TabThenReturnOnAYesNoBoxIsStillYes) {
    // The focus does not wander to No, which on the lose box ends the program: Tab (and
    // Shift+Tab) leave Yes the default, and Return then answers Yes.
    for (const Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ShiftModifier}) {
        SCOPED_TRACE(modifier == Qt::NoModifier ? "Tab" : "Shift+Tab");
        app::QtMessageBoxes boxes([] {}, [](const ui::Window&) { return nullptr; });
        QTimer::singleShot(50, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            for (int i = 0; i < 3; ++i) {
                QKeyEvent tab(QEvent::KeyPress, modifier == Qt::NoModifier ? Qt::Key_Tab : Qt::Key_Backtab, modifier);
                QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : box, &tab);
                QCoreApplication::processEvents();
            }
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : box, &enter);
        });
        QTimer::singleShot(3000, [] {  // ends a box that nothing answered
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->done(0);
        });
        EXPECT_EQ(AnswerOf(boxes, kNoWindow, "you lose!!!!!!  want to play again?", "cheesy performance!",
                             ui::BoxButtons::YesNo, ui::BoxIcon::None),
                  ui::BoxAnswer::Yes);
    }
}

TEST(Program, ReadsItsOwnCommandLineAndGivesQtNone) {
    // Qt's own options are not the game's: were Qt given them, "-platform" would make it
    // abort at once. Every option the game does not know ends it with its usage, before
    // any window; a good one starts the game, which runs until it is ended.
    struct Case {
        QStringList arguments;
        int exitCode;  // -1: still running
        const char* said;
    };
    const Case cases[] = {
        {{"-platform", "no-such-platform", "-reverse"}, 2, "zorbex: unknown option -platform\nUsage: zorbex [--zoom N]"},
        {{"--help"}, 0, "Usage: zorbex [--zoom N]"},
        {{"--zoom"}, 2, "zorbex: --zoom takes a whole number from 1 to 64\nUsage"},
        {{"--zoom", "0"}, 2, "zorbex: --zoom takes a whole number from 1 to 64\nUsage"},
        {{"--zoom", "2x"}, 2, "zorbex: --zoom takes a whole number from 1 to 64\nUsage"},
        {{"--zoom=-1"}, 2, "zorbex: --zoom takes a whole number from 1 to 64\nUsage"},
        {{"--zoom", "1"}, -1, ""},
        {{"--port-forwarding"}, 2, "zorbex: --port-forwarding takes on or off\nUsage"},
        {{"--port-forwarding", "yes"}, 2, "zorbex: --port-forwarding takes on or off\nUsage"},
        {{"--port-forwarding=offf"}, 2, "zorbex: --port-forwarding takes on or off\nUsage"},
        {{"--port-forwarding", "off", "--zoom", "1"}, -1, ""},
        {{"--port-forwarding=on"}, -1, ""},
        // Qt's offscreen screen of 800 x 600 holds The Barracks at 1 only.
        {{"--zoom=3"}, -1, "zorbex: at zoom 3 the windows would not fit the screen; drawn at 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess game;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        game.setProcessEnvironment(environment);
        game.start(ZORBEX_BINARY, c.arguments);
        ASSERT_TRUE(game.waitForStarted(5000));
        if (c.exitCode < 0) {
            EXPECT_FALSE(game.waitForFinished(1500)) << game.readAllStandardError().toStdString();
            EXPECT_EQ(QString::fromLocal8Bit(game.readAllStandardError()).remove(QRegularExpression("QStandardPaths[^\n]*\n")),
                      c.said);
            game.kill();
            game.waitForFinished(5000);
            continue;
        }
        ASSERT_TRUE(game.waitForFinished(10000));
        EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(game.exitCode(), c.exitCode);
        const QString said = QString::fromLocal8Bit(c.exitCode == 0 ? game.readAllStandardOutput() : game.readAllStandardError());
        EXPECT_TRUE(said.startsWith(c.said)) << said.toStdString();
        if (c.exitCode == 0) {
            EXPECT_TRUE(said.contains("--zoom N")) << said.toStdString();
            EXPECT_TRUE(said.contains("--port-forwarding on|off")) << said.toStdString();
        }
    }
}

TEST(Program, WithoutADisplaySaysSoInOneLineAndFails) {
    for (const char* wayland : {"", "wayland-nobody-is-here"}) {
        SCOPED_TRACE(wayland);
        QProcess game;
        // Starts out empty instead of copying this process's environment. A DISPLAY or
        // QT_QPA_PLATFORM set for the tests would otherwise reach the game and give it a screen.
        QProcessEnvironment environment;
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        environment.insert("XDG_RUNTIME_DIR", QDir::tempPath());
        // The first round names no display at all, the second names a Wayland one that does not
        // answer. Both must end with the same single line.
        if (*wayland) environment.insert("WAYLAND_DISPLAY", wayland);
        game.setProcessEnvironment(environment);
        game.start(ZORBEX_BINARY, {});
        ASSERT_TRUE(game.waitForFinished(10000));
        // QProcess reports an abort as CrashExit, so this tells the game's own orderly refusal
        // from Qt giving up.
        EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);  // not Qt's abort
        EXPECT_EQ(game.exitCode(), 1);
        EXPECT_EQ(QString::fromLocal8Bit(game.readAllStandardError()),
                  "zorbex: no display to open its window on (neither DISPLAY nor WAYLAND_DISPLAY names one that "
                  "answers)\n");
    }
}

TEST(MessageBoxes, TheLoseBoxIsSafeWhileSteering) {
    // The arrow keys do not move the focus from Yes, a key held as the box opens answers
    // nothing, and Enter then means Yes.
    app::QtMessageBoxes boxes([] {}, [](const ui::Window&) { return nullptr; });
    bool openAfterSteering = false;
    QTimer::singleShot(50, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        const auto press = [&](int key, bool repeat) {
            QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : box;
            QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
            QApplication::sendEvent(to, &e);
            QCoreApplication::processEvents();
        };
        press(Qt::Key_Return, true);  // held down as the box opened
        press(Qt::Key_Space, true);
        for (int key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up, Qt::Key_Right})
            press(key, false);
        openAfterSteering = box->isVisible();
        press(Qt::Key_Return, false);
    });
    QTimer::singleShot(3000, [] {  // ends a box that nothing answered
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->done(0);
    });
    EXPECT_EQ(AnswerOf(boxes, kNoWindow, "you lose!!!!!!  want to play again?", "cheesy performance!", ui::BoxButtons::YesNo,
                         ui::BoxIcon::None),
              ui::BoxAnswer::Yes);
    EXPECT_TRUE(openAfterSteering);
}

TEST_F(View, ABoxOpensOverItsWindowWhichHasTheKeysBackAfter) {
    QWidget* field = widget(form());
    app::QtMessageBoxes boxes([] {}, [&](const ui::Window& w) { return machine.view()->boxOwner(w); });
    ASSERT_EQ(machine.view()->boxOwner(form()), field);
    QWidget* parent = nullptr;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    AnswerOf(boxes, form(), "this is Zorbex", "Help?", ui::BoxButtons::Ok, ui::BoxIcon::None);
    EXPECT_EQ(parent, field);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == field; }));
    // The keys reach the field's rules again.
    form().Timer1.stop();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    EXPECT_EQ(form().play.ship[0].moveLeft, field::kTrue);
}

namespace {

// A program with a view and a local network of the test's, at the net game dialog.
struct AtTheDialog {
    AtTheDialog(std::vector<lobby::FoundHost> hosts, std::string last) {
        network.hosts = std::move(hosts);
        network.last = std::move(last);
        options.chatPort = OtherFreePort(1008);
        options.gamePort = OtherFreePort(1009);
        options.boxes = &boxes;
        options.localNetwork = &network;
        program = std::make_unique<app::Program>(options);
        program->start();
        program->windows().Form1().NetCommand();
        program->sync();
    }
    testing_support::ScriptedLocalNetwork network;
    RecordedBoxes boxes;
    app::ProgramOptions options;
    std::unique_ptr<app::Program> program;
};

}  // namespace

TEST(AddressList, TheBoxListsTheFoundHostsAndPickingFillsItIn) {
    AtTheDialog at({{"ace", "10.0.0.1"}}, "10.0.0.9");
    testing_support::ScriptedLocalNetwork& network = at.network;
    app::Program& program = *at.program;
    lobby::NetGameDialog& dialog = program.windows().frmNetgame();
    auto* box = program.view()->widgetOf(dialog)->findChild<app::DropDownBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->geometry(), app::PixelRect(dialog.txtAddress, 1));
    const auto rows = [&] {
        QStringList shown;
        for (int r = 0; r < box->count(); ++r) shown << box->model()->index(r, 0).data(Qt::DisplayRole).toString();
        return shown;
    };
    const auto filled = [&] {
        QStringList shown;
        for (int r = 0; r < box->count(); ++r) shown << box->model()->index(r, 0).data(Qt::EditRole).toString();
        return shown;
    };
    // Kept up to date, and closed until the player asks for it.
    EXPECT_EQ(filled(), (QStringList{"10.0.0.1", "10.0.0.9"}));
    network.find({{"ace", "10.0.0.1"}, {"bo", "fd00::2"}});
    program.sync();
    QApplication::processEvents();
    EXPECT_FALSE(box->listShown());
    EXPECT_FALSE(dialog.txtAddress.listOpen);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->lineEdit()->text(), "");
    // Down opens it; it never steps an entry into the box.
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_TRUE(WaitUntil([&] { return box->view()->isVisible(); }));
    EXPECT_TRUE(dialog.txtAddress.listOpen);
    EXPECT_EQ(box->lineEdit()->text(), "");
    // The list shows each entry's words and fills in its address.
    QAbstractItemView* list = box->view();
    EXPECT_EQ(rows(), (QStringList{"ace at 10.0.0.1", "bo at fd00::2", "joined last: 10.0.0.9"}));
    // As wide as its widest entry, also one wider than the box.
    network.find({{"ace", "10.0.0.1"}, {"bo", "fd00::2"}, {"a-name-of-forty-characters-for-a-machine", "fd00::3"}});
    program.sync();
    const int widest = list->fontMetrics().horizontalAdvance("a-name-of-forty-characters-for-a-machine at fd00::3");
    EXPECT_GT(widest, box->width());
    EXPECT_GE(list->viewport()->width(), widest);
    EXPECT_GE(box->typingList()->popup()->minimumWidth(), widest);
    network.find({{"ace", "10.0.0.1"}, {"bo", "fd00::2"}});
    program.sync();
    ASSERT_TRUE(list->isVisible());
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(box->lineEdit()->text(), "fd00::2");
    EXPECT_EQ(dialog.txtAddress.text(), "fd00::2");
    EXPECT_FALSE(dialog.txtAddress.listOpen);
    EXPECT_EQ(box->currentIndex(), -1);
    // The wheel over the box changes nothing.
    QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
    EXPECT_EQ(box->lineEdit()->text(), "fd00::2");
    // Typing narrows the typing list to what contains the text.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), "ac");
    EXPECT_EQ(dialog.txtAddress.text(), "ac");
    QCompleter* typing = box->typingList();
    ASSERT_EQ(typing->completionCount(), 1);
    EXPECT_EQ(typing->completionModel()->index(0, 0).data().toString(), "ace at 10.0.0.1");
    // A program change of the text rewrites the box, a change of the list does not.
    dialog.txtAddress.setText("10.0.0.1");
    program.sync();
    EXPECT_EQ(box->lineEdit()->text(), "10.0.0.1");
    network.find({});
    program.sync();
    EXPECT_EQ(box->lineEdit()->text(), "10.0.0.1");
    EXPECT_EQ(rows(), (QStringList{"joined last: 10.0.0.9"}));
}

namespace {

// The pixels of a place, as drawn now, that pass a test of their colour.
int CountPixels(QWidget* w, const QRect& r, const std::function<bool(const QColor&)>& of) {
    const QImage image = w->grab(r).toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += of(image.pixelColor(x, y));
    return n;
}
bool Ink(const QColor& c) { return c.lightness() < 50; }
// Burst wants green between 141 and 199 and Ring wants it below 60, so no pixel counts for both
// kinds of mark.
bool Burst(const QColor& c) { return c.red() > 230 && c.green() > 140 && c.green() < 200 && c.blue() < 40; }
bool Ring(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

}  // namespace

TEST_F(View, ASaucerAtTheRightEdgeIsSeenOverNetWhichStillTakesItsClick) {
    form().Timer1.stop();
    ui::Label& saucer = form().lblSaucerz[0];
    const QRect net = drawn(form(), form().lblNetgame).rect;
    // Where a saucer wraps to (FieldWidth - 495), a row above the ships: over "net".
    saucer.place(4275, 2700, 495, 375);
    machine.sync();
    const QRect over = drawn(form(), saucer).rect.intersected(net);
    ASSERT_FALSE(over.isEmpty());
    EXPECT_GT(CountPixels(widget(form()), over, Ink), 5) << "the saucer is hidden under the command";
    // The counter-check: with the saucer moved away the same place has no ink, so the ink found
    // above was the saucer's and not part of the command.
    saucer.setLeft(120);
    machine.sync();
    EXPECT_EQ(CountPixels(widget(form()), over, Ink), 0);  // the command alone has no black ink
    saucer.setLeft(4275);
    machine.sync();
    // A click on the saucer where it lies over no command runs nothing ...
    const QRect above(drawn(form(), saucer).rect.left(), drawn(form(), saucer).rect.top(), 20, 4);
    ASSERT_FALSE(above.intersects(net));
    mouse(form(), QEvent::MouseButtonPress, above.center());
    mouse(form(), QEvent::MouseButtonRelease, above.center());
    EXPECT_FALSE(machine->frmNetgame().shown());
    // ... and one on "net" under the saucer runs net.
    mouse(form(), QEvent::MouseButtonPress, over.center());
    mouse(form(), QEvent::MouseButtonRelease, over.center());
    EXPECT_TRUE(machine->frmNetgame().shown());
    EXPECT_TRUE(machine.boxes.shown.empty());
}

TEST_F(View, AShipBehindNetIsSeen) {
    form().Timer1.stop();
    ui::Label& ship = form().lblShip[0];
    ship.setLeft(form().lblNetgame.left());
    machine.sync();
    const QRect at = drawn(form(), ship).rect.intersected(drawn(form(), form().lblNetgame).rect);
    ASSERT_FALSE(at.isEmpty());
    // The ship's black caption over its window-coloured back, not net's yellow on brown.
    EXPECT_GT(CountPixels(widget(form()), at, Ink), 5);
    // Not one pixel of the command's brown may be left where the two overlap: the ship's own back
    // covers it whole.
    EXPECT_EQ(CountPixels(widget(form()), at, [](const QColor& c) { return c == QColor(128, 64, 64); }), 0);
}

// Follows a mark through its life on a clock the test moves: it appears with the frame in which a
// label vanishes, stands for kHitMarkMs, and the next frame clears it. A badge that leaves through
// the bottom was not taken and gets none.
TEST_F(View, AHitOrABadgeTakenIsMarkedForAMomentWhereItWas) {
    qint64 now = 0;
    app::LabelCanvas* canvas = frozenCanvas(now);
    ASSERT_NE(canvas, nullptr);
    struct Case {
        const char* what;
        ui::Label& label;
        float left, top;
        bool marked;
    };
    const Case cases[] = {
        {"a saucer destroyed", form().lblSaucerz[3], 2040, 1080, true},
        {"a badge taken", form().lblPowerup[2], 2160, 2700, true},
        {"a badge that fell off the bottom", form().lblPowerup[3], 2160, 3585, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.label.setLeft(c.left);
        c.label.setTop(c.top);
        c.label.visible = true;
        now += 100;
        machine.sync();
        // Copied before the label loses its place. The mark has to stand where the label was last
        // drawn, not at the empty rectangle it is given next.
        const QRect place = drawn(form(), c.label).rect;
        Paints paints(canvas);
        // As the rules take it away: no place, hidden.
        c.label.place(0, 0, 0, 0);
        c.label.visible = false;
        // 30 ms is past the 20 ms cap, so this sync draws a frame, yet far too soon for the mark
        // to end.
        now += 30;
        machine.sync();
        const std::vector<QRect> marks = canvas->marksShown();
        if (!c.marked) {
            EXPECT_TRUE(marks.empty());
            continue;
        }
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_TRUE(marks[0].contains(place));
        EXPECT_TRUE(paints.covered.contains(marks[0])) << "the frame did not draw the mark";
        EXPECT_GT(CountPixels(widget(form()), place, Burst), 20);
        // A tenth of a second on, the next frame takes it away.
        paints.forget();
        now += app::LabelCanvas::kHitMarkMs;
        machine.sync();
        EXPECT_TRUE(canvas->marksShown().empty());
        EXPECT_TRUE(paints.covered.contains(marks[0])) << "the mark is left stale";
        EXPECT_EQ(CountPixels(widget(form()), marks[0], Burst), 0);
    }
    // A mark of a frozen field goes by the canvas's own timer, with no event to bring it.
    form().lblSaucerz[4].visible = false;
    now += 30;
    machine.sync();
    ASSERT_EQ(canvas->marksShown().size(), 1u);
    // The clock moves on but nothing syncs afterwards, so the mark can go only if the canvas looks
    // at its clock by itself.
    now += app::LabelCanvas::kHitMarkMs;
    EXPECT_TRUE(WaitUntil([&] { return canvas->marksShown().empty(); }, 2000));
}

// Any window's labels are drawn as the window itself describes them: by layer, and within
// one in the order made; marked where its labels say so. The view knows no window by name.
TEST(LabelDrawing, AWindowsOwnDescriptionSaysWhatLiesOverWhatAndWhatIsMarked) {
    struct Board : ui::Window {
        ui::Label high, low, lowLater;
        bool ringed = false;
        Board() : ui::Window("board", ui::FrameKind::FixedSingle, 1500, 1500) {
            add(high).place(150, 150, 600, 600);  // made first, yet on top
            high.backColor = ui::Color::Rgb(255, 0, 0);
            high.layer = 1;
            high.markedWhile = [this] { return ringed; };
            add(low).place(0, 0, 900, 900);
            low.backColor = ui::Color::Rgb(0, 255, 0);
            add(lowLater).place(600, 600, 600, 600);
            lowLater.backColor = ui::Color::Rgb(0, 0, 255);
            lowLater.markedWhereGone = true;
        }
    } board;
    app::QtView view(1);
    view.add(board);
    board.show();
    view.sync();
    const auto pixel = [&](int x, int y) {
        view.sync();
        return view.widgetOf(board)->grab().toImage().pixelColor(x, y);
    };
    EXPECT_EQ(pixel(25, 25), QColor(255, 0, 0));  // the higher layer over the lower
    EXPECT_EQ(pixel(50, 50), QColor(0, 0, 255));  // within a layer, the later made on top
    EXPECT_EQ(pixel(5, 5), QColor(0, 255, 0));
    const app::LabelCanvas& canvas = *view.canvasOf(board);
    EXPECT_TRUE(canvas.marksShown().empty());
    board.ringed = true;
    view.sync();
    ASSERT_EQ(canvas.marksShown().size(), 1u);
    EXPECT_TRUE(canvas.marksShown()[0].contains(canvas.drawnOf(board.high)->rect));
    board.ringed = false;
    board.low.visible = false;  // not marked where gone: no mark
    view.sync();
    EXPECT_TRUE(canvas.marksShown().empty());
    board.lowLater.visible = false;
    view.sync();
    ASSERT_EQ(canvas.marksShown().size(), 1u);
    EXPECT_TRUE(canvas.marksShown()[0].contains(QRect(40, 40, 40, 40)));
}

// Runs two games side by side from the same start and compares them after each tick. Marks are
// part of the drawing only, so any difference means that the view has changed the model.
TEST(ViewAndRules, TheHitMarksLeaveTheGameAsItIsWithoutAView) {
    // The same game, tick for tick, on a machine that draws it and on one that does not:
    // a shot that destroys a saucer, and a badge that the ship takes.
    ScriptedRandom drawnRandom, bareRandom;
    // Both games get the same numbers from their random sources, so chance cannot make them
    // differ.
    drawnRandom.fallback = bareRandom.fallback = 0.9;
    TestMachine drawn(OtherFreePort(1008), OtherFreePort(1009), true, &drawnRandom);
    TestMachine bare(OtherFreePort(1010), OtherFreePort(1011), false, &bareRandom);
    // Writes the labels' captions, places and visibility and the main numbers of the rules into
    // one string, so a mismatch prints both states in full. A value of the rules not listed here
    // is not compared.
    const auto snapshot = [](field::FieldWindow& f) {
        std::string s;
        for (const ui::Control& c : f.controls())
            if (const ui::Label* l = c.label())
                s += l->caption + " " + std::to_string(l->left()) + "," + std::to_string(l->top()) + "," +
                     std::to_string(l->width()) + "," + std::to_string(l->height()) + (l->visible ? " v" : " h") + ";";
        const field::PlayField& p = f.play;
        for (int16_t v : {p.level, p.dead, p.powerupFalling, p.blastFrames, p.ship[0].shotLive, p.ship[0].weaponType,
                          p.ship[0].shotsLeft})
            s += std::to_string(v) + ",";
        return s;
    };
    for (TestMachine* m : {&drawn, &bare}) {
        field::FieldWindow& f = (*m)->Form1();
        f.Timer1.stop();
        f.lblSaucerz[3].place(2500, 1800, 495, 375);  // marching into the ship's line of fire
        // 2160 is the left edge the ship starts at, so the badge falls straight onto it.
        f.lblPowerup[1].place(2160, 2400, 495, 255);
        f.lblPowerup[1].visible = true;
        f.play.powerupFalling = field::kTrue;
        f.KeyDown(field::kKeyUp);
    }
    // Taken before the first tick, to show that both games start alike; a difference in the loop
    // then comes from the ticks or the drawing.
    ASSERT_EQ(snapshot(drawn->Form1()), snapshot(bare->Form1()));
    bool hit = false, taken = false, marked = false;
    for (int tick = 0; tick < 80; ++tick) {
        SCOPED_TRACE(tick);
        drawn->Form1().GameTick();
        // Only the drawn game is synced. This is the one step in which the two games are treated
        // differently.
        drawn.sync();
        bare->Form1().GameTick();
        ASSERT_EQ(snapshot(drawn->Form1()), snapshot(bare->Form1()));
        // Remembered across ticks, because a mark is gone after a moment. The checks after the
        // loop make sure the run really had a hit, a badge taken and a mark, as otherwise the
        // comparison would prove little.
        hit = hit || !drawn->Form1().lblSaucerz[3].visible;
        taken = taken || drawn->Form1().play.ship[0].weaponType == 2;
        marked = marked || !drawn.view()->canvasOf(drawn->Form1())->marksShown().empty();
    }
    EXPECT_TRUE(hit);
    EXPECT_TRUE(taken);
    EXPECT_TRUE(marked);
}

TEST_F(View, TheLoseBoxMarksTheSaucerThatCameDown) {
    form().Timer1.stop();
    ui::Label& down = form().lblSaucerz[6];
    down.place(4275, 3000, 495, 375);
    std::vector<QRect> marks;
    QRect place;
    int ring = 0;
    // Runs while the recorded box counts as open, in the middle of GameTick. The mark has to be
    // looked at there, since a new wave has replaced the field by the time the tick returns.
    machine.boxes.whileOpen = [&] {
        machine.sync();  // as the real box does before it opens
        marks = machine.view()->canvasOf(form())->marksShown();
        place = drawn(form(), down).rect;
        // Looks 4 pixels beyond the saucer on each side, so that a ring drawn around it is counted
        // and not only what lies on it.
        ring = CountPixels(widget(form()), place.adjusted(-4, -4, 4, 4), Ring);
    };
    form().GameTick();
    // The function writes into variables of this test, so it is taken away once it has done its
    // work and no later box can call it.
    machine.boxes.whileOpen = nullptr;
    ASSERT_EQ(machine.boxes.shown.size(), 1u);
    EXPECT_EQ(machine.boxes.shown[0].text, "you lose!!!!!!  want to play again?");
    ASSERT_EQ(marks.size(), 1u);
    // 3000 / 15 gives 200 and 495 x 375 gives 33 x 25. The left edge is 284 and not 4275 / 15 =
    // 285, because the place is read during the tick, after the saucer has moved. Its bottom at
    // 225 is below the window's 213.
    EXPECT_EQ(place, QRect(284, 200, 33, 25));  // where it came down, partly below the window
    EXPECT_TRUE(marks[0].contains(place));
    EXPECT_GT(ring, 20);
    machine.sync();  // answered: a fresh wave, nothing marked
    EXPECT_TRUE(machine.view()->canvasOf(form())->marksShown().empty());
}

// A returning player whose settings hold an odd address joined last opens each list on
// each screen the machine has, at the screen's right edge where a wide list would run past
// it: every entry is one line, all of it in the list's width (a long one elided there), and
// neither list is wider than the free part of the screen it opens on. Run on Qt's one
// offscreen screen, and on a small and a large one side by side.
TEST(AddressList, NoListIsWiderThanTheScreenItOpensOn) {
    const std::vector<lobby::FoundHost> found = {{"ace", "10.0.0.1"}};
    AtTheDialog at(found, "");
    testing_support::ScriptedLocalNetwork& network = at.network;
    app::Program& program = *at.program;
    lobby::NetGameDialog& dialog = program.windows().frmNetgame();
    QWidget* window = program.view()->widgetOf(dialog);
    auto* box = window->findChild<app::DropDownBox*>();
    ASSERT_NE(box, nullptr);
    QAbstractItemView* arrows = box->view();
    auto* typing = box->typingList()->popup();
    // The run on two screens says so, lest a platform that ignored them pass on one.
    if (const QByteArray screens = qgetenv("ZORBEX_SCREENS"); !screens.isEmpty()) {
        ASSERT_EQ(QGuiApplication::screens().size(), screens.toInt());
    }
    const auto fits = [](QAbstractItemView* list, QWidget* frame, const QRect& room) {
        const QRect at = frame->frameGeometry();
        EXPECT_TRUE(at.left() >= room.left() && at.right() <= room.right())
            << "room " << room.left() << " to " << room.right() << ", list " << at.left() << " to " << at.right();
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const QRect row = list->visualRect(list->model()->index(r, 0));
            EXPECT_LT(row.height(), 2 * list->fontMetrics().lineSpacing()) << "row " << r;
            EXPECT_LE(row.right(), list->viewport()->rect().right()) << "row " << r;
        }
    };
    for (const std::string& last : {std::string("ab\ncd\x1b[31m\tef"), std::string(10000, 'a')}) {
        network.last = last;
        network.find(found);
        program.sync();
        for (QScreen* screen : QGuiApplication::screens()) {
            SCOPED_TRACE(last.substr(0, 12) + " on " + screen->name().toStdString());
            const QRect room = screen->availableGeometry();
            // Put there as a window manager would: Qt 6.8's offscreen screens do not follow
            // a window that is only moved.
            window->windowHandle()->setScreen(screen);
            window->move(room.right() - window->frameGeometry().width(), room.top());
            ASSERT_TRUE(WaitUntil([&] { return window->screen() == screen; }));

            QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
            ASSERT_TRUE(WaitUntil([&] { return arrows->isVisible(); }));
            ASSERT_EQ(arrows->model()->rowCount(), 2);
            fits(arrows, arrows->parentWidget(), room);
            QTest::keyClick(arrows, Qt::Key_Escape);
            ASSERT_TRUE(WaitUntil([&] { return !arrows->isVisible(); }));

            // Typing what the odd entry shows opens the typing list on it.
            QTest::keyClicks(box->lineEdit(), "joined");
            ASSERT_TRUE(WaitUntil([&] { return typing->isVisible(); }));
            ASSERT_EQ(typing->model()->rowCount(), 1);
            fits(typing, typing, room);
            typing->hide();
            box->lineEdit()->clear();
        }
    }
}
