// From the model's units and texts to Qt's.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cmath>
#include <string>

#include "ui/window_model.h"

namespace app {

// Twips to logical pixels: 15 twips to a pixel at 96 dpi, times the program's zoom (a
// whole factor); Qt scales those for the screen. The one place where the model's units
// become the toolkit's. A place from outside text may be far beyond any screen: it stays
// far off, without an out-of-range conversion.
inline int Pixels(float twips, int zoom) {
    constexpr float kFarOff = 1.0e6f;
    const float pixels = std::clamp(twips * static_cast<float>(zoom) / 15.0f, -kFarOff, kFarOff);
    if (std::isnan(pixels)) return 0;
    return static_cast<int>(std::lround(pixels));
}

inline QRect PixelRect(const ui::Placed& p, int zoom) {
    return QRect(Pixels(p.left(), zoom), Pixels(p.top(), zoom), Pixels(p.width(), zoom), Pixels(p.height(), zoom));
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
