#include "app/program.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <algorithm>

#include "app/toolkit/desktop_keys.h"
#include "app/toolkit/qt_convert.h"
#include "app/view/zoom.h"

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
    // The zoom given, as given; else the one the player set last with the zoom keys, else
    // the one that suits the screen, either kept within what the screens hold.
    if (options.zoom > 0)
        view_->setZoom(options.zoom);
    else
        view_->askZoom(RememberedZoom().value_or(0));
    view_->onZoomKey([this](int step) { zoomKey(step); });
}

void Program::zoomKey(int step) {
    if (step == 0) {
        view_->askZoom(0);
        RememberZoom(std::nullopt);
    } else {
        const int wanted = std::clamp(view_->zoom() + step, 1, view_->largestZoom());
        view_->askZoom(wanted);
        RememberZoom(wanted);
    }
    sync();
}

void Program::sync() {
    if (view_) view_->sync();
}

void Program::adopt(ui::Window& window) {
    for (ui::Timer* t : window.timers()) timers_.attach(*t);
    if (!view_) return;
    view_->add(window);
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
    windows_.Start();
    sync();
}

}  // namespace app
