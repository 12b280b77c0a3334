// The Qt view, offscreen: what is drawn follows the model, input reaches the rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/symbol_font.h"
#include "qt_harness.h"

using namespace testing_support;

namespace {

struct View : ::testing::Test {
    TestMachine machine{OtherFreePort(1008), OtherFreePort(1009), true};
    field::FieldWindow& form() { return machine->Form1(); }
    QWidget* widget(const ui::Window& w) { return machine->view()->widgetOf(w); }
    QLabel* labelShowing(QWidget* window, const QString& text) {
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->text() == text) return l;
        return nullptr;
    }
    void key(QWidget* w, QEvent::Type type, int qtKey, bool repeat = false) {
        QKeyEvent e(type, qtKey, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(w, &e);
    }
};

}  // namespace

TEST_F(View, HostFieldAsDesigned) {
    QWidget* w = widget(form());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Zorbex - Player 1");
    EXPECT_EQ(w->size(), QSize(312, 213));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);

    QLabel* ship = labelShowing(w, "<l|^|l>");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->geometry(), QRect(144, 192, 33, 17));
    EXPECT_EQ(ship->textFormat(), Qt::PlainText);
    QLabel* exit = labelShowing(w, "Exit");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    EXPECT_EQ(exit->palette().color(QPalette::Window), QColor(128, 64, 64));
    EXPECT_TRUE(exit->autoFillBackground());
    QLabel* level = labelShowing(w, "1");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->frameShape(), QFrame::Box);
    // The saucers: the symbol font's "a" drawn as its look-alike.
    int saucers = 0;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text() == QString(QChar(0x264B)) && l->isVisibleTo(w)) ++saucers;
    EXPECT_EQ(saucers, 8);
}

TEST_F(View, SymbolStandInCoversTheTable) {
    QFont font(app::kSymbolStandIn);
    QFontMetrics metrics(font);
    const QString symbols = app::MappedSymbols();
    for (char32_t c : symbols.toUcs4()) EXPECT_TRUE(metrics.inFontUcs4(c)) << std::hex << unsigned(c);
    EXPECT_EQ(app::SymbolText("a(^"), QString::fromUcs4(U"\u264B\u260E\u2648"));
}

TEST_F(View, DrawingFollowsTheModel) {
    QWidget* w = widget(form());
    form().Timer1.stop();
    form().lblShip[0].setLeft(3000);
    form().lblSaucerz[0].caption = "b";
    form().lblSaucerz[1].visible = false;
    machine->sync();
    EXPECT_EQ(labelShowing(w, "<l|^|l>")->x(), 200);
    EXPECT_NE(labelShowing(w, QString(QChar(0x264C))), nullptr);
    int shown = 0;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text() == QString(QChar(0x264B)) && l->isVisibleTo(w)) ++shown;
    EXPECT_EQ(shown, 6);
    form().hide();
    machine->sync();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(View, KeysReachTheRulesAndRepeatReleasesAreDropped) {
    QWidget* w = widget(form());
    form().Timer1.stop();
    key(w, QEvent::KeyPress, Qt::Key_Left);
    EXPECT_EQ(form().play.ship[0].moveLeft, field::kTrue);
    key(w, QEvent::KeyRelease, Qt::Key_Left, true);
    key(w, QEvent::KeyPress, Qt::Key_Left, true);
    EXPECT_EQ(form().play.ship[0].moveLeft, field::kTrue);
    key(w, QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_EQ(form().play.ship[0].moveLeft, 0);
    key(w, QEvent::KeyPress, Qt::Key_Up);
    EXPECT_TRUE(form().lblLasers[0].visible);
}

TEST_F(View, CommandLabelsAreClickable) {
    QWidget* w = widget(form());
    QLabel* help = labelShowing(w, "?");
    ASSERT_NE(help, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(help, &press);
    ASSERT_EQ(machine.boxes.shown.size(), 1u);
    EXPECT_EQ(machine.boxes.shown[0].title, "Help?");
    QMouseEvent net(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(labelShowing(w, "net"), &net);
    EXPECT_FALSE(form().Timer1.enabled());
    QWidget* dialog = widget(machine->frmNetgame());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Zorbex - net game");
    EXPECT_EQ(dialog->size(), QSize(312, 213));
}

TEST_F(View, ClosingAWindowRunsNoHandler) {
    QWidget* w = widget(form());
    w->close();
    EXPECT_FALSE(form().shown());
    EXPECT_TRUE(machine.boxes.shown.empty());
    EXPECT_EQ(machine.processEnd.calls, 0);
    machine->sync();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(View, LobbyTypingSendsWithEnter) {
    lobby::ChatLobby& lobby = machine->frmChatC();
    lobby.show();
    machine->sync();
    QWidget* w = widget(lobby);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "The Barracks Client");
    EXPECT_EQ(w->size(), QSize(487, 199));
    auto edits = w->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    QLineEdit* input = edits[0];
    QLineEdit* name = edits[1];
    name->setFocus();
    for (QChar c : QString("ace")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(name, &press);
    }
    EXPECT_EQ(lobby.txtName.text(), "ace");
    QKeyEvent type(QEvent::KeyPress, 0, Qt::NoModifier, "<b>hi</b>");
    QApplication::sendEvent(input, &type);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(input, &enter);
    EXPECT_EQ(lobby.txtChats.text(), "ace: <b>hi</b>\r\n");
    EXPECT_EQ(input->text(), "");
    auto* transcript = w->findChild<QPlainTextEdit*>();
    ASSERT_NE(transcript, nullptr);
    EXPECT_TRUE(transcript->isReadOnly());
    // Shown as typed, never as markup.
    EXPECT_TRUE(WaitUntil([&] { return transcript->toPlainText().contains("<b>hi</b>"); }));
}
