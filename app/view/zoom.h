// The program's zoom: every window drawn at a whole multiple of its designed size. The
// model keeps its twips; only the view multiplies. Which factor suits a screen, how far a
// screen lets it go, and the factor a player chose last.
#pragma once

#include <QSize>
#include <optional>

class QScreen;

namespace app {

// A screen as the zoom sees it: the area windows may take, in device pixels, and how many
// of those the desktop makes one of its logical pixels.
struct ScreenArea {
    QSize available;
    double pixelRatio = 1.0;
    static ScreenArea Of(const QScreen& screen);
};

// The largest factor at which a field window takes at most about two thirds of the
// screen's height, at least 1, and never beyond LargestZoom.
int ZoomForScreen(const ScreenArea& screen);
// The largest factor at which every window of the program, with its frame, fits the
// screen; at least 1.
int LargestZoom(const ScreenArea& screen);

// The factor the player set with the zoom keys, if any; forgotten again by Ctrl+0.
std::optional<int> RememberedZoom();
void RememberZoom(std::optional<int> factor);

}  // namespace app
