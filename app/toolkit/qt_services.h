// Message boxes, timers and the end of the process on Qt, all on the GUI thread: a box is
// window-modal and answers through the program's one event loop, of which a timer's tick
// is an event too.
#pragma once

#include <QObject>
#include <QPointer>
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
    // `beforeShow` brings the drawing up to date before a box opens; `owner`
    // gives the widget of the window a box belongs to, if it has one on the screen.
    // `zoom` gives the factor the windows are drawn at, which a box's text and buttons
    // follow.
    QtMessageBoxes(std::function<void()> beforeShow, Owner owner, std::function<int()> zoom = {})
        : beforeShow_(std::move(beforeShow)), owner_(std::move(owner)), zoom_(std::move(zoom)) {}
    ~QtMessageBoxes() override;
    QtMessageBoxes(const QtMessageBoxes&) = delete;
    QtMessageBoxes& operator=(const QtMessageBoxes&) = delete;

    // The box open now, if any (for the tests, which answer it as a player would).
    QWidget* openBox() const { return open_.data(); }

    // The width a box needs for its title to show whole in a window manager's frame,
    // beside the frame's icon and buttons.
    static int WidthForTitle(const QString& title);

protected:
    void open(const ui::Window& over, const std::string& text, const std::string& title, ui::BoxButtons buttons,
              ui::BoxIcon icon, Answered answered) override;

private:
    QPointer<QWidget> open_;
    std::function<void()> beforeShow_;
    Owner owner_;
    std::function<int()> zoom_;
};

class ImmediateProcessEnd : public ui::ProcessEnd {
public:
    [[noreturn]] void endNow() override;
    // What must still happen outside the program before it goes, in the order given: no
    // window's or game's code and nothing sent to a peer, only giving back what this
    // machine's services hold elsewhere (the local network's publication, the router's
    // forwarding).
    void lastly(std::function<void()> last) { lasts_.push_back(std::move(last)); }

private:
    std::vector<std::function<void()>> lasts_;
};

// Drives the model's timers with precise Qt timers.
class QtTimers {
public:
    void attach(ui::Timer& timer);

private:
    std::vector<std::unique_ptr<QTimer>> timers_;
};

}  // namespace app
