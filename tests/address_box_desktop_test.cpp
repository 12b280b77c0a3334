// The net game dialog as a returning player meets it on an X desktop, with openbox or with
// no window manager: settings that hold the address joined last, a local network (a
// stand-in) on which hosts are found before the dialog opens and while it is open, and
// clicks and keys through XTEST. With ZORBEX_SHOTS=FOLDER the tests save what the screen
// shows at each step worth a look.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "app/desktop/avahi_local_network.h"
#include "app/view/drop_down_box.h"
#include "app/view/label_canvas.h"
#include "app/toolkit/qt_convert.h"
#include "machine.h"
#include "qt_harness.h"
#include "x_desktop.h"

extern testing_support::XDesktop* Desktop;

using namespace testing_support;

namespace {

constexpr uint32_t kReturn = 0xff0d, kEscape = 0xff1b, kTab = 0xff09, kSpace = ' ', kLeft = 0xff51, kDown = 0xff54,
                   kAlt = 0xffe9, kBackSpace = 0xff08, kEnd = 0xff57;

// The hosts on the local network as the test has them, beside the settings that a first
// game left behind.
struct KeptNetwork : ScriptedLocalNetwork {
    std::string lastAddress() const override { return app::KeptLastAddress(); }
    void rememberAddress(const std::string& address) override { app::KeepLastAddress(address); }
};

// One machine. The desk's player sees the real boxes and plays through the screen; the
// others have no view and only host.
struct Player {
    KeptNetwork network;
    RecordedBoxes boxes;
    RecordingProcessEnd processEnd;
    std::unique_ptr<app::Program> program;
    Player(uint16_t chatPort, uint16_t gamePort, std::vector<lobby::FoundHost> found, bool desk = true) {
        network.hosts = std::move(found);
        app::ProgramOptions options;
        options.chatPort = chatPort;
        options.gamePort = gamePort;
        options.withView = desk;
        options.boxes = desk ? nullptr : &boxes;
        options.processEnd = &processEnd;
        options.localNetwork = &network;
        program = std::make_unique<app::Program>(options);
        program->start();
    }
    lobby::ProgramWiring* operator->() { return &program->windows(); }
    void sync() { program->sync(); }
    lobby::NetGameDialog& dialog() { return program->windows().frmNetgame(); }
    QWidget* widget(const ui::Window& w) { return program->view()->widgetOf(w); }
    app::DropDownBox* box() { return widget(dialog())->findChild<app::DropDownBox*>(); }
    QPushButton* button(const ui::Window& w, const ui::Button& b) {
        for (QPushButton* p : widget(w)->findChildren<QPushButton*>())
            if (p->text() == QString::fromLatin1(b.caption.c_str())) return p;
        return nullptr;
    }
    // Hosts found or gone on the local network.
    void find(std::vector<lobby::FoundHost> now) {
        network.find(std::move(now));
        sync();
    }
    bool dialogHasTheKeyboard() {
        const bool has = WaitUntil([&] { return widget(dialog())->isActiveWindow() && box()->hasFocus(); });
        if (!has)
            ADD_FAILURE() << "dialog shown " << widget(dialog())->isVisible() << ", active " << widget(dialog())->isActiveWindow()
                          << ", focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
                          << ", active window " << (QApplication::activeWindow() ? qPrintable(QApplication::activeWindow()->windowTitle()) : "none");
        return has;
    }
    // A click on "net" on the host field.
    bool openDialog();
    // Neither of the box's lists, nor any other pop-up, shows.
    bool noListShown() {
        return !QApplication::activePopupWidget() && !box()->listShown() && !dialog().txtAddress.listOpen;
    }
    QStringList rows() {
        QStringList shown;
        QAbstractItemModel* list = box()->view()->model();
        for (int r = 0; r < list->rowCount(); ++r) shown << list->index(r, 0).data().toString();
        return shown;
    }
    QString typed() { return box()->lineEdit()->text(); }
    // Hosts: Host! on a machine of their own, as its player clicks it.
    void host() {
        program->windows().Form1().NetCommand();
        dialog().HostClick();
        sync();
    }
};

QPoint Centre(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

// A click as the player's mouse gives it, once the place shows `target` on the screen
// (or, with `anyPart`, some part of its window). The place is taken again until then: a
// window manager may still be placing the window.
bool ClickOn(QWidget* target, const std::function<QPoint()>& at, bool anyPart = false) {
    QPoint place;
    if (!WaitUntil([&] {
            place = at();
            QWidget* there = QApplication::widgetAt(place);
            return there == target || (anyPart && there && there->window() == target->window());
        }))
        return false;
    Desktop->click(place.x(), place.y());
    return true;
}
bool ClickOn(QWidget* target) {
    return ClickOn(target, [target] { return Centre(target); });
}

bool Player::openDialog() {
    field::FieldWindow& field = program->windows().Form1();
    auto* canvas = widget(field)->findChild<app::LabelCanvas*>();
    const auto net = [&] { return canvas->mapToGlobal(app::PixelRect(field.lblNetgame, canvas->zoom()).center()); };
    // On a busy machine the window manager may still be placing the new field while Qt
    // already reports a place for it: a click that lands beside "net" opens nothing, and is
    // given again, a few times at most.
    for (int click = 0; click < 3; ++click) {
        if (!canvas || !ClickOn(canvas, net, true)) {
            ADD_FAILURE() << "\"net\" is not on the screen";
            return false;
        }
        if (WaitUntil([&] { return widget(dialog())->isVisible(); }, 5000)) break;
    }
    return dialogHasTheKeyboard();
}

// The box's own arrow, at its right end.
std::function<QPoint()> Arrow(app::DropDownBox* box) {
    return [box] { return box->mapToGlobal(QPoint(box->width() - 6, box->height() / 2)); };
}

void Type(const char* text) {
    for (const char* c = text; *c; ++c) Desktop->tap(static_cast<uint8_t>(*c));
}

void AltDown() {
    Desktop->key(kAlt, true);
    Desktop->tap(kDown);
    Desktop->key(kAlt, false);
}

QMessageBox* OpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

void Shot(const char* name) {
    const QByteArray folder = qgetenv("ZORBEX_SHOTS");
    if (folder.isEmpty()) return;
    // An open list is on the screen once the X server has shown it.
    if (QWidget* popup = QApplication::activePopupWidget())
        WaitUntil([&] { return popup->windowHandle() && popup->windowHandle()->isExposed(); }, 3000);
    QDir().mkpath(QString::fromLocal8Bit(folder));
    // Once the window manager has drawn its frames and the windows what a closed list
    // uncovered, the screen stands still: three grabs in a row, with the events between
    // them handled, are the same.
    QImage screen;
    int stillFor = 0;
    WaitUntil([&] {
        QImage now = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        stillFor = now == screen ? stillFor + 1 : 0;
        screen = std::move(now);
        return stillFor == 2;
    }, 3000);
    const QString suffix = Desktop->windowManager() ? "" : "-no-wm";
    screen.save(QString::fromLocal8Bit(folder) + "/" + name + suffix + ".png");
}

struct Ports {
    uint16_t chat = FreePort();
    uint16_t game = OtherFreePort(chat);
};

const std::vector<lobby::FoundHost> kAce = {{"ace", "10.0.0.1"}};

}  // namespace

// The dialog opens with its list closed, a host found while the pointer is on its way to
// Host! opens none, and the first click on Host! opens The Barracks Server.
TEST(ReturningPlayer, TheFirstClickOnHostOpensTheBarracks) {
    app::KeepLastAddress("127.0.0.1");
    Ports ports;
    Player desk(ports.chat, ports.game, kAce);
    ASSERT_TRUE(desk.openDialog());
    EXPECT_TRUE(desk.noListShown());
    EXPECT_EQ(desk.rows(), (QStringList{"ace at 10.0.0.1", "joined last: 127.0.0.1"}));
    Shot("returning-player-dialog");

    QPushButton* host = desk.button(desk.dialog(), desk.dialog().cmdListen);
    Desktop->moveTo(Centre(host).x(), Centre(host).y());
    desk.find({{"ace", "10.0.0.1"}, {"bo", "10.0.0.2"}});
    EXPECT_TRUE(desk.noListShown());
    EXPECT_TRUE(desk.box()->hasFocus());
    ASSERT_TRUE(ClickOn(host));
    EXPECT_TRUE(WaitUntil([&] { return desk.widget(desk->frmChatS())->isVisible(); }))
        << "the first click on Host! did not open The Barracks";
    EXPECT_TRUE(desk->hosting().wskListenPlayer()->listening());
    EXPECT_FALSE(desk.widget(desk.dialog())->isVisible());
}

// Connect! with a typed address, a second game with another host after the first closed
// The Barracks, and hosting after having joined: every first click lands, and the second
// lobby is as fresh as the first.
TEST(ReturningPlayer, JoinsTwoHostsInTurnThenHosts) {
    app::KeepLastAddress("127.0.0.1");
    Ports ports;
    auto first = std::make_unique<Player>(ports.chat, ports.game, std::vector<lobby::FoundHost>{}, false);
    first->host();
    Player desk(ports.chat, ports.game, kAce);
    ASSERT_TRUE(desk.openDialog());
    EXPECT_TRUE(desk.noListShown());

    // Typing that matches an entry opens the typing list; Esc closes it, and only it.
    Type("127.0.0.1");
    ASSERT_TRUE(WaitUntil([&] { return desk.dialog().txtAddress.text() == "127.0.0.1"; })) << desk.typed().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return desk.box()->typingList()->popup()->isVisible(); }));
    Desktop->tap(kEscape);
    ASSERT_TRUE(WaitUntil([&] { return desk.noListShown(); }));
    EXPECT_TRUE(desk.widget(desk.dialog())->isVisible());
    EXPECT_EQ(desk.typed(), "127.0.0.1");

    ASSERT_TRUE(ClickOn(desk.button(desk.dialog(), desk.dialog().cmdConnect)));
    lobby::ChatLobby& lobby = desk->frmChatC();
    ASSERT_TRUE(WaitUntil([&] { return desk.widget(lobby)->isVisible() && desk->joining().wskPlayer().connected(); }))
        << "the first click on Connect! did not open The Barracks Client";
    // The first host challenges, then closes The Barracks.
    (*first)->frmChatS().ChallengeClick();
    ASSERT_TRUE(WaitUntil([&] { return lobby.cmdChallenge.caption == "Ready"; }));
    QTimer answer;
    bool told = false;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QMessageBox* box = OpenBox();
        if (!box || !box->isActiveWindow()) return;
        told = box->text().toStdString() == ui::BoxText(ui::Box::HostClosedBarracks);
        answer.stop();
        Desktop->tap(kReturn);
    });
    answer.start(50);
    (*first)->frmChatS().Leave();
    ASSERT_TRUE(WaitUntil([&] { return told && !OpenBox() && desk.widget(desk.dialog())->isVisible(); }, 8000));
    first.reset();

    // Another host, found while the dialog is open.
    Player second(ports.chat, ports.game, {}, false);
    second.host();
    desk.find({{"ace", "10.0.0.1"}, {"bee", "127.0.0.2"}});
    ASSERT_TRUE(desk.dialogHasTheKeyboard());
    EXPECT_TRUE(desk.noListShown());
    EXPECT_EQ(desk.typed(), "127.0.0.1");
    ASSERT_TRUE(ClickOn(desk.box(), Arrow(desk.box())));
    ASSERT_TRUE(WaitUntil([&] { return desk.box()->view()->isVisible(); })) << "the arrow opened no list";
    // Settled: every host found is listed before one is picked.
    ASSERT_TRUE(WaitUntil([&] {
        return desk.rows() == QStringList{"ace at 10.0.0.1", "bee at 127.0.0.2", "joined last: 127.0.0.1"};
    }));
    Shot("list-opened-by-arrow");
    QAbstractItemView* list = desk.box()->view();
    const QRect bee = list->visualRect(list->model()->index(1, 0));
    ASSERT_TRUE(ClickOn(list->viewport(), [&] { return list->viewport()->mapToGlobal(bee.center()); }));
    ASSERT_TRUE(WaitUntil([&] { return desk.dialog().txtAddress.text() == "127.0.0.2" && desk.noListShown(); }));
    EXPECT_EQ(desk.typed(), "127.0.0.2");
    Shot("box-after-picking");

    ASSERT_TRUE(ClickOn(desk.button(desk.dialog(), desk.dialog().cmdConnect)));
    ASSERT_TRUE(WaitUntil([&] { return desk.widget(lobby)->isVisible() && desk->joining().wskPlayer().connected(); }));
    EXPECT_TRUE(WaitUntil([&] { return second->hosting().wskPlayer().connected(); }));
    EXPECT_EQ(lobby.cmdChallenge.caption, "Challenge");
    EXPECT_TRUE(lobby.cmdChallenge.visible);
    EXPECT_EQ(lobby.lblChallengeState.caption, "noone is ready");
    EXPECT_NE(lobby.txtChats.text().find("** Connected to 127.0.0.2."), std::string::npos) << lobby.txtChats.text();
    second->frmChatS().ChallengeClick();
    EXPECT_TRUE(WaitUntil([&] { return lobby.cmdChallenge.caption == "Ready"; }));

    // This player leaves, and hosts.
    desk->frmChatC().Leave();
    desk.sync();
    ASSERT_TRUE(desk.dialogHasTheKeyboard());
    second->frmChatS().Leave();
    ASSERT_TRUE(WaitUntil([&] { return !second->hosting().wskListenPlayer()->listening(); }));
    ASSERT_TRUE(ClickOn(desk.button(desk.dialog(), desk.dialog().cmdListen)));
    EXPECT_TRUE(WaitUntil([&] { return desk.widget(desk->frmChatS())->isVisible(); }))
        << "the first click on Host! after a join did not open The Barracks";
    EXPECT_TRUE(desk->hosting().wskListenPlayer()->listening());
}

// From the dialog's opening on, with the keyboard alone: the list opens from the box, Esc
// closes it and then the dialog; a pick with Enter fills in the address and does nothing
// else; Tab goes to Connect!, and Space clicks it.
TEST(ReturningPlayer, KeyboardOnly) {
    app::KeepLastAddress("127.0.0.1");
    Ports ports;
    Player host(ports.chat, ports.game, {}, false);
    host.host();
    Player desk(ports.chat, ports.game, kAce);
    ASSERT_TRUE(desk.openDialog());
    AltDown();
    ASSERT_TRUE(WaitUntil([&] { return desk.box()->view()->isVisible() && desk.dialog().txtAddress.listOpen; }));
    Desktop->tap(kEscape);
    ASSERT_TRUE(WaitUntil([&] { return desk.noListShown(); }));
    EXPECT_TRUE(desk.widget(desk.dialog())->isVisible()) << "Esc closed the dialog with its list";
    Desktop->tap(kEscape);
    ASSERT_TRUE(WaitUntil([&] { return !desk.widget(desk.dialog())->isVisible(); })) << "Esc left the dialog open";
    EXPECT_TRUE(desk.widget(desk->Form1())->isVisible());

    ASSERT_TRUE(desk.openDialog());
    Desktop->tap(kDown);
    ASSERT_TRUE(WaitUntil([&] { return desk.box()->view()->isVisible(); })) << "Down opened no list";
    QAbstractItemView* list = desk.box()->view();
    for (int i = 0; i < 3 && list->currentIndex().row() != 1; ++i) {
        const int was = list->currentIndex().row();
        Desktop->tap(kDown);
        WaitUntil([&] { return list->currentIndex().row() != was; });
    }
    ASSERT_EQ(list->currentIndex().data().toString(), "joined last: 127.0.0.1");
    Desktop->tap(kReturn);
    ASSERT_TRUE(WaitUntil([&] { return desk.dialog().txtAddress.text() == "127.0.0.1" && desk.noListShown(); }));
    EXPECT_EQ(desk.typed(), "127.0.0.1");
    EXPECT_TRUE(desk.widget(desk.dialog())->isVisible());
    EXPECT_FALSE(desk->frmChatC().shown()) << "Enter on the list did more than pick";

    QPushButton* connect = desk.button(desk.dialog(), desk.dialog().cmdConnect);
    Desktop->tap(kTab);
    ASSERT_TRUE(WaitUntil([&] { return connect->hasFocus(); })) << "Tab did not go from the box to Connect!";
    Desktop->tap(kSpace);
    EXPECT_TRUE(WaitUntil([&] { return desk.widget(desk->frmChatC())->isVisible() && desk->joining().wskPlayer().connected(); }));
}

// The hosts found change while the player types: the box keeps the text and the cursor,
// also when the first entry of all comes into an empty list.
TEST(ReturningPlayer, AHostFoundWhileTypingKeepsTheTextAndTheCursor) {
    app::KeepLastAddress("");
    Ports ports;
    Player desk(ports.chat, ports.game, {});
    ASSERT_TRUE(desk.openDialog());
    EXPECT_EQ(desk.box()->count(), 0);
    Type("10.0");
    Desktop->tap(kLeft);
    Desktop->tap(kLeft);
    ASSERT_TRUE(WaitUntil([&] { return desk.typed() == "10.0" && desk.box()->lineEdit()->cursorPosition() == 2; }));
    for (const auto& found : {kAce, std::vector<lobby::FoundHost>{{"ace", "10.0.0.1"}, {"bo", "10.0.0.2"}},
                              std::vector<lobby::FoundHost>{{"bo", "10.0.0.2"}}}) {
        desk.find(found);
        EXPECT_EQ(desk.typed(), "10.0");
        EXPECT_EQ(desk.box()->lineEdit()->cursorPosition(), 2);
        EXPECT_EQ(desk.dialog().txtAddress.text(), "10.0");
        EXPECT_TRUE(desk.box()->hasFocus());
    }
    Type("9");
    EXPECT_TRUE(WaitUntil([&] { return desk.dialog().txtAddress.text() == "109.0"; })) << desk.typed().toStdString();

    // Typing that matches opens the typing list; a click on Host! closes it and hosts.
    Desktop->tap(kEnd);
    for (int i = 0; i < 5; ++i) Desktop->tap(kBackSpace);
    Type("bo");
    ASSERT_TRUE(WaitUntil([&] { return desk.box()->typingList()->popup()->isVisible(); })) << desk.typed().toStdString();
    EXPECT_EQ(desk.typed(), "bo");
    ASSERT_TRUE(ClickOn(desk.button(desk.dialog(), desk.dialog().cmdListen)));
    EXPECT_TRUE(WaitUntil([&] { return desk.widget(desk->frmChatS())->isVisible(); }))
        << "a click on Host! with the typing list open only closed the list";
    EXPECT_TRUE(desk.noListShown());
}

// A host that stops hosting leaves the open list at once; a click on Host! while the list
// is open closes it and hosts.
TEST(ReturningPlayer, AHostThatStopsHostingLeavesTheOpenList) {
    app::KeepLastAddress("127.0.0.1");
    Ports ports;
    Player desk(ports.chat, ports.game, {{"ace", "10.0.0.1"}, {"bo", "10.0.0.2"}});
    ASSERT_TRUE(desk.openDialog());
    ASSERT_TRUE(ClickOn(desk.box(), Arrow(desk.box())));
    ASSERT_TRUE(WaitUntil([&] { return desk.box()->view()->isVisible(); }));
    ASSERT_TRUE(WaitUntil([&] { return desk.rows().size() == 3; }));
    desk.find(kAce);
    EXPECT_EQ(desk.rows(), (QStringList{"ace at 10.0.0.1", "joined last: 127.0.0.1"}));
    EXPECT_TRUE(desk.box()->view()->isVisible());
    EXPECT_EQ(desk.typed(), "");
    Shot("list-after-a-host-went");

    ASSERT_TRUE(ClickOn(desk.button(desk.dialog(), desk.dialog().cmdListen)));
    EXPECT_TRUE(WaitUntil([&] { return desk.widget(desk->frmChatS())->isVisible(); }))
        << "a click on Host! with the list open only closed the list";
    EXPECT_TRUE(desk.noListShown());
}
