#include "app/view/zoom.h"

#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <cmath>

namespace app {
namespace {

// In the designed pixels of zoom 1 (15 twips each). The field's client area, which the
// player sees of the game; the largest window with the designed frame (45 twips at each
// side and the bottom, 330 at the top): The Barracks are the widest, the fields the tallest.
constexpr int kFieldClientHeight = 3195 / 15;
constexpr int kWidestOuterWidth = (7305 + 90) / 15;
constexpr int kTallestOuterHeight = (3195 + 375) / 15;
constexpr int kLargestFactor = 64;  // far beyond any screen; keeps the arithmetic small

QSettings& Settings() {
    static QSettings settings(QStringLiteral("zorbex"), QStringLiteral("zorbex"));
    return settings;
}

QSize Logical(const ScreenArea& s) {
    const double ratio = s.pixelRatio > 0 ? s.pixelRatio : 1.0;
    return QSize(static_cast<int>(std::floor(s.available.width() / ratio)),
                 static_cast<int>(std::floor(s.available.height() / ratio)));
}

}  // namespace

ScreenArea ScreenArea::Of(const QScreen& screen) {
    // Qt gives the area in the desktop's logical pixels.
    const double ratio = screen.devicePixelRatio();
    const QSize logical = screen.availableGeometry().size();
    return {QSize(static_cast<int>(std::lround(logical.width() * ratio)),
                  static_cast<int>(std::lround(logical.height() * ratio))),
            ratio};
}

int LargestZoom(const ScreenArea& screen) {
    const QSize area = Logical(screen);
    const int factor = std::min(area.width() / kWidestOuterWidth, area.height() / kTallestOuterHeight);
    return std::clamp(factor, 1, kLargestFactor);
}

int ZoomForScreen(const ScreenArea& screen) {
    const int comfortable = Logical(screen).height() * 2 / 3 / kFieldClientHeight;
    return std::clamp(comfortable, 1, LargestZoom(screen));
}

std::optional<int> RememberedZoom() {
    bool ok = false;
    const int factor = Settings().value(QStringLiteral("zoom")).toInt(&ok);
    if (!ok || factor < 1 || factor > kLargestFactor) return std::nullopt;
    return factor;
}

void RememberZoom(std::optional<int> factor) {
    if (factor)
        Settings().setValue(QStringLiteral("zoom"), *factor);
    else
        Settings().remove(QStringLiteral("zoom"));
    Settings().sync();
}

}  // namespace app
