// Ticks per second of a field, with its view, while a peer floods one of its channels with
// well-formed messages as fast as the program takes them (target: 99 or more, and no
// frame gap that a player would see, on every channel and both sides):
//   - the game channel to the host: a joined peer's ship places and moves;
//   - the game channel to the client: a host's saucer places;
//   - the chat channel to the host: chat lines, and text with no line end.
//   bench_flood_ticks [seconds per flood [host|client|chat-lines|chat-text]]
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/program.h"
#include "qt_harness.h"
#include "raw_peer.h"

namespace {

using testing_support::RawPeer;

struct Figures {
    double ticksPerSecond = 0;
    qint64 longestGapMs = 0;
    double megabytes = 0;
};

// Far more than any flood here can send in its time: the peer is stopped when it is over.
constexpr size_t kUnbounded = size_t{1} << 40;

// Counts the field's ticks for `seconds` while the peer floods, restarting the wave now
// and then so that no saucer comes down and stops the field.
Figures Measure(testing_support::TestMachine& m, field::FieldWindow& form, RawPeer& peer, const std::string& pattern,
                int seconds) {
    QTimer restart;
    QObject::connect(&restart, &QTimer::timeout, [&] {
        form.play.level = 0;
        form.NewWave();
    });
    restart.start(3000);
    // The field is on the screen before its ticks are counted.
    QWidget* shown = m.view()->widgetOf(form);
    if (!testing_support::WaitUntil([&] { return shown->windowHandle() && shown->windowHandle()->isExposed(); }))
        return {};
    testing_support::TickCounter counter(form);
    QElapsedTimer clock;
    clock.start();
    peer.flood(pattern, kUnbounded);
    // The program's own kind of loop (QTest's waits sleep between their turns).
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    peer.closeConnection();  // its send returns, whoever reads
    Figures f;
    f.ticksPerSecond = counter.ticks * 1000.0 / static_cast<double>(clock.elapsed());
    f.longestGapMs = counter.longestGapMs;
    f.megabytes = static_cast<double>(peer.sent()) / 1e6;
    return f;
}

void Print(const char* what, const Figures& f) {
    std::printf("ticks per second while %s: %.2f, longest frame gap %lld ms, %.0f MB taken (target >= 99, gap <= 20 ms)\n",
                what, f.ticksPerSecond, static_cast<long long>(f.longestGapMs), f.megabytes);
    std::fflush(stdout);
}

// A joined peer on the host's game channel.
Figures FloodToTheHost(const std::string& pattern, int seconds) {
    const uint16_t chatPort = testing_support::FreePort(), gamePort = testing_support::OtherFreePort(chatPort);
    testing_support::TestMachine m(chatPort, gamePort, true);  // drawn
    field::FieldWindow& form = m->Form1();
    form.NetCommand();
    m->hosting().PlayWithoutTheBarracks();
    RawPeer peer;
    if (!peer.connectTo(gamePort) || !testing_support::WaitUntil([&] { return form.Timer1.enabled(); })) return {};
    return Measure(m, form, peer, pattern, seconds);
}

// A host on the client's game channel.
Figures FloodToTheClient(const std::string& pattern, int seconds) {
    RawPeer peer;
    const uint16_t gamePort = peer.listenOnFreePort();
    testing_support::TestMachine m(testing_support::OtherFreePort(gamePort), gamePort, true);
    field::FieldWindow& form = m->Form2();
    m->joining().PlayWithoutTheBarracks("127.0.0.1");
    if (!testing_support::WaitUntil([&] { return m->Form2Game().WinsockPlayB().connected() && form.Timer1.enabled(); }))
        return {};
    return Measure(m, form, peer, pattern, seconds);
}

// A joining player in the host's Barracks, the host's field running.
Figures FloodTheChat(const std::string& pattern, int seconds) {
    const uint16_t chatPort = testing_support::FreePort();
    testing_support::TestMachine m(chatPort, 0, true);
    field::FieldWindow& form = m->Form1();
    form.NetCommand();
    m->frmNetgame().HostClick();
    form.Timer1.start();
    RawPeer peer;
    if (!peer.connectTo(chatPort) || !testing_support::WaitUntil([&] { return m->hosting().wskPlayer().connected(); }))
        return {};
    return Measure(m, form, peer, pattern, seconds);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string only = argc > 2 ? argv[2] : "";
    const auto wanted = [&](const char* name) { return only.empty() || only == name; };
    if (wanted("host")) Print("a joined peer floods the host's game channel with ship places and moves (\"w 2160\", \" MoveLeftShipB\")",
          FloodToTheHost("w 2160 MoveLeftShipB", seconds));
    if (wanted("client")) Print("a host floods the client's game channel with saucer places (\"z 0 120 240a ...\")",
          FloodToTheClient("z 0 120 240a 2640 240a 1080 1320a 2040 1080a 840 240a 3120 1080a 1680 360a 480 840a",
                           seconds));
    if (wanted("chat-lines")) Print("a chat peer floods the host's Barracks with chat lines", FloodTheChat("t flood: a chat line\r\n", seconds));
    if (wanted("chat-text")) Print("a chat peer floods the host's Barracks with text with no line end", FloodTheChat("t " + std::string(1000, 'x'), seconds));
    return 0;
}
