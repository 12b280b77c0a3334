// From the model's units and texts to Qt's.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <cmath>
#include <string>

#include "ui/window_model.h"

namespace app {

// Twips to logical pixels at 96 dpi; Qt scales those for the screen.
inline int Pixels(float twips) { return static_cast<int>(std::lround(twips / 15.0f)); }

inline QRect PixelRect(const ui::Placed& p) {
    return QRect(Pixels(p.left()), Pixels(p.top()), Pixels(p.width()), Pixels(p.height()));
}

// The model's texts are bytes, one character each.
inline QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

inline QColor ColorOr(const ui::Color& c, const QColor& fallback) {
    return c.isDefault ? fallback : QColor(c.r, c.g, c.b);
}

}  // namespace app
