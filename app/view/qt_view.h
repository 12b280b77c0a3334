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

class QtView {
public:
    // The longest line a transcript shows: longer runs of outside text are broken.
    static constexpr size_t kShownLineLimit = 256;

    // `zoom`: every window drawn at that whole multiple of its designed size.
    explicit QtView(int zoom = 1);
    ~QtView();
    int zoom() const { return zoom_; }
    // Every window, shown or not yet, at the new factor.
    void setZoom(int zoom);
    // What the desktop's zoom keys ask for, in any window: 1 larger, -1 smaller, 0 the
    // factor the screen suggests. The program decides.
    void onZoomKey(std::function<void(int step)> zoomKey) { zoomKey_ = std::move(zoomKey); }
    // A shown window has gone over to another screen.
    void onScreenChange(std::function<void()> screenChange) { screenChange_ = std::move(screenChange); }
    // The repeat of the keys held on a window that takes keys (a field window): the view
    // makes it, for every held key alike, and leaves the desktop's own aside.
    void setKeyRepeat(RepeatTiming timing);
    // Whether the widget is a window that repeats its held keys itself.
    bool repeatsHeldKeys(const QWidget* widget) const;
    // The screens the shown windows stand on (the primary one while none is shown).
    std::vector<QScreen*> screensInUse() const;
    // A window is drawn from the first time it is shown (or asked for here): one that
    // stays hidden costs no toolkit window.
    void add(ui::Window& window);
    // The label, on a window added before, is drawn as soon as it changes.
    void drawAtOnce(const ui::Window& window, const ui::Label& label);
    // How the label is drawn among the others and marked, on a window added before (see
    // LabelCanvas): beneath the labels not so set; marked for a moment where it vanishes;
    // marked while `marked` holds.
    void drawBeneath(const ui::Window& window, const ui::Label& label);
    void markWhenGone(const ui::Window& window, const ui::Label& label);
    void markWhile(const ui::Window& window, const ui::Label& label, std::function<bool()> marked);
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
        std::vector<const ui::Label*> drawnAtOnce;
        std::vector<std::function<void(LabelCanvas&)>> canvasSetUp;  // in the order asked
        std::unique_ptr<WindowView> view;  // null until first shown
    };
    WindowView& viewOf(Added& added) const;
    void setUpCanvas(const ui::Window& window, std::function<void(LabelCanvas&)> setUp);

    int zoom_;
    RepeatTiming keyRepeat_;
    std::function<void(int)> zoomKey_;
    std::function<void()> screenChange_;
    mutable std::vector<Added> windows_;
    mutable uint64_t shownCount_ = 0;
};

}  // namespace app
