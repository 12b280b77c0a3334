// Draws the model's windows with Qt widgets and turns Qt's input into the model's
// handlers. The drawing follows the model after every event, touching only what changed.
// Everything here runs on the GUI thread, as the model does.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/toolkit/key_repeat.h"
#include "ui/window_model.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScreen;

namespace app {

class WindowView;
class LabelCanvas;
struct DesignedSizes;
struct ScreenArea;

class QtView {
public:
    // The longest line a transcript shows: longer runs of outside text are broken.
    static constexpr size_t kShownLineLimit = 256;

    // `zoom`: every window drawn at that whole multiple of its designed size.
    explicit QtView(int zoom = 1);
    ~QtView();
    // The factor every window is drawn at. The view alone holds it: its windows and their
    // canvases ask it, and are told when it changes.
    int zoom() const { return zoom_; }
    // Every window, shown or not yet, at this factor, as given.
    void setZoom(int zoom);
    // The factor asked for (0: the one the screens in use suggest), drawn at as far as every
    // screen in use holds every window; and again so whenever a window goes over to another
    // screen.
    void askZoom(int wanted);
    // The largest factor at which every window fits every screen in use; at least 1.
    int largestZoom() const;
    // What the desktop's zoom keys ask for, in any window: 1 larger, -1 smaller, 0 the
    // factor the screen suggests. The program decides.
    void onZoomKey(std::function<void(int step)> zoomKey) { zoomKey_ = std::move(zoomKey); }
    // The repeat of the keys held on a window that takes keys (a field window): the view
    // makes it, for every held key alike, and leaves the desktop's own aside.
    void setKeyRepeat(RepeatTiming timing);
    // A held key's repeat is to come in some window (none once every key is let go).
    bool repeatComes() const;
    // Whether the widget is a window that repeats its held keys itself.
    bool repeatsHeldKeys(const QWidget* widget) const;
    // A window is drawn from the first time it is shown (or asked for here): one that
    // stays hidden costs no toolkit window. How its labels lie over each other and are
    // marked is the window's own description of them.
    void add(ui::Window& window);
    void sync();
    // Draws at once what waits for a transcript's redraw timer: a fuzz target cannot
    // wait for it between inputs.
    void redrawNow();
    // The widget a box that belongs to `over` opens over: its own while it is shown, else
    // the window with the keyboard, else the one shown last.
    QWidget* boxOwner(const ui::Window& over) const;
    // The widget that draws a model window (for tests and screenshots).
    QWidget* widgetOf(const ui::Window& window) const;
    // What the window's labels look like as drawn.
    const LabelCanvas* canvasOf(const ui::Window& window) const;

private:
    struct Added {
        ui::Window* model;
        std::unique_ptr<WindowView> view;  // null until first shown
    };
    WindowView& viewOf(Added& added) const;
    // A game starts in the window: it goes beside the windows shown, leaving in sight what
    // a player takes next from them.
    void placeForGame(WindowView& window) const;
    void drawAt(int zoom);
    int suggestedZoom() const;
    // The factor, at most what every screen in use holds for every window.
    int fitted(int factor) const;
    DesignedSizes designedSizes() const;
    int leastOverScreens(int (*factorOf)(const ScreenArea&, const DesignedSizes&)) const;
    // The screens the shown windows stand on (the primary one while none is shown).
    std::vector<QScreen*> screensInUse() const;

    int zoom_;
    int wantedZoom_;  // what was asked for; the screens may allow less
    RepeatTiming keyRepeat_;
    std::function<void(int)> zoomKey_;
    std::function<void()> screenChange_;
    mutable std::vector<Added> windows_;
    mutable uint64_t shownCount_ = 0;
};

}  // namespace app
