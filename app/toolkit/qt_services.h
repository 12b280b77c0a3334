// Message boxes, timers and the end of the process on Qt, all on the GUI thread: a box
// runs a nested event loop there, and a timer's tick is an event of that loop.
#pragma once

#include <QObject>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "ui/services.h"
#include "ui/window_model.h"

namespace app {

class QtMessageBoxes : public ui::MessageBoxes {
public:
    using Owner = std::function<QWidget*(const ui::Window&)>;
    // `beforeShow` brings the drawing up to date before the box's own loop runs; `owner`
    // gives the widget of the window a box belongs to, if it has one on the screen.
    QtMessageBoxes(std::function<void()> beforeShow, Owner owner)
        : beforeShow_(std::move(beforeShow)), owner_(std::move(owner)) {}
    ui::BoxAnswer show(const ui::Window& over, const std::string& text, const std::string& title,
                       ui::BoxButtons buttons, ui::BoxIcon icon) override;

    // The width a box needs for its title to show whole in a window manager's frame,
    // beside the frame's icon and buttons.
    static int WidthForTitle(const QString& title);

private:
    std::function<void()> beforeShow_;
    Owner owner_;
};

class ImmediateProcessEnd : public ui::ProcessEnd {
public:
    // `first`: what this machine's own services must still take back (none goes to a peer).
    explicit ImmediateProcessEnd(std::function<void()> first = {}) : first_(std::move(first)) {}
    [[noreturn]] void endNow() override;

private:
    std::function<void()> first_;
};

// Drives the model's timers with precise Qt timers.
class QtTimers {
public:
    void attach(ui::Timer& timer);

private:
    std::vector<std::unique_ptr<QTimer>> timers_;
};

}  // namespace app
