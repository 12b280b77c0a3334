// Where the program puts a window that a game starts in: beside the windows already shown,
// so that the step a player takes next (a lobby's Challenge / Ready, a window's close
// button) stays in sight. In the desktop's logical pixels, frames included.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <vector>

namespace app {

struct Surroundings {
    QRect screen;                 // the screen's free area
    std::vector<QRect> windows;   // the other windows shown
    std::vector<QRect> inSight;   // what must stay in sight on them
};

// The top left corner for a window of `outer` size that stands at `now`: within the
// screen, covering none of what must stay in sight where it can (else as little as it
// can), over as little of the other windows as it can (right of them or below them where
// the screen has room), and of the places that do as well, the nearest.
QPoint PlaceBeside(QSize outer, QPoint now, const Surroundings& around);

// How much of `of` the rectangle covers, in square pixels.
int64_t CoveredArea(const QRect& r, const std::vector<QRect>& of);

// The right end of a window's title bar, where its close button is; a window without a
// frame of the desktop's is given a title bar's height all the same.
QRect CloseButtonArea(const QRect& frame, const QRect& client);

}  // namespace app
