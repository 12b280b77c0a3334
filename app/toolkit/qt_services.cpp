#include "app/toolkit/qt_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <cstdio>
#include <cstdlib>

#include "app/toolkit/qt_convert.h"

namespace app {
namespace {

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

ui::BoxAnswer QtMessageBoxes::show(const ui::Window& over, const std::string& text, const std::string& title,
                                   ui::BoxButtons buttons, ui::BoxIcon icon) {
    if (beforeShow_) beforeShow_();
    // Over the window it belongs to, which has the keyboard again once it is answered.
    QPointer<QWidget> owner = owner_ ? owner_(over) : nullptr;
    std::unique_ptr<QMessageBox> owned =
        buttons == ui::BoxButtons::YesNo ? std::make_unique<YesNoBox>() : std::make_unique<QMessageBox>();
    QMessageBox& box = *owned;
    if (owner) box.setParent(owner, box.windowFlags() | Qt::Dialog);
    box.setTextFormat(Qt::PlainText);
    box.setText(Latin1(text));
    box.setWindowTitle(Latin1(title));
    box.setIcon(icon == ui::BoxIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon);
    if (buttons == ui::BoxButtons::Ok) box.setStandardButtons(QMessageBox::Ok);
    // A box sizes itself to its text alone: a short text would leave its title cut.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(WidthForTitle(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    const int answer = box.exec();
    owned.reset();
    if (owner && owner->isVisible()) {
        owner->activateWindow();
        owner->setFocus();
    }
    if (buttons == ui::BoxButtons::Ok) return ui::BoxAnswer::Ok;
    return answer == QMessageBox::Yes ? ui::BoxAnswer::Yes : ui::BoxAnswer::No;
}

void ImmediateProcessEnd::endNow() {
    // Nothing more of the program runs but what `first` takes back on this machine: no
    // handler, no send to a peer, no window's farewell.
    if (first_) first_();
    std::fflush(nullptr);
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
