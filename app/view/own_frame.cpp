/*
 * Paints a caption bar and border around a window's client area and turns left presses on it into
 * a close or a system move. A press records whether it hit the close button, and the release acts
 * on that record.
 */
#include "app/view/own_frame.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace app {

bool OwnFrame::Needed() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// The base is constructed before client_, so the client is the later sibling and stacks above the
// frame.
OwnFrame::OwnFrame(QWidget* window) : QWidget(window), window_(window), client_(new QWidget(window)) {
    // Qt no longer erases the background, so paintEvent must fill the whole rect.
    setAttribute(Qt::WA_OpaquePaintEvent);
    client_->setAutoFillBackground(true);
}

void OwnFrame::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

// In a frame 200 wide this spans x 174 to 193; the caption's room ends at 150.
QRect OwnFrame::closeButton() const { return QRect(width() - kTitleHeight - 2, 2, kTitleHeight - 4, kTitleHeight - 4); }

void OwnFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool active = window_->isActiveWindow();
    p.fillRect(rect(), active ? QColor(70, 110, 170) : QColor(150, 150, 150));
    QFont bold = font();
    bold.setPointSizeF(9);
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::white);
    const QRect title(kBorder + 6, kBorder, width() - 2 * kTitleHeight - 8, kTitleHeight - kBorder);
    p.drawText(title, Qt::AlignVCenter | Qt::AlignLeft, p.fontMetrics().elidedText(caption_, Qt::ElideRight, title.width()));
    const QRect x = closeButton().adjusted(5, 5, -5, -5);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(x.topLeft(), x.bottomRight());
    p.drawLine(x.topRight(), x.bottomLeft());
}

void OwnFrame::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    closePressed_ = closeButton().contains(e->position().toPoint());
    // The compositor moves the window; a program cannot place itself on Wayland.
    if (!closePressed_ && window_->windowHandle()) window_->windowHandle()->startSystemMove();
}

void OwnFrame::mouseReleaseEvent(QMouseEvent* e) {
    // Sliding off the button before letting go cancels the close.
    if (closePressed_ && closeButton().contains(e->position().toPoint())) window_->close();
    closePressed_ = false;
}

}  // namespace app
