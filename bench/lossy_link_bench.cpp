// What a bad link loses: two programs play through a relay with delay, jitter, held
// pieces, and writes joined and cut at random, while both players hold and tap the
// arrows. Counts the game messages each side sent against those it applied
// (target: 0 lost).
//   bench_lossy_link [seconds]   (60 by default)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "app/program.h"
#include "delay_proxy.h"
#include "net/game_messages.h"
#include "qt_harness.h"

using namespace testing_support;

namespace {

// What one direction of the game channel carried: the messages in the bytes sent, and,
// of what arrived, the messages a reader applies.
struct Tally {
    std::atomic<long> sent{0};  // counted on the relay's thread
    long applied = 0, arrivals = 0;
    // Arrivals that held exactly one message: all that reading one arrival as one text
    // could apply; the rest of each arrival was lost that way.
    long wholeArrivals = 0;
};

// Wraps a game connection's arrivals: counts, then hands them on to the game side.
void CountArrivals(net::Connection& socket, Tally& tally, bool atHost) {
    auto reader = std::make_shared<net::GameStreamReader>();
    auto read = std::make_shared<std::vector<bool>>();  // each message read: one of this side's
    const auto deliver = socket.onDataArrival;
    socket.onDataArrival = [&tally, reader, read, deliver, atHost](const std::string& text) {
        ++tally.arrivals;
        const auto messages = reader->read(text);
        for (const net::GameStreamReader::Message& m : messages)
            net::Append(*read,
                        atHost ? !std::holds_alternative<net::message::Unknown>(net::DecodeAtHost(m.text))
                               : !std::holds_alternative<net::message::Unknown>(net::DecodeAtClient(m.text)),
                        m.amends);
        tally.applied = std::count(read->begin(), read->end(), true);
        if (messages.size() == 1 && !messages[0].amends && messages[0].text == text) ++tally.wholeArrivals;
        deliver(text);
    };
}

// One player: holds an arrow for a while (the auto-repeat's key-downs), lets go, taps Up.
class Player {
public:
    Player(field::FieldWindow& form, unsigned seed) : form_(form), random_(seed) {}
    void step() {
        if (held_ == 0) {
            std::uniform_int_distribution<int> pick(0, 3);
            const int choice = pick(random_);
            if (choice == 3) {
                form_.KeyDown(field::kKeyUp);
                form_.KeyUp(field::kKeyUp);
                return;
            }
            held_ = choice == 0 ? field::kKeyLeft : field::kKeyRight;
            repeats_ = std::uniform_int_distribution<int>(0, 8)(random_);
            form_.KeyDown(held_);
        } else if (repeats_-- > 0) {
            form_.KeyDown(held_);
        } else {
            form_.KeyUp(held_);
            held_ = 0;
        }
    }

private:
    field::FieldWindow& form_;
    std::mt19937 random_;
    int16_t held_ = 0;
    int repeats_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    DelayProxy::Link link;
    link.joinAndCut = true;
    const uint16_t chatPort = FreePort(), gamePort = OtherFreePort(chatPort);
    TestMachine hosting(chatPort, gamePort);
    DelayProxy relay(gamePort, link);
    TestMachine joining(chatPort, relay.port());
    field::FieldWindow& host = hosting->Form1();
    field::FieldWindow& client = joining->Form2();
    host.NetCommand();
    hosting->hosting().PlayWithoutTheBarracks();
    joining->joining().PlayWithoutTheBarracks("127.0.0.1");
    if (!WaitUntil([&] { return hosting->Form1Game().WinsockPlayA().connected() &&
                                joining->Form2Game().WinsockPlayB().connected() && host.Timer1.enabled(); })) {
        std::printf("no game connection through the relay\n");
        return 1;
    }
    Tally toHost, toClient;
    CountArrivals(hosting->Form1Game().WinsockPlayA(), toHost, true);
    CountArrivals(joining->Form2Game().WinsockPlayB(), toClient, false);
    // What each side sent, read from its writes as the relay takes them (each write is
    // one message, which the link has not joined or cut yet).
    net::GameStreamReader fromClient, fromHost;
    std::vector<std::string> sentToHost, sentToClient;
    relay.onTaken = [&](bool towardsTarget, std::string_view bytes) {
        std::vector<std::string>& sent = towardsTarget ? sentToHost : sentToClient;
        for (const net::GameStreamReader::Message& m : (towardsTarget ? fromClient : fromHost).read(bytes))
            net::Append(sent, m.text, m.amends);
        (towardsTarget ? toHost : toClient).sent = static_cast<long>(sent.size());
    };
    // The game goes on the whole time: no wave comes down, and the tenth is never won.
    const auto keepPlaying = [&] {
        for (field::FieldWindow* form : {&host, &client})
            for (ui::Label& saucer : form->lblSaucerz)
                if (saucer.top() > 1200) saucer.setTop(240);
        host.play.level = 0;
    };

    Player hostPlayer(host, 1), clientPlayer(client, 2);
    QTimer keys;
    keys.setInterval(30);  // about the keyboard's auto-repeat
    QObject::connect(&keys, &QTimer::timeout, [&] {
        keepPlaying();
        hostPlayer.step();
        clientPlayer.step();
    });
    keys.start();
    RunFor(seconds * 1000);
    keys.stop();
    host.serverTimer.stop();
    // Both players let go: each side's ship 1 must end where the other's ship stands.
    for (field::FieldWindow* form : {&host, &client}) form->KeyUp(field::kKeyLeft);
    const bool shipsAgree = WaitUntil([&] {
        return toHost.applied >= toHost.sent && toClient.applied >= toClient.sent &&
               host.lblShip[1].left() == client.lblShip[0].left() && client.lblShip[1].left() == host.lblShip[0].left();
    }, 3000);

    for (const auto& [name, t] : {std::pair<const char*, const Tally&>{"host", toHost}, {"client", toClient}}) {
        const long sent = t.sent.load();
        const long lost = sent - t.applied;
        const long lostOneArrivalOneText = sent - t.wholeArrivals;
        std::printf("lossy link, %d s of keys, messages to the %s: %ld sent in %ld arrivals, %ld applied, "
                    "%ld lost (%.1f %%; read one arrival as one text: %ld lost, %.1f %%) (target: 0 lost)\n",
                    seconds, name, sent, t.arrivals, t.applied, lost, sent ? 100.0 * lost / sent : 0.0,
                    lostOneArrivalOneText, sent ? 100.0 * lostOneArrivalOneText / sent : 0.0);
    }
    std::printf("lossy link: each side's other ship ends where that player's ship stands: %s\n", shipsAgree ? "yes" : "no");
    return shipsAgree && toHost.sent == toHost.applied && toClient.sent == toClient.applied ? 0 : 1;
}
