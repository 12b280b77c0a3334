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

// The model's texts are bytes, one Latin-1 character each: the one conversion from the
// model to Qt, and the one back. A character outside Latin-1 comes back as "?".
inline QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string ModelText(const QString& s) {
    const QByteArray bytes = s.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

inline QColor ColorOr(const ui::Color& c, const QColor& fallback) {
    return c.isDefault ? fallback : QColor(c.r, c.g, c.b);
}

}  // namespace app
