/*
 * Finds a window's spot by trying a small grid of corners taken from the edges of the screen and
 * of the surrounding rectangles, and keeping the one of least cost, with no state held between
 * calls.
 */
#include "app/view/placement.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace app {
namespace {

// The least height of a title bar (also where the desktop draws none), and how much of its
// right end the buttons take.
constexpr int kTitleHeight = 24;
constexpr int kButtonsInTitle = 3;

}  // namespace

// Sums rectangle by rectangle, so a part where two of them overlap counts twice.
int64_t CoveredArea(const QRect& r, const std::vector<QRect>& of) {
    int64_t area = 0;
    for (const QRect& o : of) {
        const QRect both = r.intersected(o);
        if (!both.isEmpty()) area += int64_t(both.width()) * both.height();
    }
    return area;
}

QPoint PlaceBeside(QSize outer, QPoint now, const Surroundings& around) {
    const QRect& screen = around.screen;
    // QRect's right() is its last pixel, hence the + 1: a screen 0..1919 and a width of 400 give
    // 1520. The max keeps the clamp's bounds in order when the window is larger than the screen.
    const int lastX = std::max(screen.left(), screen.right() + 1 - outer.width());
    const int lastY = std::max(screen.top(), screen.bottom() + 1 - outer.height());
    // The best place lies against an edge of the screen or of something to keep clear.
    std::vector<int> xs = {screen.left(), lastX, now.x()}, ys = {screen.top(), lastY, now.y()};
    for (const std::vector<QRect>* rects : {&around.windows, &around.inSight})
        for (const QRect& r : *rects) {
            xs.push_back(r.right() + 1);
            xs.push_back(r.left() - outer.width());
            ys.push_back(r.bottom() + 1);
            ys.push_back(r.top() - outer.height());
        }
    QPoint best = now;
    std::tuple<int64_t, int64_t, int64_t> bestCost{INT64_MAX, INT64_MAX, INT64_MAX};
    for (int x : xs)
        for (int y : ys) {
            const QPoint at(std::clamp(x, screen.left(), lastX), std::clamp(y, screen.top(), lastY));
            const QRect placed(at, outer);
            const QPoint away = at - now;
            // Tuples compare from the left: one pixel in sight outweighs any overlap of windows,
            // and distance, left squared, only breaks ties.
            const std::tuple<int64_t, int64_t, int64_t> cost{CoveredArea(placed, around.inSight),
                                                             CoveredArea(placed, around.windows),
                                                             int64_t(away.x()) * away.x() + int64_t(away.y()) * away.y()};
            if (cost < bestCost) {
                bestCost = cost;
                best = at;
            }
        }
    return best;
}

QRect CloseButtonArea(const QRect& frame, const QRect& client) {
    // With no frame the difference is 0, so the area is 24 high and at most 72 wide, over the
    // client's own top.
    const int title = std::max(client.top() - frame.top(), kTitleHeight);
    const int width = std::min(frame.width(), kButtonsInTitle * title);
    return QRect(frame.right() + 1 - width, frame.top(), width, title);
}

}  // namespace app
