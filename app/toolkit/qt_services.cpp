#include "app/toolkit/qt_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QSize>
#include <QStyle>
#include <algorithm>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <cstdio>
#include <cstdlib>

#include "app/toolkit/qt_convert.h"

namespace app {
namespace {

// About where a box wraps its text at the desktop's own size.
constexpr int kWrapWidthAtZoom1 = 420;

// A box that asks Yes or No takes only those two answers: Escape and the frame's close
// button would otherwise count as No, and on the lose box No ends the program.
// It is often raised while the player steers: the arrow keys do not move the focus
// from Yes, and a key held as it opens (its repeats) answers nothing. Enter is Yes; Y
// and N answer by their letters; a click answers either.
class YesNoBox : public QMessageBox {
public:
    YesNoBox() {
        setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        setDefaultButton(QMessageBox::Yes);
        for (QAbstractButton* b : buttons()) {
            b->setFocusPolicy(Qt::NoFocus);
            b->installEventFilter(this);
        }
    }

protected:
    // Keys that reach a button first: an arrow would move the focus, a repeat would answer.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (key->isAutoRepeat()) return true;
            switch (key->key()) {
            case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down: return true;
            default: break;
            }
        }
        return QMessageBox::eventFilter(watched, e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->matches(QKeySequence::Cancel) || e->isAutoRepeat()) return;
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

}  // namespace

int QtMessageBoxes::WidthForTitle(const QString& title) {
    // A frame draws its title in a bold face of about the application's size, with an
    // icon and up to three buttons of a title bar's height beside it.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    return metrics.horizontalAdvance(title) + 6 * metrics.height() + 40;
}

QtMessageBoxes::~QtMessageBoxes() { delete open_.data(); }

void QtMessageBoxes::open(const ui::Window& over, const std::string& text, const std::string& title,
                          ui::BoxButtons buttons, ui::BoxIcon icon, Answered answered) {
    if (beforeShow_) beforeShow_();
    // Over the window it belongs to, which has the keyboard again once it is answered.
    QPointer<QWidget> owner = owner_ ? owner_(over) : nullptr;
    QMessageBox* made = buttons == ui::BoxButtons::YesNo ? new YesNoBox() : new QMessageBox();
    QMessageBox& box = *made;
    open_ = made;
    if (owner) box.setParent(owner, box.windowFlags() | Qt::Dialog);
    box.setTextFormat(Qt::PlainText);
    box.setText(Latin1(text));
    box.setWindowTitle(Latin1(title));
    box.setIcon(icon == ui::BoxIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon);
    if (buttons == ui::BoxButtons::Ok) box.setStandardButtons(QMessageBox::Ok);
    // At the windows' zoom: the text, the buttons and the icon as much larger as the game,
    // and the box as much wider (a box wraps its text at a width of its own, which knows
    // nothing of the zoom), within the screen it opens on.
    int width = WidthForTitle(box.windowTitle());
    if (const int zoom = zoom_ ? zoom_() : 1; zoom > 1) {
        QFont font = QApplication::font();
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * zoom);
        else
            font.setPixelSize(font.pixelSize() * zoom);
        box.setFont(font);
        if (icon == ui::BoxIcon::Information) {
            const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box) * zoom;
            box.setIconPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, &box).pixmap(side));
        }
        // The style's small icon on each button, as much larger as its text: the button asks
        // its icon for a pixmap at that size, which the style's icons hold, so it stays sharp.
        for (QAbstractButton* b : box.buttons()) {
            if (b->icon().isNull()) continue;
            const int side = b->style()->pixelMetric(QStyle::PM_ButtonIconSize, nullptr, b) * zoom;
            b->setIconSize(QSize(side, side));
        }
        const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        const int oneLine = QFontMetrics(font).horizontalAdvance(box.text()) + 8 * QFontMetrics(font).height();
        width = std::max(width, std::min({oneLine, kWrapWidthAtZoom1 * zoom,
                                          screen ? screen->availableGeometry().width() * 9 / 10 : oneLine}));
    }
    // A box sizes itself to its text alone: a short text would leave its title cut.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    // Window-modal, and no loop of its own: the answer comes as the box finishes, in the
    // program's one event loop.
    QObject::connect(made, &QDialog::finished, made, [made, owner, buttons, answered = std::move(answered)] {
        const bool yes = made->standardButton(made->clickedButton()) == QMessageBox::Yes;
        made->hide();
        made->deleteLater();
        if (owner && owner->isVisible()) {
            owner->activateWindow();
            owner->setFocus();
        }
        if (!answered) return;
        if (buttons == ui::BoxButtons::Ok)
            answered(ui::BoxAnswer::Ok);
        else
            answered(yes ? ui::BoxAnswer::Yes : ui::BoxAnswer::No);
    });
    box.open();
}

void ImmediateProcessEnd::endNow() {
    // Nothing more of the program runs but what its services give back: no handler, no
    // send to a peer, no window's farewell.
    std::fflush(nullptr);
    for (const std::function<void()>& last : lasts_) last();
    std::_Exit(0);
}

void QtTimers::attach(ui::Timer& timer) {
    auto qtimer = std::make_unique<QTimer>();
    qtimer->setTimerType(Qt::PreciseTimer);
    qtimer->setInterval(timer.interval());
    QTimer* q = qtimer.get();
    QObject::connect(q, &QTimer::timeout, [&timer] {
        timer.fire();
    });
    timer.onChange = [q, &timer] {
        if (timer.enabled())
            q->start();
        else
            q->stop();
    };
    if (timer.enabled()) q->start();
    timers_.push_back(std::move(qtimer));
}

}  // namespace app
