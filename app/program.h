// The program: the Qt adapters (a view of every window, Qt timers, message boxes and
// sockets, the clock-seeded random generator, Avahi) and the one wiring of its windows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app/desktop/avahi_local_network.h"
#include "app/toolkit/clock_random.h"
#include "app/desktop/gamepads.h"
#include "app/network/home_router.h"
#include "app/toolkit/qt_services.h"
#include "app/network/qt_socket.h"
#include "app/view/qt_view.h"
#include "lobby/program_wiring.h"
#include "ui/services.h"

namespace app {

struct ProgramOptions {
    uint16_t chatPort = 1008;
    uint16_t gamePort = 1009;
    bool withView = true;
    // Game pads play as keyboards (the program itself; tests that bring their own pads).
    bool gamepads = false;
    // The repeat of held keys, keyboard's and pads' alike; the desktop's where unset.
    std::optional<RepeatTiming> keyRepeat;
    // The zoom of every window, used as given; 0: the factor the player set last with the
    // zoom keys, else the one that suits the screen, either kept within what the screen
    // holds.
    int zoom = 0;
    // While hosting, the home router is asked to forward the chat and game ports (the
    // program: as the player set it; tests: only inside a network of their own).
    bool forwarding = false;
    uint32_t forwardingLease = lobby::RouterForwarding::kLeaseSeconds;  // seconds
    // Stand-ins for tests; the real ones are used where these are null.
    ui::MessageBoxes* boxes = nullptr;
    ui::ProcessEnd* processEnd = nullptr;
    ui::Random* random = nullptr;
    lobby::LocalNetwork* localNetwork = nullptr;
    lobby::PortForwarding* portForwarding = nullptr;
};

// The program: the platform's side first, then the windows that use it, each member
// built in the order it is declared. Built in main() on the GUI thread, and used there.
class Program : private ui::TickInput {
public:
    explicit Program(ProgramOptions options = {});

    // Start-up: the host field opens and its game runs at once.
    void start();
    // Brings the drawing in step with the model; runs whenever the event loop is about
    // to wait.
    void sync();
    QtView* view() { return view_.get(); }
    lobby::ProgramWiring& windows() { return windows_; }
    Gamepads* gamepads() { return pads_.get(); }

private:
    // The pads are read as each field tick begins: a press is a key of that very tick.
    void readNow() override {
        if (pads_) pads_->atTick();
    }
    // A window has come into being: its timers run on Qt's, and it is drawn.
    void adopt(ui::Window& window);
    lobby::Services services(const ProgramOptions& options);
    // The zoom keys: one factor larger or smaller, or back to the screen's own (0), which
    // is kept for the next start or forgotten.
    void zoomKey(int step);

    std::unique_ptr<QtView> view_;
    QtMessageBoxes qtBoxes_;
    ImmediateProcessEnd immediateEnd_;
    ClockRandom clockRandom_;
    QtTimers timers_;
    QtSocketFactory sockets_;
    AvahiLocalNetwork avahi_;
    std::unique_ptr<HomeRouter> router_;  // before the windows, which it tells
    lobby::ProgramWiring windows_;
    std::unique_ptr<Gamepads> pads_;
    QObject afterEvents_;  // the hook's connection ends with it, first of all
};

}  // namespace app
