/*
 * Paints one vector drawing at each listed size, bundles the results into a multi-size icon, and
 * registers that with the application.
 */
#include "app/view/game_icon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace app {

// On a 64-unit square. Shapes only, no text: it draws without a display.
QImage DrawGameIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the rounded corners stay unpainted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#1c1c3a"));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    QPainterPath dome;
    dome.moveTo(24, 22);
    // Starts at the dome's left end (24, 22) and sweeps clockwise over the top to (40, 22).
    dome.arcTo(QRectF(24, 14, 16, 16), 180, -180);
    dome.closeSubpath();
    p.setBrush(QColor("#8fd3ff"));
    p.drawPath(dome);
    p.setBrush(QColor("#c8c8e0"));
    p.drawEllipse(QPointF(32, 24), 18, 6);
    p.fillRect(QRectF(30, 33, 4, 10), QColor("#ffff00"));
    p.setBrush(QColor("#e03030"));
    p.drawPolygon(QPolygonF({QPointF(18, 56), QPointF(32, 44), QPointF(46, 56)}));
    return image;
}

QIcon GameIcon() {
    QIcon icon;
    // QPixmap, unlike QImage, needs a live QGuiApplication, so PresentApplication must run after
    // its construction.
    for (int size : kIconSizes) icon.addPixmap(QPixmap::fromImage(DrawGameIcon(size)));
    return icon;
}

void PresentApplication() {
    QGuiApplication::setApplicationName("zorbex");
    QGuiApplication::setDesktopFileName(kDesktopEntry);
    QGuiApplication::setWindowIcon(GameIcon());
}

}  // namespace app
