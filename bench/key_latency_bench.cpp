// From a key-down on one side to ship 1's flag on the other, over loopback
// (target: median under 1 ms).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/program.h"
#include "qt_harness.h"

namespace {

// Turns the event loop without sleeping until the condition holds, so that no wait between turns
// adds to a measured time. The condition is tested before the clock: one that already holds
// returns true with no events processed.
template <class Condition>
bool Spin(Condition done, int timeoutMs = 2000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const uint16_t port = testing_support::FreePort();
    testing_support::RecordedBoxes boxes;
    testing_support::RecordingProcessEnd end;
    app::ProgramOptions options;
    options.gamePort = port;
    options.withView = false;
    options.boxes = &boxes;
    options.processEnd = &end;
    // Both sides live in this process and share its event loop, so one Spin serves both ends of
    // the connection.
    app::Program hosting(options), joining(options);
    hosting.start();
    hosting.windows().Form1().NetCommand();
    hosting.windows().hosting().PlayWithoutTheBarracks();
    joining.windows().joining().PlayWithoutTheBarracks("127.0.0.1");
    if (!Spin([&] { return joining.windows().Form2Game().WinsockPlayB().connected() &&
                           hosting.windows().Form1Game().WinsockPlayA().connected(); })) {
        std::printf("no game connection\n");
        return 1;
    }
    // The ticks would move the ships; the flags are what is measured.
    hosting.windows().Form1().Timer1.stop();
    hosting.windows().Form1().serverTimer.stop();
    joining.windows().Form2().Timer1.stop();

    std::vector<double> micros;
    QElapsedTimer clock;
    for (int i = 0; i < 400; ++i) {
        // Even rounds press on the host, odd ones on the joining side; each field shows the other
        // player as ship 1.
        const bool hostPresses = i % 2 == 0;
        field::FieldWindow& from = hostPresses ? hosting.windows().Form1() : joining.windows().Form2();
        field::FieldWindow& to = hostPresses ? joining.windows().Form2() : hosting.windows().Form1();
        clock.start();
        from.KeyDown(field::kKeyLeft);
        // A key that does not arrive within the timeout ends the sampling; the samples taken so
        // far are still reported.
        if (!Spin([&] { return to.play.ship[1].moveLeft != 0; })) break;
        micros.push_back(static_cast<double>(clock.nsecsElapsed()) / 1000.0);
        from.KeyUp(field::kKeyLeft);
        // Outside the timed part: the flag must be back at 0 before this direction's next press,
        // or that press would seem to arrive at once.
        Spin([&] { return to.play.ship[1].moveLeft == 0; });
    }
    if (micros.empty()) return 1;
    // The figures are picked by rank: of 400 sorted samples, the median is element 200 and p99
    // element 396.
    std::sort(micros.begin(), micros.end());
    std::printf("key-down to ship 1's flag over loopback (%zu samples): median %.0f us, p99 %.0f us "
                "(target: median < 1000 us)\n",
                micros.size(), micros[micros.size() / 2], micros[micros.size() * 99 / 100]);
    return 0;
}
