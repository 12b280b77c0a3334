// One side of a network game in a process of its own, and the driver that runs a host
// and a client as two processes and checks that they played a game together.
//   zorbex_peer --host PORT | --client PORT | --driver PATH-TO-ZORBEX_PEER
#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/program.h"
#include "fixtures.h"

namespace {

using testing_support::RecordedBoxes;
using testing_support::RecordingProcessEnd;

// The flush matters because stdout is a pipe under the driver and so buffered in blocks: a line
// then reaches the driver even when the process is ended abruptly later.
void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Plays one scripted side and returns the event loop's exit code: 0 once its part is done, 2 when
// the time limit strikes first. The client presses Left, the host answers that by ending the game,
// and the client waits for the end to arrive.
int RunSide(bool host, uint16_t gamePort) {
    RecordedBoxes boxes;
    RecordingProcessEnd processEnd;
    app::ProgramOptions options;
    options.gamePort = gamePort;
    options.chatPort = 0;
    options.withView = false;
    options.boxes = &boxes;
    options.processEnd = &processEnd;
    app::Program program(options);
    program.start();

    // The poll fires every 10 ms and its conditions can stay true, so these two flags make each
    // step run once. Without `done` the host would end the game again on later ticks before it
    // exits.
    bool done = false;
    bool moved = false;
    QTimer poll;
    if (host) {
        program.windows().Form1().NetCommand();
        program.windows().hosting().PlayWithoutTheBarracks();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Nothing on this side presses a key, so the second ship moving left shows that the
            // client's key press has crossed the connection.
            if (!done && program.windows().Form1().play.ship[1].moveLeft) {
                done = true;
                Say("host: ship 1 moves left");
                program.windows().Form1Game().EndHostGame();
                Say("host: game ended");
                // The loop runs on for half a second so that whatever the sockets still have
                // queued can go out before the process exits.
                QTimer::singleShot(500, [] { QCoreApplication::exit(0); });
            }
        });
    } else {
        program.windows().joining().PlayWithoutTheBarracks("127.0.0.1");
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!moved && program.windows().Form2().lblLevel.caption == " 1") {
                moved = true;
                Say("client: saucers synced");
                program.windows().Form2().KeyDown(field::kKeyLeft);
            }
            // The emptiness test must come first, since back() on an empty container is undefined.
            // The box has to be the latest one, and the client's field must be hidden as well.
            if (!done && !boxes.shown.empty() && boxes.shown.back().text == "client got the E" &&
                !program.windows().Form2().shown()) {
                done = true;
                Say("client: got the end");
                QCoreApplication::exit(0);
            }
        });
    }
    poll.start(10);
    // Two minutes is shorter than the driver's 150-second wait, so a stuck side ends by itself
    // with code 2 and its output can still be read.
    QTimer::singleShot(120000, [] { QCoreApplication::exit(2); });  // only a hang gets here
    return QCoreApplication::exec();
}

int Drive(const QString& self) {
    QTcpServer probe;
    // Port 0 lets the system pick a free port. Its number has to be read before close(), and the
    // probe has to be closed before the host can listen there.
    probe.listen(QHostAddress::Any, 0);
    const QString port = QString::number(probe.serverPort());
    probe.close();
    QProcess host, client;
    host.start(self, {"--host", port});
    client.start(self, {"--client", port});
    const bool finished = host.waitForFinished(150000) && client.waitForFinished(150000);
    const QString hostOut = host.readAllStandardOutput(), clientOut = client.readAllStandardOutput();
    std::printf("host said:\n%s\n%s\nclient said:\n%s\n%s\n", qPrintable(hostOut),
                host.readAllStandardError().constData(), qPrintable(clientOut),
                client.readAllStandardError().constData());
    // Exit codes alone do not pass the test: the printed lines must also show that each side
    // reached its steps.
    const bool ok = finished && host.exitCode() == 0 && client.exitCode() == 0 &&
                    hostOut.contains("host: game ended") && clientOut.contains("client: saucers synced") &&
                    clientOut.contains("client: got the end");
    std::printf("%s\n", ok ? "two processes played a game" : "FAILED");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--driver") == 0) return Drive(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--host") == 0) return RunSide(true, std::atoi(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--client") == 0) return RunSide(false, std::atoi(argv[2]));
    std::fprintf(stderr, "usage: zorbex_peer --host PORT | --client PORT | --driver PATH\n");
    return 64;
}
