// Ticks per second of the hosting program, with its view, while a chat peer sends text
// with no line end at a steady rate (target: 99 or more at every rate).
//   bench_chat_text_ticks [seconds per rate]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/program.h"
#include "qt_harness.h"
#include "raw_peer.h"

namespace {

double TicksPerSecond(size_t bytesPerSecond, int seconds) {
    const uint16_t chatPort = testing_support::FreePort();
    testing_support::RecordedBoxes boxes;
    testing_support::RecordingProcessEnd end;
    app::ProgramOptions options;
    options.chatPort = chatPort;
    options.gamePort = 0;
    options.boxes = &boxes;
    options.processEnd = &end;
    options.zoom = 1;  // as the figures have always been taken
    app::Program program(options);
    program.start();
    program.windows().Form1().NetCommand();
    program.windows().frmNetgame().HostClick();
    field::FieldWindow& form = program.windows().Form1();
    form.Timer1.start();
    // Saucers that come down would raise the lose box; restart the wave now and then.
    QTimer restart;
    QObject::connect(&restart, &QTimer::timeout, [&] {
        form.play.level = 0;
        form.NewWave();
    });
    restart.start(3000);

    testing_support::RawPeer peer;
    if (!peer.connectTo(chatPort)) return 0;
    // A piece every 10 ms, each a chat text with no line end.
    const size_t pieceBytes = std::max<size_t>(bytesPerSecond / 100, 3);
    std::vector<std::string> pieces(static_cast<size_t>(seconds) * 100, "t " + std::string(pieceBytes - 2, 'x'));
    peer.trickle(std::move(pieces), std::chrono::milliseconds(10));

    testing_support::TickCounter counter(form);
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return counter.ticks * 1000.0 / static_cast<double>(clock.elapsed());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    const struct {
        const char* name;
        size_t bytesPerSecond;
    } rates[] = {{"1 MB/s", 1000000}, {"100 KB/s", 100000}, {"2 KB/s", 2000}};
    for (const auto& r : rates)
        std::printf("ticks per second while a chat peer sends text with no line end at %s: %.2f (target >= 99)\n",
                    r.name, TicksPerSecond(r.bytesPerSecond, seconds));
    return 0;
}
