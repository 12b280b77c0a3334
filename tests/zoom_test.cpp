// The zoom of every window, offscreen: the factor a screen suggests, every window drawn
// at a whole multiple of its designed size with its text fitting as at 1, and a game for
// two between a side at 1 and a side at 3.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPaintEvent>
#include <QScreen>
#include <QWindow>

#include "app/view/label_canvas.h"
#include "app/toolkit/qt_convert.h"
#include "app/view/zoom.h"
#include "qt_harness.h"

using namespace testing_support;

namespace {

struct ScreenCase {
    QSize available;  // device pixels
    double pixelRatio;
    int suggested;
    int largest;
};

// Every window of a machine that the player can meet, shown.
std::vector<ui::Window*> EveryWindow(TestMachine& m) {
    for (ui::Window* w : std::initializer_list<ui::Window*>{&m->frmNetgame(), &m->frmChatS(), &m->frmChatC()}) w->show();
    m.sync();
    return {&m->Form1(), &m->frmNetgame(), &m->frmChatS(), &m->frmChatC()};
}

// How many characters of a label's text its rectangle shows whole, drawn in its font.
int WholeCharacters(const app::LabelCanvas::Drawn& d) {
    const QFontMetricsF metrics(d.font);
    int n = 0;
    while (n < d.text.size() && metrics.horizontalAdvance(d.text.left(n + 1)) <= d.rect.width()) ++n;
    return n;
}

void Click(QWidget* window, QPoint at) {
    QWidget* target = window->childAt(at);
    ASSERT_NE(target, nullptr);
    const QPointF local = target->mapFrom(window, at);
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

}  // namespace

TEST(Zoom, TheFactorThatSuitsEachScreen) {
    // The field window's client area is 312 x 213 at 1: it may take about two thirds of
    // the height. The Barracks with their frame (493 wide) and a field with its frame
    // (238 high) must fit whole. A desktop that scales already counts in its own pixels.
    const ScreenCase cases[] = {
        {{1920, 1080}, 1, 3, 3},
        {{1920, 1048}, 1, 3, 3},  // a panel takes 32 rows
        {{3840, 2160}, 1, 6, 7},
        {{3840, 2160}, 2, 3, 3},  // the desktop doubles already
        {{2880, 1800}, 2, 2, 2},
        {{3000, 2000}, 1.5, 4, 4},
        {{2560, 1440}, 1, 4, 5},
        {{1366, 768}, 1, 2, 2},
        {{1280, 800}, 1, 2, 2},
        {{800, 600}, 1, 1, 1},
        {{320, 240}, 1, 1, 1},  // too small even at 1: still 1
        {{1080, 1920}, 1, 2, 2},  // portrait: The Barracks' width decides
        {{5120, 1440}, 1, 4, 6},
        {{7680, 4320}, 1, 13, 15},
    };
    // The sizes as the windows themselves give them, every window of a machine.
    TestMachine m(OtherFreePort(1008), OtherFreePort(1009), false);
    std::vector<const ui::Window*> windows = {&m->Form1(), &m->Form2(), &m->frmNetgame(), &m->frmChatS(),
                                              &m->frmChatC()};
    const app::DesignedSizes sizes = app::DesignedSizes::Of(windows);
    EXPECT_EQ(sizes.largestOuter, QSize(493, 238));
    EXPECT_EQ(sizes.tallestClient, 213);
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.available.width() << "x" << c.available.height() << " at "
                                        << c.pixelRatio);
        const app::ScreenArea screen{c.available, c.pixelRatio};
        EXPECT_EQ(app::ZoomForScreen(screen, sizes), c.suggested);
        EXPECT_EQ(app::LargestZoom(screen, sizes), c.largest);
    }
}

TEST(Zoom, EveryWindowAtThreeIsThreeTimesItsSizeAtOneWithItsTextFittingAsThere) {
    TestMachine one(OtherFreePort(1008), OtherFreePort(1009), true, nullptr, 1);
    TestMachine three(OtherFreePort(1008), OtherFreePort(1009), true, nullptr, 3);
    const std::vector<ui::Window*> at1 = EveryWindow(one), at3 = EveryWindow(three);
    EXPECT_EQ(three.view()->widgetOf(three->Form1())->size(), QSize(936, 639));
    for (size_t i = 0; i < at1.size(); ++i) {
        SCOPED_TRACE(at1[i]->caption);
        QWidget* w1 = one.view()->widgetOf(*at1[i]);
        QWidget* w3 = three.view()->widgetOf(*at3[i]);
        EXPECT_EQ(w3->size(), w1->size() * 3);
        // Boxes and buttons, in their places.
        const auto children1 = w1->findChildren<QWidget*>(), children3 = w3->findChildren<QWidget*>();
        for (QWidget* c1 : children1) {
            if (!qobject_cast<QLineEdit*>(c1) && !qobject_cast<QPushButton*>(c1) && !qobject_cast<QPlainTextEdit*>(c1) &&
                !qobject_cast<QComboBox*>(c1))
                continue;
            if (qobject_cast<QComboBox*>(c1->parentWidget())) continue;  // the box's own line, placed by its style
            QWidget* c3 = children3.at(children1.indexOf(c1));
            EXPECT_EQ(c3->geometry(), QRect(c1->geometry().topLeft() * 3, c1->geometry().size() * 3))
                << c1->metaObject()->className();
            EXPECT_NEAR(c3->font().pointSizeF(), 3 * c1->font().pointSizeF(), 0.01);
        }
        const app::LabelCanvas* canvas1 = one.view()->canvasOf(*at1[i]);
        const app::LabelCanvas* canvas3 = three.view()->canvasOf(*at3[i]);
        for (size_t k = 0; k < at1[i]->controls().size(); ++k) {
            const ui::Label* l1 = at1[i]->controls()[k].label();
            if (!l1) continue;
            const ui::Label* l3 = at3[i]->controls()[k].label();
            SCOPED_TRACE(l1->caption);
            const app::LabelCanvas::Drawn& d1 = *canvas1->drawnOf(*l1);
            const app::LabelCanvas::Drawn& d3 = *canvas3->drawnOf(*l3);
            EXPECT_EQ(d3.rect, QRect(d1.rect.topLeft() * 3, d1.rect.size() * 3));
            if (d1.text.isEmpty()) continue;
            // Drawn at about three times the size, never wider than three times (one drawn
            // closer together to fit its label at 1 fills its label at 3 as far as it may).
            EXPECT_NEAR(d3.font.pointSizeF(), 3 * d1.font.pointSizeF(), 0.2 * 3 * d1.font.pointSizeF());
            EXPECT_LE(QFontMetricsF(d3.font).horizontalAdvance(d3.text),
                      d1.font.letterSpacing() < 0 ? d3.rect.width()
                                                  : 3 * QFontMetricsF(d1.font).horizontalAdvance(d1.text) + 0.01);
            EXPECT_GE(WholeCharacters(d3), WholeCharacters(d1));
        }
    }
    // The row of badges shows its last one whole.
    const auto& badges = *three.view()->canvasOf(three->frmNetgame())->drawnOf(three->frmNetgame().Label3);
    EXPECT_EQ(WholeCharacters(badges), badges.text.size());
    // The model does not know: the rules' field is the same size.
    EXPECT_EQ(three->Form1().FieldWidth(), 4770);
    EXPECT_EQ(three->Form1().FieldHeight(), 3570);
}

TEST(Zoom, ChangingTheFactorDrawsEveryWindowAnewAndClicksLandOnTheNewPlaces) {
    TestMachine m(OtherFreePort(1008), OtherFreePort(1009), true, nullptr, 1);
    field::FieldWindow& form = m->Form1();
    form.Timer1.stop();
    QWidget* field = m.view()->widgetOf(form);
    m.sync();
    const QImage atOne = field->grab().toImage();
    m.view()->setZoom(2);
    EXPECT_EQ(m.view()->zoom(), 2);
    EXPECT_EQ(field->size(), QSize(624, 426));
    // A window first shown after the change comes at the new factor.
    const QRect net = m.view()->canvasOf(form)->drawnOf(form.lblNetgame)->rect;
    EXPECT_EQ(net, app::PixelRect(form.lblNetgame, 2));
    Click(field, net.center());
    EXPECT_FALSE(form.Timer1.enabled());
    ASSERT_TRUE(m->frmNetgame().shown());
    m.sync();
    EXPECT_EQ(m.view()->widgetOf(m->frmNetgame())->size(), QSize(624, 426));
    const QImage atTwo = field->grab().toImage();
    EXPECT_EQ(atTwo.size(), atOne.size() * 2);
    // Back at 1, the field looks as it did.
    m.view()->setZoom(1);
    m.sync();
    EXPECT_EQ(field->size(), QSize(312, 213));
    EXPECT_EQ(field->grab().toImage(), atOne);
}

// A window that is shown again where it stood partly past its screen's edge (as a game's
// end hides the host field and a rematch shows it), or that grows there, comes back within
// the screen.
TEST(Zoom, AWindowShownOrGrownPastTheScreensEdgeComesBackOnIt) {
    TestMachine m(OtherFreePort(1008), OtherFreePort(1009), true, nullptr, 1);
    field::FieldWindow& form = m->Form1();
    QWidget* field = m.view()->widgetOf(form);
    m.sync();
    const QRect area = field->screen()->availableGeometry();
    const auto onScreen = [&] { return area.contains(field->frameGeometry()); };
    const QPoint pastTheCorner = area.bottomRight() - QPoint(100, 100);
    for (const char* how : {"shown again", "grown"}) {
        SCOPED_TRACE(how);
        m.view()->setZoom(1);
        m.sync();
        RunFor(600);  // past the moment in which the desktop places a window shown or grown
        field->move(pastTheCorner);
        ASSERT_FALSE(onScreen());
        if (std::string(how) == "grown") {
            m.view()->setZoom(2);
        } else {
            form.hide();
            m.sync();
            form.show();
        }
        m.sync();
        EXPECT_TRUE(WaitUntil(onScreen, 3000)) << field->frameGeometry().x() << "," << field->frameGeometry().y();
    }
    // The player's own move, later, is left as it is.
    RunFor(600);
    field->move(pastTheCorner);
    RunFor(50);
    EXPECT_EQ(field->frameGeometry().topLeft(), pastTheCorner);
}

TEST(Zoom, AGameForTwoBetweenASideAtOneAndASideAtThreeAgrees) {
    for (const auto& [hostZoom, clientZoom] : {std::pair{1, 1}, std::pair{1, 3}, std::pair{3, 1}}) {
        SCOPED_TRACE(testing::Message() << "host at " << hostZoom << ", client at " << clientZoom);
        const uint16_t chatPort = FreePort(), gamePort = OtherFreePort(chatPort);
        TestMachine hosting(chatPort, gamePort, true, nullptr, hostZoom);
        TestMachine joining(chatPort, gamePort, true, nullptr, clientZoom);
        ASSERT_TRUE(StartGameForTwo(hosting, joining));
        field::FieldWindow& host = hosting->Form1();
        field::FieldWindow& client = joining->Form2();
        // Each player steers and fires on their own field.
        host.KeyDown(field::kKeyLeft);
        client.KeyDown(field::kKeyRight);
        ASSERT_TRUE(WaitUntil([&] { return host.play.ship[1].moveRight == field::kTrue; }));
        ASSERT_TRUE(WaitUntil([&] { return client.play.ship[1].moveLeft == field::kTrue; }));
        RunFor(150);
        host.KeyUp(field::kKeyLeft);
        client.KeyUp(field::kKeyRight);
        client.KeyDown(field::kKeyUp);
        ASSERT_TRUE(WaitUntil([&] {
            return client.play.ship[1].moveLeft == 0 && host.play.ship[1].moveRight == 0 &&
                   client.lblShip[1].left() == host.lblShip[0].left() &&
                   host.lblShip[1].left() == client.lblShip[0].left();
        }));
        // The saucers as the host places them, both fields standing still.
        host.Timer1.stop();
        client.Timer1.stop();
        hosting->Form1Game().SendSaucerPos();
        ASSERT_TRUE(WaitUntil([&] {
            for (int k = 0; k < 8; ++k)
                if (client.lblSaucerz[k].left() != host.lblSaucerz[k].left() ||
                    client.lblSaucerz[k].top() != host.lblSaucerz[k].top())
                    return false;
            return true;
        }));
        EXPECT_LT(host.lblShip[0].left(), 2160);
        EXPECT_GT(client.lblShip[0].left(), 2160);
        EXPECT_EQ(host.FieldWidth(), client.FieldWidth());
        EXPECT_EQ(host.FieldHeight(), client.FieldHeight());
        // Each side draws the same places at its own factor.
        hosting.sync();
        joining.sync();
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(hosting.view()->canvasOf(host)->drawnOf(host.lblSaucerz[k])->rect,
                      app::PixelRect(client.lblSaucerz[k], hostZoom)) << k;
            EXPECT_EQ(joining.view()->canvasOf(client)->drawnOf(client.lblSaucerz[k])->rect,
                      app::PixelRect(host.lblSaucerz[k], clientZoom)) << k;
        }
    }
}

namespace {

// The places a canvas's paints covered, and in how many rectangles at the most.
struct PaintedPieces : QObject {
    explicit PaintedPieces(QWidget* canvas) { canvas->installEventFilter(this); }
    QRegion covered;
    int mostPieces = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            const QRegion& r = static_cast<QPaintEvent*>(e)->region();
            covered += r;
            mostPieces = std::max(mostPieces, r.rectCount());
        }
        return false;
    }
};

}  // namespace

TEST(Zoom, AFrameOfChangesFarApartLeavesTheScreenAsTheModelIs) {
    // At 3 a frame whose changes lie far apart is painted as a few rectangles: what the
    // screen shows afterwards (the window's backing store, not a fresh drawing of the
    // widget) is what a drawing from scratch shows, with nothing stale between.
    TestMachine m(OtherFreePort(1008), OtherFreePort(1009), true, nullptr, 3);
    field::FieldWindow& form = m->Form1();
    form.Timer1.stop();
    QWidget* field = m.view()->widgetOf(form);
    auto* canvas = const_cast<app::LabelCanvas*>(m.view()->canvasOf(form));
    ASSERT_TRUE(WaitUntil([&] { return field->windowHandle() && field->windowHandle()->isExposed(); }));
    qint64 now = 0;
    canvas->setClock([&now] { return now; });
    now += 100;
    m.sync();
    const auto place = [&](const ui::Label& l) { return m.view()->canvasOf(form)->drawnOf(l)->rect; };
    std::vector<QRect> before = {place(form.lblSaucerz[0]), place(form.lblSaucerz[7]), place(form.lblShip[0])};
    form.lblSaucerz[0].place(0, 0, 495, 375);
    form.lblSaucerz[7].place(4185, 2000, 495, 375);
    now += 100;
    m.sync();
    PaintedPieces paints(canvas);
    before = {place(form.lblSaucerz[0]), place(form.lblSaucerz[7]), place(form.lblShip[0])};
    // Three small steps in three corners of the field.
    form.lblSaucerz[0].setLeft(form.lblSaucerz[0].left() + 45);
    form.lblSaucerz[7].setTop(form.lblSaucerz[7].top() + 100);
    form.lblShip[0].setLeft(form.lblShip[0].left() - 20);
    now += 100;
    m.sync();
    EXPECT_GT(paints.mostPieces, 1);
    for (const QRect& r : before) EXPECT_TRUE(paints.covered.contains(r)) << "an old place is left stale";
    for (const ui::Label* l : {&form.lblSaucerz[0], &form.lblSaucerz[7], &form.lblShip[0]})
        EXPECT_TRUE(paints.covered.contains(place(*l))) << "a new place is not drawn";
    const QImage onScreen = field->screen()->grabWindow(field->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawnAnew = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(onScreen.size(), drawnAnew.size());
    EXPECT_TRUE(onScreen == drawnAnew);
}

TEST(Zoom, EveryCaptionShowsWholeInItsLabelAtOneTwoThreeAndSix) {
    // The stand-in face is wider than the dialog font the places were designed for: the
    // net game dialog's row of badges, and a field's badges and ships, fit their labels
    // only with their letters a little closer together. Each label of the dialog and of
    // the lobbies lies in its window's client area too (a field's "?" lies partly below
    // it by design).
    for (const int zoom : {1, 2, 3, 6}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        TestMachine m(OtherFreePort(1008), OtherFreePort(1009), true, nullptr, zoom);
        for (ui::Window* w : EveryWindow(m)) {
            SCOPED_TRACE(w->caption);
            const app::LabelCanvas* canvas = m.view()->canvasOf(*w);
            const QRect client(QPoint(0, 0), QSize(app::Pixels(static_cast<float>(w->clientWidth), zoom),
                                                   app::Pixels(static_cast<float>(w->clientHeight), zoom)));
            EXPECT_EQ(canvas->size(), client.size());
            for (const ui::Control& c : w->controls()) {
                const ui::Label* l = c.label();
                if (!l || !l->visible || l->caption.empty()) continue;
                SCOPED_TRACE(l->caption);
                const app::LabelCanvas::Drawn& d = *canvas->drawnOf(*l);
                const int inset = d.look.border ? 3 * zoom : 0;
                EXPECT_LE(QFontMetricsF(d.font).horizontalAdvance(d.text) + inset, d.rect.width());
                // At about the window's size: fitted, not shrunk.
                if (l->font.size <= 0) {
                    EXPECT_GE(d.font.pointSizeF(), 0.8 * m.view()->widgetOf(*w)->font().pointSizeF());
                }
                if (w != &m->Form1()) {
                    EXPECT_TRUE(client.contains(d.rect)) << d.rect.x() << "," << d.rect.width();
                }
            }
        }
        // What the player sees: the row of badges drawn, its last one whole, with space
        // after it before the label ends.
        lobby::NetGameDialog& dialog = m->frmNetgame();
        const QRect row = m.view()->canvasOf(dialog)->drawnOf(dialog.Label3)->rect;
        const QImage drawn = m.view()->widgetOf(dialog)->grab(row).toImage();
        int inkRight = -1;
        for (int x = 0; x < drawn.width(); ++x)
            for (int y = 0; y < drawn.height(); ++y)
                if (drawn.pixelColor(x, y).lightness() < 100) inkRight = x;
        EXPECT_GT(inkRight, drawn.width() * 9 / 10);
        EXPECT_LT(inkRight, drawn.width() - 1) << inkRight << " of " << drawn.width();
        // A label that only grows or narrows gets the letters its new width asks for.
        const qreal fitted = m.view()->canvasOf(dialog)->drawnOf(dialog.Label3)->font.letterSpacing();
        EXPECT_LT(fitted, 0);
        dialog.Label3.setWidth(3840);
        m.sync();
        EXPECT_EQ(m.view()->canvasOf(dialog)->drawnOf(dialog.Label3)->font.letterSpacing(), 0);
        dialog.Label3.setWidth(3015);
        m.sync();
        EXPECT_EQ(m.view()->canvasOf(dialog)->drawnOf(dialog.Label3)->font.letterSpacing(), fitted);
    }
}
