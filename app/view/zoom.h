// The program's zoom: every window drawn at a whole multiple of its designed size. The
// model keeps its twips; only the view multiplies. Which factor suits a screen, how far a
// screen lets it go, and the factor a player chose last.
#pragma once

#include <QSize>
#include <optional>
#include <vector>

#include "ui/window_model.h"

class QScreen;

namespace app {

// A screen as the zoom sees it: the area windows may take, in device pixels, and how many
// of those the desktop makes one of its logical pixels.
struct ScreenArea {
    QSize available;
    double pixelRatio = 1.0;
    static ScreenArea Of(const QScreen& screen);
};

// What the zoom fits to a screen, in the designed pixels of zoom 1 (15 twips each), as the
// windows themselves give it: the widest and the tallest of them with the designed frame,
// and the tallest client area (what a player sees of the game).
struct DesignedSizes {
    QSize largestOuter;
    int tallestClient = 0;
    static DesignedSizes Of(const std::vector<const ui::Window*>& windows);
};

// The largest factor at which the tallest client area takes at most about two thirds of
// the screen's height, at least 1, and never beyond LargestZoom.
int ZoomForScreen(const ScreenArea& screen, const DesignedSizes& windows);
// The largest factor at which every window, with its frame, fits the screen; at least 1.
int LargestZoom(const ScreenArea& screen, const DesignedSizes& windows);

// The factor the player set with the zoom keys, if any; forgotten again by Ctrl+0.
std::optional<int> RememberedZoom();
void RememberZoom(std::optional<int> factor);

}  // namespace app
