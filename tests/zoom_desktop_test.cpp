// The zoom on an X desktop, as a player starts the game on the screen the test was given:
// the factor chosen from the screen, the desktop's zoom keys in any window, the factor
// kept for the next start, clicks and a held arrow at the factor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "app/view/label_canvas.h"
#include "app/toolkit/qt_convert.h"
#include "app/view/zoom.h"
#include "qt_harness.h"
#include "x_desktop.h"

extern testing_support::XDesktop* Desktop;

using namespace testing_support;

namespace {

constexpr uint32_t kControl = 0xffe3, kShift = 0xffe1, kMinus = '-', kEqual = '=', kPlus = '+', kZero = '0',
                   kLeft = 0xff51, kN = 'n';

// What a player starts: the program with its real boxes, the factor its own choice.
struct Game {
    RecordingProcessEnd processEnd;
    std::unique_ptr<app::Program> program;
    Game() {
        app::ProgramOptions options;
        options.chatPort = FreePort();
        options.gamePort = OtherFreePort(options.chatPort);
        options.processEnd = &processEnd;
        program = std::make_unique<app::Program>(options);
        program->start();
    }
    lobby::ProgramWiring* operator->() { return &program->windows(); }
    QWidget* widget(const ui::Window& w) { return program->view()->widgetOf(w); }
    QRect drawn(const ui::Window& w, const ui::Label& l) { return program->view()->canvasOf(w)->drawnOf(l)->rect; }
    // Where a label stands on the screen.
    QPoint onScreen(const ui::Window& w, const ui::Label& l) {
        const auto* canvas = program->view()->canvasOf(w);
        return canvas->mapToGlobal(drawn(w, l).center());
    }
    bool fieldAt(int zoom) { return widget(program->windows().Form1())->size() == QSize(312, 213) * zoom; }
};

// The factor each screen of the tests suggests, and the largest it holds.
struct Expected {
    int suggested, largest;
};
Expected ForThisScreen() {
    static const std::map<std::pair<int, int>, Expected> table = {
        {{1280, 800}, {2, 2}}, {{1920, 1080}, {3, 3}}, {{3840, 2160}, {6, 7}}};
    const QSize size = QGuiApplication::primaryScreen()->availableGeometry().size();
    const auto it = table.find({size.width(), size.height()});
    return it == table.end() ? Expected{0, 0} : it->second;
}

void Chord(std::initializer_list<uint32_t> held, uint32_t key) {
    for (uint32_t k : held) Desktop->key(k, true);
    Desktop->tap(key);
    for (uint32_t k : held) Desktop->key(k, false);
}

bool OnTheScreen(QWidget* w) {
    return QGuiApplication::primaryScreen()->availableGeometry().contains(w->frameGeometry());
}

// The leftmost dark pixel of the screen within a rectangle of it: a ship's ink.
int LeftmostInk(const QRect& where) {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    for (int x = where.left(); x <= where.right(); ++x)
        for (int y = where.top(); y <= where.bottom(); ++y)
            if (screen.pixelColor(x, y).lightness() < 100) return x;
    return -1;
}

}  // namespace

TEST(DesktopZoom, TheFieldComesAtTheScreensFactorAndTheZoomKeysChangeItForTheNextStartToo) {
    const Expected expected = ForThisScreen();
    if (!expected.suggested) GTEST_SKIP() << "no expected factor for this screen size";
    app::RememberZoom(std::nullopt);  // a first start
    const int f = expected.suggested;
    const int kept = f > 1 ? f - 1 : 1;
    {
        Game game;
        QWidget* field = game.widget(game->Form1());
        ASSERT_TRUE(WaitUntil([&] { return field->isActiveWindow(); }));
        EXPECT_EQ(game.program->view()->zoom(), f);
        EXPECT_TRUE(game.fieldAt(f)) << field->size().width() << "x" << field->size().height();
        EXPECT_EQ(game->Form1().FieldWidth(), 4770);
        // Smaller, then larger again with Ctrl+Plus (Shift and =) and with Ctrl+=, never
        // beyond what the screen holds.
        Chord({kControl}, kMinus);
        ASSERT_TRUE(WaitUntil([&] { return game.fieldAt(f - 1 > 0 ? f - 1 : 1); }, 3000));
        Chord({kControl, kShift}, kPlus);
        ASSERT_TRUE(WaitUntil([&] { return game.fieldAt(f); }, 3000));
        for (int i = f; i < expected.largest + 1; ++i) {
            Chord({kControl}, kEqual);
            RunFor(100);
        }
        EXPECT_TRUE(WaitUntil([&] { return game.fieldAt(expected.largest); }, 3000))
            << game.program->view()->zoom();
        EXPECT_TRUE(WaitUntil([&] { return OnTheScreen(field); }, 3000));
        // Smaller than the screen's own factor, kept for the next start.
        for (int z = expected.largest; z > kept; --z) {
            Chord({kControl}, kMinus);
            ASSERT_TRUE(WaitUntil([&] { return game.fieldAt(z - 1); }, 3000));
        }
    }
    EXPECT_EQ(app::RememberedZoom(), kept);
    {
        Game again;
        EXPECT_EQ(again.program->view()->zoom(), kept);
        EXPECT_TRUE(again.fieldAt(kept));
        // Ctrl+0: the screen's own factor, and nothing kept.
        ASSERT_TRUE(WaitUntil([&] { return again.widget(again->Form1())->isActiveWindow(); }));
        Chord({kControl}, kZero);
        ASSERT_TRUE(WaitUntil([&] { return again.fieldAt(f) && !app::RememberedZoom(); }, 3000));
    }
    EXPECT_EQ(app::RememberedZoom(), std::nullopt);
}

TEST(DesktopZoom, ClicksOnExitAndNetAndTheKeysInTheDialogAtTheFactor) {
    const Expected expected = ForThisScreen();
    if (!expected.suggested) GTEST_SKIP() << "no expected factor for this screen size";
    app::RememberZoom(std::nullopt);
    Game game;
    field::FieldWindow& form = game->Form1();
    QWidget* field = game.widget(form);
    ASSERT_TRUE(WaitUntil([&] { return field->isActiveWindow(); }));
    ASSERT_EQ(game.program->view()->zoom(), expected.suggested);
    // Exit asks, as at 1; N keeps the game.
    QString asked;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isActiveWindow() || !asked.isEmpty()) return;
        asked = box->text();
        Desktop->tap(kN);
    });
    poll.start(50);
    const QPoint exit = game.onScreen(form, form.lblExit);
    Desktop->click(exit.x(), exit.y());
    ASSERT_TRUE(WaitUntil([&] { return !asked.isEmpty() && !QApplication::activeModalWidget(); }, 5000));
    poll.stop();
    EXPECT_EQ(asked.toStdString(), ui::BoxText(ui::Box::Quit));
    EXPECT_EQ(game.processEnd.calls, 0);
    EXPECT_TRUE(form.Timer1.enabled());
    // net stops the game and opens the dialog, at the same factor.
    const QPoint net = game.onScreen(form, form.lblNetgame);
    Desktop->click(net.x(), net.y());
    ASSERT_TRUE(WaitUntil([&] { return game->frmNetgame().shown(); }, 5000));
    EXPECT_FALSE(form.Timer1.enabled());
    QWidget* dialog = game.widget(game->frmNetgame());
    ASSERT_TRUE(WaitUntil([&] { return dialog->isActiveWindow(); }));
    EXPECT_EQ(dialog->size(), QSize(312, 213) * expected.suggested);
    // The zoom keys work in the dialog too, with the keyboard in its address box.
    ASSERT_TRUE(QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog);
    Chord({kControl}, kMinus);
    const int smaller = expected.suggested > 1 ? expected.suggested - 1 : 1;
    ASSERT_TRUE(WaitUntil([&] { return dialog->size() == QSize(312, 213) * smaller && game.fieldAt(smaller); }, 3000));
    EXPECT_TRUE(game->frmNetgame().txtAddress.text().empty());  // the keys typed nothing
    Chord({kControl}, kZero);
    ASSERT_TRUE(WaitUntil([&] { return game.fieldAt(expected.suggested); }, 3000));
    app::RememberZoom(std::nullopt);
}

TEST(DesktopZoom, AHeldLeftMovesTheShipByTheDesignedStepTimesTheFactor) {
    const Expected expected = ForThisScreen();
    if (!expected.suggested) GTEST_SKIP() << "no expected factor for this screen size";
    app::RememberZoom(std::nullopt);
    Game game;
    field::FieldWindow& form = game->Form1();
    const int f = expected.suggested;
    ASSERT_TRUE(WaitUntil([&] { return game.widget(form)->isActiveWindow(); }));
    const auto shipOnScreen = [&] {
        const QRect r = game.drawn(form, form.lblShip[0]);
        const QPoint at = game.program->view()->canvasOf(form)->mapToGlobal(r.topLeft());
        return QRect(at, r.size());
    };
    // The ship's ink on the screen, and how far it lies into the ship's place: the same
    // twice in a row once the screen stands still.
    const auto ink = [&] { return LeftmostInk(shipOnScreen().adjusted(-4 * f, 0, 4 * f, 0)); };
    int inkBefore = ink(), last = -2;
    ASSERT_TRUE(WaitUntil([&] {
        last = inkBefore;
        inkBefore = ink();
        return inkBefore >= 0 && inkBefore == last;
    }, 3000));
    const int offset = inkBefore - shipOnScreen().left();
    const float leftBefore = form.lblShip[0].left();
    Desktop->key(kLeft, true);
    ASSERT_TRUE(WaitUntil([&] { return form.lblShip[0].left() <= leftBefore - 600; }, 5000));
    Desktop->key(kLeft, false);
    ASSERT_TRUE(WaitUntil([&] { return form.play.ship[0].moveLeft == field::kFalse; }, 3000));
    // The last step reaches the screen with the next frame: the same picture, moved.
    int inkAfter = -1;
    EXPECT_TRUE(WaitUntil([&] {
        inkAfter = ink();
        return inkAfter - shipOnScreen().left() == offset;
    }, 3000)) << inkAfter - shipOnScreen().left() << " into the ship's place, not " << offset;
    const float moved = leftBefore - form.lblShip[0].left();
    // 15 twips to a pixel at 1: the step on the screen is the factor times that.
    EXPECT_NEAR(inkBefore - inkAfter, moved * f / 15.0, 1.0) << "moved " << moved << " twips";
    EXPECT_EQ(form.FieldWidth(), 4770);
}

namespace {

// What must stay in sight of a window, on the screen: its frame's top right corner, where
// the close button is, and a button of the next step.
QRect TitleBarEnd(QWidget* w) {
    const QRect frame = w->frameGeometry();
    const int title = std::max(w->geometry().top() - frame.top(), 24);
    return QRect(frame.right() + 1 - 3 * title, frame.top(), 3 * title, title);
}
QRect OnScreen(QWidget* window, const ui::Button& b) {
    for (QPushButton* p : window->findChildren<QPushButton*>())
        if (p->text() == QString::fromLatin1(b.caption.c_str()))
            return QRect(p->parentWidget()->mapToGlobal(p->geometry().topLeft()), p->size());
    return {};
}

// Where a window stands once the desktop has done with it: the same twice in a row.
QRect Settled(QWidget* w) {
    QRect last;
    WaitUntil([&] {
        RunFor(150);
        const QRect now = w->frameGeometry();
        const bool still = now == last;
        last = now;
        return still;
    }, 5000);
    return last;
}

}  // namespace

// A game for two starts: on either machine the field opens beside The Barracks, over
// neither their Challenge / Ready button nor their close button, and within the screen;
// a field the player has moved stays where it was put. The other machine has no view.
TEST(DesktopPlacement, TheFieldThatStartsAGameLeavesTheNextStepInSight) {
    if (!Desktop) GTEST_SKIP() << "no X desktop";
    for (const bool viewHosts : {true, false}) {
        for (const bool moved : {false, true}) {
            if (moved && !viewHosts) continue;  // the joining field shows first as the game starts
            SCOPED_TRACE(testing::Message() << (viewHosts ? "the hosting side" : "the joining side")
                                            << (moved ? ", its field moved" : ""));
            app::RememberZoom(std::nullopt);
            const uint16_t chatPort = FreePort(), gamePort = OtherFreePort(chatPort);
            TestMachine seen(chatPort, gamePort, true), other(chatPort, gamePort);
            QRect put;
            if (moved) {
                QWidget* field = seen.view()->widgetOf(seen->Form1());
                Settled(field);
                RunFor(600);  // a player's move comes after the desktop has placed the window
                field->move(field->frameGeometry().topLeft() + QPoint(37, 23));
                put = Settled(field);
            }
            if (viewHosts) {
                ASSERT_TRUE(MeetInTheBarracks(seen, other));
                ASSERT_TRUE(ChallengeAndAnswerReady(seen, other));
            } else {
                ASSERT_TRUE(MeetInTheBarracks(other, seen));
                ASSERT_TRUE(ChallengeAndAnswerReady(other, seen));
            }
            const ui::Window& fieldModel = viewHosts ? static_cast<const ui::Window&>(seen->Form1()) : seen->Form2();
            const lobby::ChatLobby& lobbyModel = viewHosts ? seen->frmChatS() : seen->frmChatC();
            QWidget* field = seen.view()->widgetOf(fieldModel);
            QWidget* lobby = seen.view()->widgetOf(lobbyModel);
            ASSERT_TRUE(WaitUntil([&] { return field->isVisible() && lobby->isVisible(); }));
            const QRect at = Settled(field);
            Settled(lobby);
            const QRect challenge = OnScreen(lobby, lobbyModel.cmdChallenge), close = TitleBarEnd(lobby);
            if (const QByteArray folder = qgetenv("ZORBEX_SHOTS"); !folder.isEmpty())
                QGuiApplication::primaryScreen()->grabWindow(0).save(
                    QString::fromLocal8Bit(folder) +
                    QString("/placed-%1%2-%3-%4.png")
                        .arg(viewHosts ? "host" : "client", moved ? "-moved" : "",
                             Desktop->windowManager() ? "openbox" : "no-wm")
                        .arg(QGuiApplication::primaryScreen()->size().width()));
            if (moved) {
                EXPECT_EQ(at, put);
                continue;
            }
            EXPECT_EQ(seen.view()->zoom(), ForThisScreen().suggested);
            EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(at));
            EXPECT_FALSE(at.intersects(challenge)) << "over Challenge / Ready";
            EXPECT_FALSE(at.intersects(close)) << "over The Barracks' close button";
        }
    }
}
