/*
 * Computes whole zoom factors from a screen's area and the windows' designed sizes, and keeps a
 * chosen factor in QSettings. Device pixels are first brought back to logical ones, then divided
 * by designed pixels, and the suggested factor is capped by the largest that fits. The stored
 * factor is checked only for its range, not against a screen.
 */
#include "app/view/zoom.h"

#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <cmath>

namespace app {
namespace {

constexpr int kTwipsPerPixel = 15;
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

DesignedSizes DesignedSizes::Of(const std::vector<const ui::Window*>& windows) {
    DesignedSizes sizes{QSize(1, 1), 1};
    for (const ui::Window* w : windows) {
        // Width and height grow separately, so the result may match no single window.
        sizes.largestOuter = sizes.largestOuter.expandedTo(
            QSize(w->outerWidth() / kTwipsPerPixel, w->outerHeight() / kTwipsPerPixel));
        sizes.tallestClient = std::max(sizes.tallestClient, w->clientHeight / kTwipsPerPixel);
    }
    return sizes;
}

int LargestZoom(const ScreenArea& screen, const DesignedSizes& windows) {
    const QSize area = Logical(screen);
    const QSize outer = windows.largestOuter.expandedTo(QSize(1, 1));
    // Integer division rounds down, so the tighter direction decides: 1920x1040 over 320x240 gives
    // min(6, 4) = 4.
    const int factor = std::min(area.width() / outer.width(), area.height() / outer.height());
    return std::clamp(factor, 1, kLargestFactor);
}

int ZoomForScreen(const ScreenArea& screen, const DesignedSizes& windows) {
    // A logical height of 1080 and a client of 213 give 720 / 213 = 3.
    const int comfortable = Logical(screen).height() * 2 / 3 / std::max(windows.tallestClient, 1);
    // LargestZoom is at least 1, which keeps the clamp's bounds in order.
    return std::clamp(comfortable, 1, LargestZoom(screen, windows));
}

std::optional<int> RememberedZoom() {
    bool ok = false;
    const int factor = Settings().value(QStringLiteral("zoom")).toInt(&ok);
    // A missing or non-numeric entry leaves ok false and counts as no choice.
    if (!ok || factor < 1 || factor > kLargestFactor) return std::nullopt;
    return factor;
}

void RememberZoom(std::optional<int> factor) {
    if (factor)
        Settings().setValue(QStringLiteral("zoom"), *factor);
    else
        Settings().remove(QStringLiteral("zoom"));
    // Writes the change out now instead of waiting for QSettings to do it later.
    Settings().sync();
}

}  // namespace app
