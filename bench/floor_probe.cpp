// The toolkit's floor: a bare Qt widget of the field's size that repaints one glyph 50
// times a second, moving it a pixel each time. What showing the game costs is set
// against this.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Probe : public QWidget {
public:
    Probe() {
        setWindowTitle("floor probe");
        setFixedSize(312, 213);
        setAttribute(Qt::WA_OpaquePaintEvent);
        QObject::connect(&frame_, &QTimer::timeout, this, [this] {
            const QRect before = glyph();
            x_ = (x_ + 1) % (width() - 20);
            repaint(before.united(glyph()));
        });
        frame_.setTimerType(Qt::PreciseTimer);
        frame_.start(20);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.fillRect(e->rect(), Qt::black);
        p.setPen(Qt::white);
        p.drawText(glyph(), Qt::AlignLeft, QStringLiteral("\u264B"));
    }

private:
    QRect glyph() const { return {x_, 90, 20, 24}; }
    QTimer frame_;
    int x_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    Probe probe;
    probe.show();
    return application.exec();
}
