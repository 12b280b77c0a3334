// Time from the start of main to the first drawn frame of the host field (target < 300 ms).
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "app/program.h"

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QElapsedTimer& clock, QWidget* window) : clock_(clock), window_(window) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        // Installed on the application, the filter sees the events of every object, so it picks
        // out the first paint of the window or of a widget inside it.
        if (e->type() == QEvent::Paint && !seen_ && w && (w == window_ || window_->isAncestorOf(w))) {
            seen_ = true;
            std::printf("start to first drawn frame: %lld ms (target < 300 ms)\n",
                        static_cast<long long>(clock_.elapsed()));
            // Queued rather than called here, so that this paint event is still delivered before
            // the loop ends.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    const QElapsedTimer& clock_;
    QWidget* window_;
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    // Started before the QApplication, so the toolkit's own start-up counts too.
    clock.start();
    QApplication application(argc, argv);
    app::ProgramOptions options;
    options.zoom = 1;  // as the figures have always been taken
    app::Program program(options);
    FirstPaint filter(clock, program.view()->widgetOf(program.windows().Form1()));
    application.installEventFilter(&filter);
    program.start();
    // Ends the run after five seconds if no paint arrives; nothing is printed then.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(0); });
    return application.exec();
}
