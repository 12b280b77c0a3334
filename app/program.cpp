#include "app/program.h"

#include <QCoreApplication>

#include "app/qt_convert.h"

namespace app {

QtAdapters::QtAdapters(const ProgramOptions& options)
    : view_(options.withView ? std::make_unique<QtView>([this] { syncView(); }) : nullptr),
      qtBoxes_([this] { syncView(); }, [this] { return view_ ? view_->boxOwner() : nullptr; }),
      timers_([this] { syncView(); }),
      sockets_([this] { syncView(); }) {}

void QtAdapters::syncView() {
    if (view_) view_->sync();
}

void QtAdapters::adopt(ui::Window& window) {
    for (ui::Timer* t : window.timers()) timers_.attach(*t);
    if (view_) view_->add(window);
}

lobby::Services QtAdapters::services(const ProgramOptions& options) {
    return {options.boxes ? *options.boxes : qtBoxes_,
            options.random ? *options.random : clockRandom_,
            options.processEnd ? *options.processEnd : immediateEnd_,
            sockets_,
            options.chatPort,
            options.gamePort,
            ModelText(QCoreApplication::applicationFilePath())};
}

Program::Program(ProgramOptions options)
    : QtAdapters(options), lobby::ProgramWiring(services(options), [this](ui::Window& w) { adopt(w); }) {}

void Program::start() {
    Form1().show();
    sync();
}

}  // namespace app
