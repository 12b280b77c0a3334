#include "app/program.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QScreen>
#include <algorithm>

#include "app/toolkit/desktop_keys.h"
#include "app/toolkit/qt_convert.h"
#include "app/view/zoom.h"
#include "field/field_window.h"

namespace app {

Program::Program(ProgramOptions options)
    : view_(options.withView ? std::make_unique<QtView>() : nullptr),
      qtBoxes_([this] { sync(); }, [this](const ui::Window& over) { return view_ ? view_->boxOwner(over) : nullptr; },
               [this] { return view_ ? view_->zoom() : 1; }),
      avahi_(options.chatPort),
      router_(options.forwarding && !options.portForwarding ? std::make_unique<HomeRouter>(options.forwardingLease) : nullptr),
      windows_(services(options), [this](ui::Window& w) { adopt(w); }) {
    // A program that ends at once still takes its Barracks off the local network, and what
    // the router holds for this machine goes before the process does.
    immediateEnd_.lastly([this] { avahi_.endNow(); });
    if (router_) immediateEnd_.lastly([this] { router_->endNow(); });
    // One timing for every held key, the keyboard's on a field (which the view repeats)
    // and the pads' (which repeat elsewhere themselves).
    const RepeatTiming keyRepeat = options.keyRepeat ? *options.keyRepeat : view_ ? DesktopKeyRepeat() : RepeatTiming{};
    if (view_) view_->setKeyRepeat(keyRepeat);
    if (options.gamepads && view_)
        pads_ = std::make_unique<Gamepads>(
            [this]() -> std::pair<QWidget*, QWidget*> {
                if (!windows_.Form1().shown() || !windows_.Form2().shown()) return {};
                return {view_->widgetOf(windows_.Form1()), view_->widgetOf(windows_.Form2())};
            },
            [this](const QWidget* w) { return view_->repeatsHeldKeys(w); }, keyRepeat);
    // The one hook after events: whenever the event loop (the program's, a box's, or a
    // test's pumping) has handled what came and is about to wait, the drawing catches up
    // with the model. No adapter is told of it.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &afterEvents_,
                     [this] { sync(); });
    if (!view_) return;
    if (options.zoom > 0) {
        wantedZoom_ = options.zoom;
        view_->setZoom(wantedZoom_);
    } else {
        const std::optional<int> remembered = RememberedZoom();
        const std::vector<QScreen*> screens = view_->screensInUse();
        wantedZoom_ = remembered      ? *remembered
                      : screens.empty() ? 1
                                        : fitted(ZoomForScreen(ScreenArea::Of(*screens.front())));
        view_->setZoom(fitted(wantedZoom_));
    }
    view_->onZoomKey([this](int step) { zoomKey(step); });
    // Moved to a smaller screen, the windows shrink to fit it; back on a larger one they
    // grow again to what the player asked for.
    view_->onScreenChange([this] { view_->setZoom(fitted(wantedZoom_)); });
}

int Program::fitted(int factor) const {
    int largest = factor;
    for (QScreen* screen : view_->screensInUse()) largest = std::min(largest, LargestZoom(ScreenArea::Of(*screen)));
    return std::max(1, largest);
}

void Program::zoomKey(int step) {
    if (step == 0) {
        int suggested = 0;
        for (QScreen* screen : view_->screensInUse()) {
            const int here = ZoomForScreen(ScreenArea::Of(*screen));
            suggested = suggested ? std::min(suggested, here) : here;
        }
        wantedZoom_ = std::max(1, suggested);
        RememberZoom(std::nullopt);
    } else {
        wantedZoom_ = fitted(std::max(1, view_->zoom() + step));
        RememberZoom(wantedZoom_);
    }
    view_->setZoom(fitted(wantedZoom_));
    sync();
}

void Program::sync() {
    if (view_) view_->sync();
}

void Program::adopt(ui::Window& window) {
    for (ui::Timer* t : window.timers()) timers_.attach(*t);
    if (!view_) return;
    view_->add(window);
    // The ships move only by a player's key or a message: that first step is what a
    // player waits for.
    auto* field = dynamic_cast<field::FieldWindow*>(&window);
    if (!field) return;
    for (const ui::Label& ship : field->lblShip) view_->drawAtOnce(window, ship);
    // The commands lie beneath the sprites, so that a saucer at the right edge or a ship
    // behind "net" is seen; the sprites lie in the order they were made: saucers, badges,
    // shots, ships on top.
    for (const ui::Label* command : {&field->lblLevel, &field->lblExit, &field->lblNetgame, &field->lblHelp})
        view_->drawBeneath(window, *command);
    // A hit shows for a moment where the saucer was, a badge taken where it was caught;
    // the saucer that came down is marked while the lose box asks.
    for (int k = 0; k < 8; ++k) {
        view_->markWhenGone(window, field->lblSaucerz[k]);
        view_->markWhile(window, field->lblSaucerz[k], [field, k] { return field->saucerDown() == k; });
    }
    for (const ui::Label& badge : field->lblPowerup) view_->markWhenGone(window, badge);
}

lobby::Services Program::services(const ProgramOptions& options) {
    return {options.boxes ? *options.boxes : qtBoxes_,
            options.random ? *options.random : clockRandom_,
            options.processEnd ? *options.processEnd : immediateEnd_,
            sockets_,
            options.chatPort,
            options.gamePort,
            ModelText(QCoreApplication::applicationFilePath()),
            options.localNetwork ? options.localNetwork : &avahi_,
            this,
            options.portForwarding ? options.portForwarding : router_ ? &router_->forwarding() : nullptr};
}

void Program::start() {
    windows_.Form1().show();
    sync();
}

}  // namespace app
