// One player's program on a machine of the local-network tests, driven by lines on its
// standard input and telling what its player sees on its standard output:
//   host | handle NAME | keys NAME | leave | open | pick N | type ADDRESS | connect | shot FILE
//   | sh COMMAND | quit   (end of input: quit)
//   "known as: NAME.local" once the local network names this machine, "transcript: LINE",
//   "listed: SHOWN|TEXT ..." (each new list), "address: TEXT", "left", "connected",
//   "typed" (keys: after the last key), "ran CODE" (sh: once the command has ended)
// keys types the handle anew a character at a time, as a player does (one key every
// 150 ms); sh runs a command of the machine's without holding up the program.
//   lan_peer [CHAT-PORT GAME-PORT]
// With ZORBEX_PEER_FORWARD=1 in its environment it asks the network's router to forward the
// ports while it hosts, as the program does (only ever inside a test's own namespaces); there
// "exit" clicks Exit and answers Yes, and the process ends as the program's does;
// ZORBEX_PEER_LEASE=SECONDS asks for leases that short.
// A game for two across two machines: say LINE | challenge (Challenge or Ready, in whichever
// Barracks are open) | endgame (the host's game ends) | press | release (Right on the joining
// field); the hosting side tells "seen MS" and "stopped MS" when the other player's ship starts
// and stops moving right in its model (MS on the machine's steady clock, which the test's
// namespaces share), the joining side "pressed MS". From "host" to the first line about the
// internet, a 10 ms timer on the event loop's thread (the field's tick) counts its beats:
// "beats N in MS".
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/view/drop_down_box.h"
#include "app/program.h"
#include "fixtures.h"

namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class Peer {
public:
    explicit Peer(app::ProgramOptions options) : program_(options) {
        program_.start();
        QObject::connect(&watch_, &QTimer::timeout, [this] { tell(); });
        watch_.start(10);
        QObject::connect(&typing_, &QTimer::timeout, [this] { typeKey(); });
        beat_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat_, &QTimer::timeout, [this] { ++beats_; });
        beat_.start(10);
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &watch_,
                         [this] { watchShip(); });
    }

    void command(const std::string& line) {
        lobby::ProgramWiring& w = program_.windows();
        if (line == "host") {
            beats_ = 0;
            beatsSince_ = std::chrono::steady_clock::now();
            counting_ = true;
            w.Form1().NetCommand();
            w.frmNetgame().HostClick();
        } else if (line.rfind("handle ", 0) == 0) {
            lobby::ChatLobby& lobby = joiningNow() ? w.frmChatC() : w.frmChatS();
            lobby.txtName.setText(line.substr(7));
            lobby.txtName.onEdited();
        } else if (line.rfind("keys ", 0) == 0) {
            keys_ = line.substr(5);
            w.frmChatS().txtName.setText("");
            w.frmChatS().txtName.onEdited();
            typing_.start(150);
        } else if (line.rfind("sh ", 0) == 0) {
            auto* shell = new QProcess;
            shell->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            shell->setStandardOutputFile(QProcess::nullDevice());
            QObject::connect(shell, &QProcess::finished, [shell](int code) {
                Say("ran " + std::to_string(code));
                shell->deleteLater();
            });
            shell->start("sh", {"-c", QString::fromStdString(line.substr(3))});
        } else if (line == "leave") {
            w.frmChatS().Leave();
            Say("left");
        } else if (line == "open") {
            w.Form1().NetCommand();
        } else if (line.rfind("pick ", 0) == 0) {
            pick(std::stoi(line.substr(5)));
        } else if (line.rfind("type ", 0) == 0) {
            w.frmNetgame().txtAddress.setText(line.substr(5));
        } else if (line.rfind("shot ", 0) == 0) {
            // The whole screen, with every program's windows and open lists on it.
            QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(line.substr(5)));
            Say("shot");
        } else if (line == "connect") {
            w.frmNetgame().ConnectClick();
        } else if (line.rfind("say ", 0) == 0) {
            lobby::ChatLobby& lobby = joiningNow() ? w.frmChatC() : w.frmChatS();
            lobby.txtInput.setText(line.substr(4));
            lobby.SendClick();
        } else if (line == "challenge") {
            (joiningNow() ? w.frmChatC() : w.frmChatS()).ChallengeClick();
        } else if (line == "endgame") {
            w.Form1Game().EndHostGame();
        } else if (line == "press") {
            Say("pressed " + Now());
            w.Form2().KeyDown(field::kKeyRight);
        } else if (line == "release") {
            w.Form2().KeyUp(field::kKeyRight);
        } else if (line == "exit") {
            w.Form1().ExitCommand();
        } else if (line == "quit") {
            QApplication::exit(0);
        }
        program_.sync();
    }

private:
    bool joiningNow() { return program_.windows().joining().wskPlayer().connected(); }
    static std::string Now() {
        const auto t = std::chrono::steady_clock::now().time_since_epoch();
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", std::chrono::duration<double, std::milli>(t).count());
        return text;
    }
    // After every event: the other player's ship as this host's model has it.
    void watchShip() {
        const bool moving = program_.windows().Form1().play.ship[1].moveRight == field::kTrue;
        if (moving != shipMoving_) Say((moving ? "seen " : "stopped ") + Now());
        shipMoving_ = moving;
    }

    // One more character of the handle, as the box's own edit reports it.
    void typeKey() {
        lobby::ProgramWiring& w = program_.windows();
        const std::string& now = w.frmChatS().txtName.text();
        if (now.size() >= keys_.size()) return typing_.stop();
        w.frmChatS().txtName.setText(keys_.substr(0, now.size() + 1));
        w.frmChatS().txtName.onEdited();
        program_.sync();
        if (w.frmChatS().txtName.text().size() == keys_.size()) {
            typing_.stop();
            Say("typed");
        }
    }

    // Picks as the player does: Down opens the address box's list, an entry, Return.
    void pick(int row) {
        auto* box = program_.view()->widgetOf(program_.windows().frmNetgame())->findChild<app::DropDownBox*>();
        if (!box || row >= box->count()) return Say("address: (no such entry)");
        QTest::keyClick(box, Qt::Key_Down);
        if (!box->view()->isVisible()) return Say("address: (no list open)");
        box->view()->setCurrentIndex(box->model()->index(row, 0));
        QTest::keyClick(box->view(), Qt::Key_Return);
        program_.sync();
        Say("address: " + program_.windows().frmNetgame().txtAddress.text());
    }

    void tell() {
        lobby::ProgramWiring& w = program_.windows();
        // The hosting Barracks' lines, then the joining ones'.
        for (auto [lobby, told] : {std::pair{&w.frmChatS(), &told_}, std::pair{&w.frmChatC(), &toldJoining_}}) {
            const std::string& transcript = lobby->txtChats.text();
            for (size_t end; (end = transcript.find("\r\n", *told)) != std::string::npos; *told = end + 2) {
                const std::string shown = transcript.substr(*told, end - *told);
                if (counting_ && shown.find("internet") != std::string::npos) {
                    counting_ = false;
                    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - beatsSince_;
                    Say("beats " + std::to_string(beats_) + " in " + std::to_string(static_cast<long>(ms.count())));
                }
                Say("transcript: " + shown);
            }
        }
        const std::vector<ui::Suggestion>& list = w.frmNetgame().txtAddress.suggestions;
        if (w.frmNetgame().shown() && (list != listed_ || !listedOnce_)) {
            listed_ = list;
            listedOnce_ = true;
            std::string line = "listed:";
            for (const ui::Suggestion& s : list) line += " " + s.shown + "|" + s.text;
            Say(QString::fromLatin1(line.c_str()).toStdString());  // as UTF-8, whatever the name holds
        }
        if (!named_)
            for (const std::string& a : w.localNetwork().ownAddresses())
                if (a.size() > 6 && a.compare(a.size() - 6, 6, ".local") == 0) {
                    named_ = true;
                    Say("known as: " + a);
                }
        if (!connected_ && w.joining().wskPlayer().connected()) {
            connected_ = true;
            Say("connected");
        }
    }

    app::Program program_;
    QTimer watch_;
    QTimer typing_;
    std::string keys_;
    size_t told_ = 0, toldJoining_ = 0;
    std::vector<ui::Suggestion> listed_;
    bool connected_ = false;
    bool named_ = false;
    bool listedOnce_ = false;
    bool shipMoving_ = false;
    QTimer beat_;
    long beats_ = 0;
    bool counting_ = false;
    std::chrono::steady_clock::time_point beatsSince_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    testing_support::RecordedBoxes boxes;
    testing_support::RecordingProcessEnd processEnd;
    app::ProgramOptions options;
    if (argc == 3) {
        options.chatPort = static_cast<uint16_t>(std::atoi(argv[1]));
        options.gamePort = static_cast<uint16_t>(std::atoi(argv[2]));
    }
    options.boxes = &boxes;
    options.processEnd = &processEnd;
    const char* forward = std::getenv("ZORBEX_PEER_FORWARD");
    options.forwarding = forward && std::string(forward) == "1";
    if (options.forwarding) options.processEnd = nullptr;
    // A short lease, to see it renewed.
    if (const char* lease = std::getenv("ZORBEX_PEER_LEASE")) options.forwardingLease = static_cast<uint32_t>(std::atoi(lease));
    Peer peer(options);

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return QApplication::exit(0);
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            peer.command(line);
        }
    });
    return QApplication::exec();
}
