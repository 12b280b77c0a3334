/*
 * Carries each request to the worker thread and its answer back as queued calls, so pulses and
 * answers both reach machine_ on the owner's thread. endNow() stops that traffic first, then makes
 * the removal calls directly.
 */
#include "app/network/home_router.h"

#include <QSettings>
#include <chrono>

namespace app {

HomeRouter::HomeRouter(uint32_t leaseSeconds) : worker_(std::make_unique<QObject>()), machine_(*this, leaseSeconds) {
    thread_.setObjectName(QStringLiteral("zorbex-router"));
    worker_->moveToThread(&thread_);
    thread_.start();
    pulse_.setInterval(1000);
    QObject::connect(&pulse_, &QTimer::timeout, &answers_, [this] {
        // Steady time in seconds, so a change of the system clock cannot hasten or delay a
        // renewal.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        machine_.pulse(std::chrono::duration<double>(now).count());
    });
    pulse_.start();
}

HomeRouter::~HomeRouter() { endNow(); }

void HomeRouter::ask(const lobby::RouterRequest& request) {
    if (ended_) return;
    QMetaObject::invokeMethod(
        worker_.get(),
        [this, request] {
            lobby::RouterAnswer answer = calls_.answer(request);
            QMetaObject::invokeMethod(
                &answers_, [this, answer = std::move(answer)] { machine_.answered(answer); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void HomeRouter::endNow() {
    if (ended_) return;
    ended_ = true;
    pulse_.stop();
    // The queued questions are dropped with the thread's loop; the one being asked finishes.
    thread_.quit();
    // Until this returns the worker may still be inside calls_, which the removals below use from
    // this thread.
    thread_.wait();
    for (const lobby::RouterRequest& removal : machine_.removals()) calls_.answer(removal);
}

bool KeptForwarding() {
    const QSettings settings(QStringLiteral("zorbex"), QStringLiteral("zorbex"));
    // A missing key gives true; 0 or an empty value turns it off just as false does.
    return settings.value(QStringLiteral("port_forwarding"), true).toBool();
}

}  // namespace app
