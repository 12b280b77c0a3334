#include "app/qt_services.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "app/qt_convert.h"

namespace app {
namespace {

// A box that asks Yes or No takes only those two answers: Escape and the frame's close
// button would otherwise count as No, and on the lose box No ends the program.
class YesNoBox : public QMessageBox {
protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->matches(QKeySequence::Cancel)) return;
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

}  // namespace

ui::BoxAnswer QtMessageBoxes::show(const std::string& text, const std::string& title,
                                   ui::BoxButtons buttons, ui::BoxIcon icon) {
    if (beforeShow_) beforeShow_();
    std::unique_ptr<QMessageBox> owned =
        buttons == ui::BoxButtons::YesNo ? std::make_unique<YesNoBox>() : std::make_unique<QMessageBox>();
    QMessageBox& box = *owned;
    box.setTextFormat(Qt::PlainText);
    box.setText(Latin1(text));
    box.setWindowTitle(Latin1(title));
    box.setIcon(icon == ui::BoxIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon);
    if (buttons == ui::BoxButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int answer = box.exec();
    if (buttons == ui::BoxButtons::Ok) return ui::BoxAnswer::Ok;
    return answer == QMessageBox::Yes ? ui::BoxAnswer::Yes : ui::BoxAnswer::No;
}

void ImmediateProcessEnd::endNow() {
    // Nothing more of the program runs: no handler, no send, no window's farewell.
    std::fflush(nullptr);
    std::_Exit(0);
}

void QtTimers::attach(ui::Timer& timer) {
    auto qtimer = std::make_unique<QTimer>();
    qtimer->setTimerType(Qt::PreciseTimer);
    qtimer->setInterval(timer.interval());
    QTimer* q = qtimer.get();
    QObject::connect(q, &QTimer::timeout, [this, &timer] {
        timer.fire();
        if (afterEvent_) afterEvent_();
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
