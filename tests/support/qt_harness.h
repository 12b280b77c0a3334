// Whole programs in one test process: free ports, waiting on the Qt event loop.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/program.h"
#include "fixtures.h"

namespace testing_support {

// A block is this process's while it holds the block's name, an abstract socket of this
// network's (like the ports themselves), which the kernel lets go when the process ends and
// which leaves nothing behind: the first free one from where its pid points, so that two
// processes whose pids fall on the same block still take two.
inline int OwnPortBlock(int blocks) {
    const int first = static_cast<int>(::getpid() % blocks);
    for (int i = 0; i < blocks; ++i) {
        const int block = (first + i) % blocks;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        sockaddr_un name{};
        name.sun_family = AF_UNIX;
        const std::string text = "zorbex-test-ports-" + std::to_string(block);
        std::memcpy(name.sun_path + 1, text.data(), text.size());  // sun_path[0] 0: abstract
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&name), length) == 0) return block;  // kept open to the end
        ::close(fd);
    }
    return first;
}

// A port that nothing listens on right now, which stays free until the test listens on
// it: below the range from which the kernel hands out ports on its own (to outgoing
// connections and to listeners on port 0), in a block of this process's own, so that test
// processes running side by side never pick the same one.
inline uint16_t FreePort() {
    constexpr int kBlock = 40;
    static int next = 0;
    static const int base = 10000 + OwnPortBlock(500) * kBlock;
    for (int tries = 0; tries < kBlock; ++tries) {
        const auto port = static_cast<uint16_t>(base + next++ % kBlock);
        QTcpServer probe;
        if (probe.listen(QHostAddress::Any, port)) return port;
    }
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

inline uint16_t OtherFreePort(uint16_t taken) {
    uint16_t port = FreePort();
    while (port == taken) port = FreePort();
    return port;
}

// What the test's programs keep (the address joined last) goes to a folder of the test's
// own while this lives, never to the player's settings.
struct OwnSettingsFolder {
    QTemporaryDir folder;
    OwnSettingsFolder() { setenv("XDG_CONFIG_HOME", qPrintable(folder.path()), 1); }
};

// A transcript without the program's own lines ("** ..."), which the real program adds
// as players come and go.
inline std::string ChatLines(const std::string& transcript) {
    std::string chat;
    for (size_t at = 0; at < transcript.size();) {
        size_t end = transcript.find('\n', at);
        end = end == std::string::npos ? transcript.size() : end + 1;
        if (transcript.compare(at, 3, "** ") != 0) chat += transcript.substr(at, end - at);
        at = end;
    }
    return chat;
}

// How long a wait for an event may last before the test calls it a hang: far past what
// the slowest machine under load takes, since a wait ends as soon as its event comes.
constexpr int kHangMs = 30000;

// Runs the event loop until the condition holds or the time is up.
// The loop runs as the program's own does: it waits for events (a 10 ms tick bounds each
// wait), so what runs before it waits (the program's one hook after events) runs here too.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kHangMs) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(10);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs the event loop as the program's own does, without the pauses that QTest's waits
// make between their turns (a peer that floods would be held back by them), until the
// condition holds or the time is up.
inline bool LoopUntil(const std::function<bool()>& condition, int timeoutMs = kHangMs) {
    if (condition()) return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (condition()) loop.quit();
    });
    look.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

// Keeps the event loop running for a while.
// Opens a box through a box service and waits, in the test's own loop, for its answer;
// an answer the box never gave is -1.
inline ui::BoxAnswer AnswerOf(ui::MessageBoxes& boxes, const ui::Window& over, const std::string& text,
                              const std::string& title, ui::BoxButtons buttons, ui::BoxIcon icon) {
    std::optional<ui::BoxAnswer> answer;
    boxes.show(over, text, title, buttons, icon, [&](ui::BoxAnswer a) { answer = a; });
    WaitUntil([&] { return answer.has_value(); });
    return answer.value_or(static_cast<ui::BoxAnswer>(-1));
}

inline void RunFor(int ms) {
    WaitUntil([] { return false; }, ms);
}

// Counts a field's ticks, to show that it keeps running, and the longest time it went
// without one: a stall shows there, whatever the machine's speed.
struct TickCounter {
    explicit TickCounter(field::FieldWindow& form) : form_(form), rules_(form.Timer1.onTick) {
        sinceLast_.start();
        form.Timer1.onTick = [this] {
            ++ticks;
            longestGapMs = std::max(longestGapMs, sinceLast_.restart());
            rules_();
        };
    }
    ~TickCounter() { form_.Timer1.onTick = rules_; }
    long ticks = 0;
    qint64 longestGapMs = 0;

private:
    field::FieldWindow& form_;
    std::function<void()> rules_;
    QElapsedTimer sinceLast_;
};

// One "machine": a program without its view, with recorded boxes and process end.
struct TestMachine {
    RecordedBoxes boxes;
    RecordingProcessEnd processEnd;
    std::unique_ptr<app::Program> program;
    const uint16_t chatPort, gamePort;
    // With `random`, what a random draw decides (wave places, powerup drops, a blast's
    // shake) is the test's; without it, the clock-seeded generator decides.
    // `zoom`: the view's factor as given; 0 chooses it as the program does.
    TestMachine(uint16_t chatPort_, uint16_t gamePort_, bool withView = false, ui::Random* random = nullptr,
                int zoom = 0)
        : chatPort(chatPort_), gamePort(gamePort_) {
        app::ProgramOptions options;
        options.chatPort = chatPort;
        options.gamePort = gamePort;
        options.withView = withView;
        options.boxes = &boxes;
        options.processEnd = &processEnd;
        options.random = random;
        options.zoom = zoom;
        program = std::make_unique<app::Program>(options);
        program->start();
    }
    // The machine's windows, as its player meets them.
    lobby::ProgramWiring& operator*() { return program->windows(); }
    lobby::ProgramWiring* operator->() { return &program->windows(); }
    app::QtView* view() { return program->view(); }
    void sync() { program->sync(); }
    bool sawBox(const std::string& text) const {
        for (const ShownBox& b : boxes.shown)
            if (b.text == text) return true;
        return false;
    }
};

// Both machines in The Barracks, as their players get there: "net", Host! on the one,
// the address and Connect! on the other, until both ends of the chat are open. Either
// machine may be a TestMachine or one of its own with a view (it has sync() and ->).
template <class Hosting, class Joining>
bool MeetInTheBarracks(Hosting& hosting, Joining& joining) {
    hosting->Form1().NetCommand();
    hosting->frmNetgame().HostClick();
    hosting.sync();
    joining->Form1().NetCommand();
    joining->frmNetgame().txtAddress.setText("127.0.0.1");
    joining->frmNetgame().ConnectClick();
    joining.sync();
    return WaitUntil([&] { return hosting->hosting().wskPlayer().connected() && joining->joining().wskPlayer().connected(); });
}

// From The Barracks to a game for two: the joining player challenges, the hosting player
// answers Ready (its box is answered at once), until the game connection is open and the
// host's game runs.
template <class Hosting, class Joining>
bool ChallengeAndAnswerReady(Hosting& hosting, Joining& joining) {
    joining->frmChatC().ChallengeClick();
    if (!WaitUntil([&] { return hosting->frmChatS().cmdChallenge.caption == "Ready"; })) return false;
    hosting->frmChatS().ChallengeClick();
    return WaitUntil([&] {
        return hosting->Form1().Timer1.enabled() && hosting->Form1Game().WinsockPlayA().connected() &&
               joining->Form2Game().WinsockPlayB().connected();
    });
}

// A game for two as its players start it: both machines meet in The Barracks, and the
// one challenges, the other answers Ready. The boxes of the way there are forgotten, so
// that a test sees only its own.
template <class Hosting, class Joining>
bool StartGameForTwo(Hosting& hosting, Joining& joining) {
    if (!MeetInTheBarracks(hosting, joining)) return false;
    const bool started = ChallengeAndAnswerReady(hosting, joining);
    hosting.boxes.shown.clear();
    joining.boxes.shown.clear();
    return started;
}

// Two machines sharing one pair of free ports, as two computers share 1008 and 1009.
struct TwoPrograms {
    uint16_t chatPort = FreePort();
    uint16_t gamePort = OtherFreePort(chatPort);
    TestMachine hosting{chatPort, gamePort};
    TestMachine joining{chatPort, gamePort};
};

}  // namespace testing_support
