// What a player meets on an X desktop, with openbox or with no window manager: keys from
// XTEST, boxes answered by their keys, windows closed through their frames. With
// ZORBEX_SHOTS=FOLDER the tests save what the screen shows at each step worth a look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "net/game_messages.h"
#include "qt_harness.h"
#include "silent_listener.h"
#include "x_desktop.h"

extern testing_support::XDesktop* Desktop;
// Why there is no desktop, where the machine gives none; empty where there is one.
extern std::string NoDesktop;
#define SKIP_WITHOUT_DESKTOP() \
    if (!Desktop) GTEST_SKIP() << NoDesktop

using namespace testing_support;

namespace {

constexpr uint32_t kReturn = 0xff0d, kLeft = 0xff51, kUp = 0xff52, kN = 'n';

// One machine with the real boxes, as a player has it; only the end of the process is a
// stand-in.
struct Desk {
    RecordingProcessEnd processEnd;
    std::unique_ptr<app::Program> program;
    Desk(uint16_t chatPort, uint16_t gamePort, std::optional<app::RepeatTiming> keyRepeat = std::nullopt) {
        app::ProgramOptions options;
        options.chatPort = chatPort;
        options.gamePort = gamePort;
        options.keyRepeat = keyRepeat;
        options.processEnd = &processEnd;
        program = std::make_unique<app::Program>(options);
        program->start();
    }
    lobby::ProgramWiring* operator->() { return &program->windows(); }
    QWidget* widget(const ui::Window& w) { return program->view()->widgetOf(w); }
    void sync() { program->sync(); }
    // A click on a lobby button, queued as the player's would be: its box runs its own loop.
    // The player clicks what the screen shows, which the model's last change has reached.
    void click(const ui::Window& w, const ui::Button& b) {
        sync();
        for (QPushButton* p : widget(w)->findChildren<QPushButton*>())
            if (p->text() == QString::fromLatin1(b.caption.c_str()))
                QTimer::singleShot(0, p, &QPushButton::click);
    }
};

QMessageBox* OpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

void Shot(const char* name);

// The next box, seen and answered by a key once it has the keyboard, as a player does it.
// A box runs a loop of its own inside whatever waits for it: the test answers it from a timer.
struct NextBox {
    QString text;
    QWidget* parent = nullptr;
    int frameWidth = 0;
    int titleWidth = 0;
    bool answered = false;
    QTimer poll;
    explicit NextBox(uint32_t answerKey, const char* shot = nullptr) {
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [this, answerKey, shot] {
            QMessageBox* box = OpenBox();
            if (!box || !box->isActiveWindow()) return;
            poll.stop();
            text = box->text();
            parent = box->parentWidget();
            frameWidth = Desktop->frameWidth(static_cast<uint32_t>(box->winId()));
            QFont bold = QApplication::font();
            bold.setBold(true);
            titleWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
            if (shot) Shot(shot);
            Desktop->tap(answerKey);
            answered = true;
        });
        poll.start();
    }
    // Waits until it has been answered and has gone.
    bool done(int timeoutMs = kHangMs) { return WaitUntil([&] { return answered && !OpenBox(); }, timeoutMs); }
};

void Shot(const char* name) {
    const QByteArray folder = qgetenv("ZORBEX_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    // Once the window manager has drawn its frames the screen stands still: two grabs in
    // a row are the same.
    QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    WaitUntil([&] {
        QImage now = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const bool still = now == screen;
        screen = std::move(now);
        return still;
    }, 3000);
    const QString suffix = Desktop->windowManager() ? "" : "-no-wm";
    screen.save(QString::fromLocal8Bit(folder) + "/" + name + suffix + ".png");
}

// The arrow key reaches the ship of the window that has the keyboard. The player presses it
// once the window has it: a key pressed before goes to the window that had the keyboard,
// and one held on into the field counts there only once pressed anew.
bool LeftMovesTheShip(field::FieldWindow& field, QWidget* window) {
    if (!WaitUntil([&] { return QApplication::activeWindow() == window; }, kHangMs)) return false;
    Desktop->key(kLeft, true);
    const bool moved = WaitUntil([&] { return field.play.ship[0].moveLeft == field::kTrue; }, kHangMs);
    Desktop->key(kLeft, false);
    WaitUntil([&] { return field.play.ship[0].moveLeft == field::kFalse; }, kHangMs);
    return moved;
}

}  // namespace

// The player on this desktop answers the other's challenge with Ready: the field that
// starts the game has the keyboard once the box is answered, on either side. The other
// machine has no view: on two computers it would not take these keys.
TEST(Desktop, TheFieldThatStartsAGameSteersOnceTheReadyBoxIsAnswered) {
    SKIP_WITHOUT_DESKTOP();
    for (const bool deskHosts : {true, false}) {
        SCOPED_TRACE(deskHosts ? "the hosting side" : "the joining side");
        const uint16_t chatPort = FreePort(), gamePort = OtherFreePort(chatPort);
        Desk desk(chatPort, gamePort);
        TestMachine other(chatPort, gamePort);
        if (deskHosts) {
            ASSERT_TRUE(MeetInTheBarracks(desk, other));
        } else {
            ASSERT_TRUE(MeetInTheBarracks(other, desk));
        }
        lobby::ChatLobby& mine = deskHosts ? desk->frmChatS() : desk->frmChatC();
        lobby::ChatLobby& theirs = deskHosts ? other->frmChatC() : other->frmChatS();
        field::FieldWindow& field = deskHosts ? desk->Form1() : desk->Form2();
        theirs.ChallengeClick();
        ASSERT_TRUE(WaitUntil([&] { return mine.cmdChallenge.caption == "Ready"; }));
        NextBox ready(kReturn, deskHosts ? "small-box-title" : nullptr);
        desk.click(mine, mine.cmdChallenge);
        ASSERT_TRUE(ready.done());
        EXPECT_EQ(ready.text.toStdString(), ui::BoxText(deskHosts ? ui::Box::ServerReady : ui::Box::ClientReady));
        EXPECT_EQ(ready.parent, desk.widget(mine));
        if (Desktop->windowManager()) {
            // The frame is wide enough for the title beside its buttons: openbox cuts a
            // title that does not fit.
            EXPECT_GE(ready.frameWidth, ready.titleWidth + 100);
        }
        ASSERT_TRUE(WaitUntil([&] { return field.shown() && field.Timer1.enabled(); }, kHangMs));
        EXPECT_TRUE(LeftMovesTheShip(field, desk.widget(field))) << "the field that started the game did not get the keyboard";
    }
}

// The X server repeats only the last key pressed, and marks its repeats as Qt cannot always
// tell (a repeat's release and press read apart are a release and a press): Left held
// repeats at the program's own pace, counted once, and on while Up is held as well.
TEST(Desktop, AHeldKeyRepeatsOnItsOwnWhileAnotherIsHeld) {
    SKIP_WITHOUT_DESKTOP();
    Desk m(FreePort(), OtherFreePort(0), app::RepeatTiming{60000, 25});  // first, the program's repeat far off
    field::FieldWindow& field = m->Form1();
    QWidget* w = m.widget(field);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == w; }));
    RecordingNetwork wire(field);
    field.StartNetworkGame();  // every key-down of Left a move message
    struct Presses : QObject {
        std::map<int, int> of;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) ++of[static_cast<QKeyEvent*>(e)->key()];
            return false;
        }
    } presses;
    w->installEventFilter(&presses);
    const auto moves = [&] { return std::count(wire.sent.begin(), wire.sent.end(), std::string(net::kMoveLeftMessage)); };
    // The server's repeats reach the window, and the rules see the one press.
    Desktop->key(kLeft, true);
    ASSERT_TRUE(WaitUntil([&] { return presses.of[Qt::Key_Left] >= 6; }));
    EXPECT_EQ(moves(), 1);
    Desktop->key(kLeft, false);
    ASSERT_TRUE(WaitUntil([&] { return field.play.ship[0].moveLeft == field::kFalse; }));
    // The program's repeat: Left on while the server repeats Up alone.
    m.program->view()->setKeyRepeat({100, 50});
    wire.sent.clear();
    Desktop->key(kLeft, true);
    ASSERT_TRUE(WaitUntil([&] { return moves() >= 3; }));
    Desktop->key(kUp, true);
    const int beforeUp = presses.of[Qt::Key_Up];
    ASSERT_TRUE(WaitUntil([&] { return presses.of[Qt::Key_Up] >= beforeUp + 4; }));  // the server repeats Up now
    const auto leftWhileUp = moves();
    ASSERT_TRUE(WaitUntil([&] { return moves() >= leftWhileUp + 5; })) << "Left stopped when Up was pressed";
    Desktop->key(kUp, false);
    Desktop->key(kLeft, false);
    ASSERT_TRUE(WaitUntil([&] { return field.play.ship[0].moveLeft == field::kFalse; }));
    // One ship place, at the one release (the client reads the host's messages).
    EXPECT_EQ(std::count_if(wire.sent.begin(), wire.sent.end(),
                            [](const std::string& m) { return net::RecognizeAtClient(m) == net::GameMessage::ShipPlace; }),
              1);
    field.EndNetworkGame();
}

TEST(Desktop, ClosingThroughTheFrame) {
    SKIP_WITHOUT_DESKTOP();
    Desk m(FreePort(), OtherFreePort(0));
    field::FieldWindow& field = m->Form1();
    m->Form1().NetCommand();
    m->frmNetgame().HostClick();
    m.sync();
    QWidget* lobby = m.widget(m->frmChatS());
    ASSERT_TRUE(WaitUntil([&] { return lobby->isActiveWindow(); }));
    // The field's frame, while The Barracks have the keyboard: the quit box opens over the
    // field, and N keeps everything as it was.
    NextBox exit(kN, "exit-box-over-field");
    Desktop->closeThroughFrame(static_cast<uint32_t>(m.widget(field)->winId()));
    ASSERT_TRUE(exit.done());
    EXPECT_EQ(exit.text, "are you sure you want to quit playing this great game?");
    EXPECT_EQ(exit.parent, m.widget(field));
    EXPECT_TRUE(m.widget(field)->isVisible());
    EXPECT_EQ(m.processEnd.calls, 0);
    // The Barracks' frame: they go, and the field's single game runs again.
    Desktop->closeThroughFrame(static_cast<uint32_t>(lobby->winId()));
    ASSERT_TRUE(WaitUntil([&] { return !lobby->isVisible(); }));
    EXPECT_TRUE(m.widget(field)->isVisible());
    EXPECT_TRUE(field.Timer1.enabled());
    EXPECT_FALSE(m->hosting().wskListenPlayer()->listening());
}

TEST(Desktop, ConnectingIsSeenAndItsBoxComesAfterTenSeconds) {
    SKIP_WITHOUT_DESKTOP();
    ListenerThatNeverAnswers host;
    ASSERT_NE(host.port, 0);
    Desk m(host.port, OtherFreePort(host.port));
    m->Form1().NetCommand();
    m->frmNetgame().txtAddress.setText("127.0.0.1");
    m->frmNetgame().ConnectClick();
    m.sync();
    Shot("lobby-connecting");
    EXPECT_EQ(m->frmChatC().txtChats.text(), "** Connecting to 127.0.0.1 ...\r\n");
    NextBox noAnswer(kReturn, "no-answer-box");
    ASSERT_TRUE(noAnswer.done());
    EXPECT_TRUE(noAnswer.text.startsWith("The Barracks cannot be reached: nothing answered from 127.0.0.1 within 10 "
                                         "seconds."))
        << noAnswer.text.toStdString();
    EXPECT_EQ(noAnswer.parent, m.widget(m->frmChatC()));
    // Shown once the loop has handled the answer and waits, as the screen follows.
    EXPECT_TRUE(WaitUntil([&] { return m.widget(m->frmNetgame())->isVisible() && m.widget(m->Form1())->isVisible(); }));
}
