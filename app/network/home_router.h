// The forwarding machine on the program's event loop, and the router's calls on a thread of
// their own: each request goes there queued, each answer comes back queued, and a second's
// pulse moves the machine on (renewals). Nothing on the event loop's thread waits for the
// router, except once at the program's end, when what is held is removed within a bound.
#pragma once

#include <QObject>
#include <QThread>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "app/network/router_calls.h"
#include "lobby/port_forwarding.h"

namespace app {

class HomeRouter final : private lobby::RouterForwarding::Link {
public:
    explicit HomeRouter(uint32_t leaseSeconds = lobby::RouterForwarding::kLeaseSeconds);
    // Removes what is held, as endNow() does.
    ~HomeRouter();
    HomeRouter(const HomeRouter&) = delete;
    HomeRouter& operator=(const HomeRouter&) = delete;

    lobby::RouterForwarding& forwarding() { return machine_; }
    // The program ends: the call under way finishes, then what is held at the router is
    // removed from this thread. Nothing is asked afterwards.
    void endNow();

private:
    void ask(const lobby::RouterRequest& request) override;

    RouterCalls calls_;  // on the thread while it runs, then here
    QThread thread_;
    std::unique_ptr<QObject> worker_;  // lives on thread_
    QObject answers_;                  // lives here: the answers come to it
    QTimer pulse_;
    lobby::RouterForwarding machine_;
    bool ended_ = false;
};

// The player's setting port_forwarding in zorbex.conf: on unless it says false.
bool KeptForwarding();

}  // namespace app
