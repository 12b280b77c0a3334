// Finding each other against the real Avahi daemon: machines in network, mount, UTS and
// PID namespaces of the test's own, joined by a veth pair, each with its own system bus
// and Avahi daemon. Everything a machine started ends when its process is killed, so a
// failing test leaves no namespace, link, mount or daemon behind.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "qt_harness.h"

namespace {

constexpr int kWaitMs = testing_support::kHangMs;  // a wait ends on its line; only a hang reaches this
// A daemon that holds a name off does so for a minute; found within this bound, the host
// was not held off. (How soon it is found is printed and recorded, not asserted.)
constexpr int kFoundBoundMs = 30000;

// Why namespaces cannot be made here, or empty where they can.
QString NoNamespaces() {
    QProcess probe;
    probe.start("unshare", {"--net", "--mount", "--uts", "--pid", "--fork", "--mount-proc", "true"});
    if (!probe.waitForFinished(10000)) return "unshare did not run";
    if (probe.exitCode() == 0) return {};
    return "this machine gives no right to make network namespaces: " +
           QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
}

class LanMachine {
public:
    LanMachine(const QString& name, const QString& ipv4, const QString& ipv6, const QStringList& command,
               const QString& avahi = "yes") {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("AVAHI", avahi);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(env);
        process_.start("unshare", QStringList{"--net", "--mount", "--uts", "--pid", "--fork", "--kill-child",
                                              "--mount-proc", "--propagation", "private", "sh", ZORBEX_LAN_MACHINE,
                                              name, ipv4, ipv6} + command);
    }
    ~LanMachine() {
        process_.kill();
        process_.waitForFinished(10000);
    }
    QString pid() const { return QString::number(process_.processId()); }
    void say(const QString& line) {
        process_.write((line + "\n").toUtf8());
        process_.waitForBytesWritten(kWaitMs);
    }
    // The next line from here on that satisfies `wanted`, or empty when none came in time.
    std::string waitFor(const std::function<bool(const QString&)>& wanted, int ms = kWaitMs) {
        return waitForLine(wanted, ms).toStdString();
    }
    std::string waitFor(const QString& line, int ms = kWaitMs) {
        return waitFor([&](const QString& l) { return l == line; }, ms);
    }
    // From here on, waits look only at lines said later.
    void mark() {
        read();
        next_ = lines_.size();
    }
    QString waitForLine(const std::function<bool(const QString&)>& wanted, int ms) {
        QElapsedTimer clock;
        clock.start();
        for (qsizetype seen = next_;;) {
            for (; seen < lines_.size(); ++seen)
                if (wanted(lines_[seen])) return lines_[seen];
            const qint64 left = ms - clock.elapsed();
            if (left <= 0 || process_.state() == QProcess::NotRunning) return {};
            process_.waitForReadyRead(static_cast<int>(left));
            read();
        }
    }
    void read() {
        buffer_ += process_.readAllStandardOutput();
        for (qsizetype end; (end = buffer_.indexOf('\n')) >= 0; buffer_.remove(0, end + 1))
            lines_.push_back(QString::fromUtf8(buffer_.left(end)));
    }
    QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }
    QString said() const { return lines_.join("\n"); }

private:
    QProcess process_;
    QByteArray buffer_;
    QStringList lines_;
    qsizetype next_ = 0;
};

// Two machines, "zorbex-a" at 10.28.0.1 and "zorbex-b" at 10.28.0.2, joined by a veth pair.
struct Lan : ::testing::Test {
    std::unique_ptr<LanMachine> a, b;
    void SetUp() override {
        const QString why = NoNamespaces();
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    }
    // avahiOnA: "yes", "no" or "refusing" (a daemon that publishes nothing for its clients).
    void start(const QStringList& onA, const QStringList& onB, const QString& avahiOnA = "yes") {
        a = std::make_unique<LanMachine>("zorbex-a", "10.28.0.1/24", "fd28::1/64", onA, avahiOnA);
        b = std::make_unique<LanMachine>("zorbex-b", "10.28.0.2/24", "fd28::2/64", onB);
        ASSERT_EQ(a->waitFor("ready"), "ready") << a->errors().toStdString();
        ASSERT_EQ(b->waitFor("ready"), "ready") << b->errors().toStdString();
        QProcess link;
        link.start("ip", {"link", "add", "zbx0", "netns", a->pid(), "type", "veth", "peer", "name", "zbx0", "netns",
                          b->pid()});
        ASSERT_TRUE(link.waitForFinished(10000));
        ASSERT_EQ(link.exitCode(), 0) << link.readAllStandardError().toStdString();
        a->say("go");
        b->say("go");
        ASSERT_EQ(a->waitFor("started"), "started") << a->errors().toStdString();
        ASSERT_EQ(b->waitFor("started"), "started") << b->errors().toStdString();
    }
    static QStringList Peer() { return {ZORBEX_LAN_PEER}; }
    // Both programs up, A hosting under `handle`, and B's open dialog listing it.
    void hostListedAs(const QString& handle);
    // B's player types A's address and connects, and A sees the player come in.
    void joinByTheAddress() {
        b->say("open");
        b->say("type 10.28.0.1");
        b->say("connect");
        EXPECT_EQ(b->waitFor("connected"), "connected");
        EXPECT_FALSE(a->waitFor("transcript: ** A player came in from 10.28.0.2.").empty());
    }
};

// avahi-browse's parsable lines: "=;IFACE;IPv4;NAME;_zorbex._tcp;local;HOST;ADDRESS;PORT;TXT"
// once resolved, "-;IFACE;IPv4;NAME;_zorbex._tcp;local" when gone.
std::function<bool(const QString&)> Resolved(const QString& name) {
    return [name](const QString& l) {
        return l.startsWith("=;") && l.contains(";IPv4;" + name + ";_zorbex._tcp;local;");
    };
}
std::function<bool(const QString&)> Gone(const QString& name) {
    return [name](const QString& l) {
        return l.startsWith("-;") && l.endsWith(";IPv4;" + name + ";_zorbex._tcp;local");
    };
}

}  // namespace

TEST_F(Lan, TheHostIsSeenByAvahiBrowseUntilItLeavesOrEnds) {
    start(Peer(), {"avahi-browse", "--resolve", "--parsable", "--no-db-lookup", "_zorbex._tcp"});
    ASSERT_EQ(a->waitFor("known as: zorbex-a.local"), "known as: zorbex-a.local") << a->said().toStdString();
    a->say("host");
    EXPECT_EQ(a->waitFor([](const QString& l) { return l.startsWith("transcript: "); }),
              "transcript: ** The other player can join you at: zorbex-a.local, 10.28.0.1, fd28::1");
    // Before a handle is typed, The Barracks go by the machine's name.
    const std::string first = b->waitFor(Resolved("zorbex-a"));
    EXPECT_EQ(first, "=;zbx0;IPv4;zorbex-a;_zorbex._tcp;local;zorbex-a.local;10.28.0.1;1008;") << b->said().toStdString();
    b->mark();
    a->say("handle bob");
    EXPECT_EQ(b->waitFor(Resolved("bob")), "=;zbx0;IPv4;bob;_zorbex._tcp;local;zorbex-a.local;10.28.0.1;1008;");
    EXPECT_FALSE(b->waitFor(Gone("zorbex-a")).empty()) << "renamed, the old name goes";
    // A handle longer than a DNS label goes by its first 63 bytes.
    const QString longest(63, 'x');
    b->mark();
    a->say("handle " + longest + "yyyyy");
    EXPECT_FALSE(b->waitFor(Resolved(longest)).empty());
    b->mark();
    a->say("leave");
    EXPECT_FALSE(b->waitFor(Gone(longest)).empty()) << "gone after Leave";
    b->mark();
    a->say("host");
    EXPECT_FALSE(b->waitFor(Resolved(longest)).empty()) << "back when hosting again";
    b->mark();
    a->say("quit");
    EXPECT_EQ(a->waitFor("ended 0"), "ended 0");
    EXPECT_FALSE(b->waitFor(Gone(longest)).empty()) << "gone after the program ends";
}

TEST_F(Lan, TheJoiningPlayerPicksTheHostFromTheList) {
    start(Peer(), Peer());
    ASSERT_FALSE(a->waitFor("known as: zorbex-a.local").empty());
    ASSERT_FALSE(b->waitFor("known as: zorbex-b.local").empty());
    b->say("open");
    EXPECT_EQ(b->waitFor([](const QString& l) { return l.startsWith("listed:"); }), "listed:");
    QElapsedTimer sinceHost;
    sinceHost.start();
    a->say("host");
    const std::string listed = b->waitFor([](const QString& l) { return l.contains("zorbex-a at "); });
    const qint64 ms = sinceHost.elapsed();
    EXPECT_EQ(listed, "listed: zorbex-a at 10.28.0.1|10.28.0.1");
    std::printf("from Host! until the joining dialog lists the host: %lld ms\n", static_cast<long long>(ms));
    RecordProperty("host_listed_ms", static_cast<int>(ms));
    b->say("pick 0");
    EXPECT_EQ(b->waitFor([](const QString& l) { return l.startsWith("address: "); }), "address: 10.28.0.1");
    b->say("connect");
    EXPECT_EQ(b->waitFor("connected"), "connected");
    EXPECT_FALSE(a->waitFor("transcript: ** A player came in from 10.28.0.2.").empty()) << a->said().toStdString();
    // The address joined is offered the next time too.
    b->say("quit");
    ASSERT_EQ(b->waitFor("ended 0"), "ended 0");
}

TEST_F(Lan, WithoutAvahiHostingAndJoiningAreAsBefore) {
    start(Peer(), Peer(), /*avahiOnA=*/"no");
    a->say("host");
    EXPECT_EQ(a->waitFor([](const QString& l) { return l.startsWith("transcript: "); }),
              "transcript: ** The other player can join you at: 10.28.0.1, fd28::1");
    joinByTheAddress();
    a->say("quit");
    ASSERT_EQ(a->waitFor("ended 0"), "ended 0");
    // Nothing was found, and nothing about the bus was said.
    EXPECT_FALSE(b->said().contains("zorbex-a at"));
    EXPECT_FALSE(a->errors().contains(QRegularExpression("dbus|avahi|bus", QRegularExpression::CaseInsensitiveOption)))
        << a->errors().toStdString();
}

// No system bus at all: the program in the test's own namespace, hosting and joining itself.
// The address joined is offered again by the next run.
TEST(NoBus, HostingAndJoiningAsBeforeWithNothingSaid) {
    const uint16_t chat = testing_support::FreePort(), game = testing_support::OtherFreePort(chat);
    QTemporaryDir settings;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/zorbex-no-bus");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", settings.path());
    const auto run = [&](const QByteArray& commands, const QByteArray& until) {
        QProcess peer;
        peer.setProcessEnvironment(env);
        peer.start(ZORBEX_LAN_PEER, {QString::number(chat), QString::number(game)});
        peer.write(commands);
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains(until) && clock.elapsed() < kWaitMs && peer.waitForReadyRead(kWaitMs))
            out += peer.readAllStandardOutput();
        peer.write("quit\n");
        EXPECT_TRUE(peer.waitForFinished(kWaitMs));
        out += peer.readAllStandardOutput();
        const QString errors = QString::fromLocal8Bit(peer.readAllStandardError());
        EXPECT_FALSE(errors.contains(QRegularExpression("dbus|avahi|bus", QRegularExpression::CaseInsensitiveOption)))
            << errors.toStdString();
        return out;
    };
    const QByteArray first = run("host\nopen\ntype 127.0.0.1\nconnect\n", "came in from 127.0.0.1");
    EXPECT_TRUE(first.contains("connected\n")) << first.toStdString();
    EXPECT_TRUE(first.contains("transcript: ** A player came in from 127.0.0.1.\n")) << first.toStdString();
    EXPECT_FALSE(first.contains("known as"));
    const QByteArray next = run("open\n", "listed: ");
    EXPECT_TRUE(next.contains("listed: joined last: 127.0.0.1|127.0.0.1\n")) << next.toStdString();
}

namespace {

// The listed lines said since the mark, up to and with the first that satisfies `until`.
QStringList ListedUntil(LanMachine& m, const std::function<bool(const QString&)>& until, int ms = kWaitMs) {
    QStringList listed;
    m.waitFor(
        [&](const QString& l) {
            if (!l.startsWith("listed:")) return false;
            listed << l;
            return until(l);
        },
        ms);
    return listed;
}

std::function<bool(const QString&)> Lists(const QString& entry) {
    return [entry](const QString& l) { return l.startsWith("listed:") && l.contains(" " + entry); };
}

}  // namespace

void Lan::hostListedAs(const QString& handle) {
    start(Peer(), Peer());
    ASSERT_FALSE(a->waitFor("known as: zorbex-a.local").empty());
    ASSERT_FALSE(b->waitFor("known as: zorbex-b.local").empty());
    a->say("host");
    a->say("handle " + handle);
    b->say("open");
    ASSERT_FALSE(b->waitFor(Lists(handle + " at 10.28.0.1|")).empty()) << b->said().toStdString();
}

// A handle typed at a player's pace, then changed ten more times: each time the host is on
// the network under its new name soon after the last change, however many came before.
TEST_F(Lan, TypingAHandleNeverHidesTheHost) {
    start(Peer(), {"avahi-browse", "--resolve", "--parsable", "--no-db-lookup", "_zorbex._tcp"});
    ASSERT_FALSE(a->waitFor("known as: zorbex-a.local").empty());
    a->say("host");
    ASSERT_FALSE(b->waitFor(Resolved("zorbex-a")).empty()) << b->said().toStdString();
    const QString typed = "Commander-of-the-Eighth-Saucer";  // 30 characters
    ASSERT_EQ(typed.size(), 30);
    std::vector<qint64> found;
    QElapsedTimer sinceLastChange;
    b->mark();
    a->mark();
    a->say("keys " + typed);
    ASSERT_EQ(a->waitFor("typed"), "typed");
    sinceLastChange.start();
    const bool typedFound = !b->waitFor(Resolved(typed), kFoundBoundMs).empty();
    found.push_back(sinceLastChange.elapsed());
    EXPECT_TRUE(typedFound) << "the typed handle was not found within " << kFoundBoundMs << " ms";
    for (int change = 1; change <= 10; ++change) {
        const QString name = typed.left(27) + QString::number(100 + change);
        b->mark();
        a->say("handle " + name);
        sinceLastChange.start();
        const bool ok = !b->waitFor(Resolved(name), kFoundBoundMs).empty();
        found.push_back(sinceLastChange.elapsed());
        EXPECT_TRUE(ok) << "change " << change << " was not found within " << kFoundBoundMs << " ms";
    }
    std::string figures;
    for (qint64 ms : found) figures += " " + std::to_string(ms);
    std::printf("from the last change of the handle until another machine finds the host (ms):%s\n", figures.c_str());
    RecordProperty("found_after_last_change_ms", figures);
}

namespace {

// Signals that another connection to the system bus sends, as an ordinary user of the
// machine may: the daemon gone, a host gone or made up, a clash of names. The object
// paths are guessed as a neighbour would (the daemon numbers its clients and objects).
QString ForgeAsAnOrdinaryUser(const QString& gone) {
    return "send() { setpriv --reuid=65534 --regid=65534 --clear-groups dbus-send --system --type=signal \"$@\"; };"
           " nic=$(ip -o link show zbx0 | cut -d: -f1);"
           " send /org/freedesktop/DBus org.freedesktop.DBus.NameOwnerChanged"
           "   string:org.freedesktop.Avahi string: string::1.999 || exit 1;"
           " send /org/freedesktop/DBus org.freedesktop.DBus.NameOwnerChanged"
           "   string:org.freedesktop.Avahi string::1.1 string:;"
           " for c in 0 1 2 3 4 5; do for o in 1 2 3 4 5 6 7 8; do"
           "   for p in 0 1; do"
           "     send /Client$c/ServiceBrowser$o org.freedesktop.Avahi.ServiceBrowser.ItemRemove"
           "       int32:$nic int32:$p string:'" + gone + "' string:_zorbex._tcp string:local uint32:0;"
           "     send /Client$c/ServiceBrowser$o org.freedesktop.Avahi.ServiceBrowser.ItemNew"
           "       int32:$nic int32:$p string:mallory string:_zorbex._tcp string:local uint32:0;"
           "   done;"
           "   send /Client$c/EntryGroup$o org.freedesktop.Avahi.EntryGroup.StateChanged int32:3 string:;"
           " done; done";
}

}  // namespace

// Only the daemon is believed: what another bus connection forges, on either machine,
// changes neither the joining player's list nor the host's publication.
TEST_F(Lan, SignalsForgedByAnotherConnectionChangeNothing) {
    hostListedAs("bob");
    if (HasFatalFailure()) return;
    b->mark();
    for (LanMachine* m : {a.get(), b.get()}) {
        m->mark();
        m->say("sh " + ForgeAsAnOrdinaryUser("bob"));
        ASSERT_EQ(m->waitFor([](const QString& l) { return l.startsWith("ran "); }), "ran 0") << m->errors().toStdString();
    }
    // Sent after every forged signal: a real change of name on the host.
    a->say("handle carol");
    const QStringList listed = ListedUntil(*b, Lists("carol at 10.28.0.1|"));
    ASSERT_FALSE(listed.isEmpty() || !Lists("carol at 10.28.0.1|")(listed.last()))
        << "the host's new name never came: " << b->said().toStdString();
    for (const QString& l : listed) {
        EXPECT_TRUE(l.contains(" bob at 10.28.0.1|") || l.contains(" carol at 10.28.0.1|")) << "the host went: " << l.toStdString();
        EXPECT_FALSE(l.contains("mallory")) << l.toStdString();
        EXPECT_FALSE(l.contains("#")) << "the host renamed itself after a forged clash: " << l.toStdString();
    }
}

// An entry is what it says: a name that holds a line break is one entry, the break shown;
// a service on another port than The Barracks' is not listed.
TEST_F(Lan, AFoundNameIsShownOnOneLineAndOtherPortsAreNotListed) {
    start(Peer(), Peer());
    ASSERT_FALSE(a->waitFor("known as: zorbex-a.local").empty());
    b->say("open");
    a->say("sh avahi-publish -s sshbox _zorbex._tcp 22 & avahi-publish -s \"$(printf 'eve\\neve at 10.0.0.9')\" "
           "_zorbex._tcp 1008 & i=0; until avahi-browse --resolve --parsable --terminate _zorbex._tcp | grep -q '^=.*sshbox'; "
           "do i=$((i+1)); [ $i -lt 100 ] || exit 1; sleep 0.2; done");
    EXPECT_EQ(a->waitFor([](const QString& l) { return l.startsWith("ran "); }), "ran 0");
    ASSERT_FALSE(b->waitFor(Lists(QString::fromUtf8("eve\u00a4eve at 10.0.0.9 at 10.28.0.1|10.28.0.1"))).empty())
        << b->said().toStdString();
    // After both are known to the daemons: the host's own Barracks, published last.
    b->mark();
    a->say("host");
    const QStringList listed = ListedUntil(*b, Lists("zorbex-a at 10.28.0.1|"));
    ASSERT_FALSE(listed.isEmpty()) << b->said().toStdString();
    for (const QString& l : listed) EXPECT_FALSE(l.contains("sshbox")) << l.toStdString();
    EXPECT_FALSE(b->said().contains("sshbox"));
}

// A daemon that really ends and starts again is followed, on either side: the list and
// the publication come back without a restart of the program. (A daemon that ends says
// no goodbye: the other machine keeps the host until its new name comes.)
TEST_F(Lan, ARestartedDaemonIsFollowed) {
    hostListedAs("bob");
    if (HasFatalFailure()) return;
    const QString restart =
        "sh avahi-daemon --kill; i=0; while avahi-daemon --check 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; "
        "i=$((i+1)); done; avahi-daemon --no-drop-root --no-chroot --daemonize";
    a->mark();
    a->say(restart);
    ASSERT_EQ(a->waitFor([](const QString& l) { return l.startsWith("ran "); }), "ran 0") << a->errors().toStdString();
    b->mark();
    a->say("handle carol");
    EXPECT_FALSE(b->waitFor(Lists("carol at 10.28.0.1|")).empty())
        << "the host's daemon came back, its publication did not: " << b->said().toStdString();
    b->mark();
    b->say(restart);
    EXPECT_FALSE(b->waitFor([](const QString& l) { return l.startsWith("listed:") && !l.contains(" carol at "); }).empty())
        << "the list kept what the daemon that went had found";
    EXPECT_FALSE(b->waitFor(Lists("carol at 10.28.0.1|")).empty()) << "the list did not come back: " << b->said().toStdString();
}

// A daemon that will not publish: the hosting player is told in one line, once, and
// hosting goes on.
TEST_F(Lan, TheHostIsToldWhenTheDaemonWillNotPublish) {
    start(Peer(), Peer(), /*avahiOnA=*/"refusing");
    ASSERT_FALSE(a->waitFor("known as: zorbex-a.local").empty());
    a->say("host");
    const auto troubleLine = [](const QString& l) { return l.startsWith("transcript: ** The local network"); };
    EXPECT_EQ(a->waitFor(troubleLine),
              "transcript: ** The local network does not list these Barracks under \"zorbex-a\": the Avahi daemon "
              "refused them. The other player can still join at an address above.")
        << a->said().toStdString();
    a->mark();
    a->say("handle bob");
    joinByTheAddress();
    EXPECT_EQ(a->waitFor(troubleLine, 2000), "") << "said twice";
}

// Leaving at each step of a publication: what was not out yet never shows on the other
// machine, and what was out goes, every time. Each step publishes under a name of its own.
TEST_F(Lan, LeavingAtEveryStepTakesTheHostOffTheNetwork) {
    start(Peer(), {"avahi-browse", "--resolve", "--parsable", "--no-db-lookup", "_zorbex._tcp"});
    ASSERT_FALSE(a->waitFor("known as: zorbex-a.local").empty());
    const auto listed = [this](const QString& name) {
        ASSERT_FALSE(b->waitFor(Resolved(name)).empty()) << name.toStdString() << " never listed: " << b->said().toStdString();
    };
    const auto ran = [this] { ASSERT_EQ(a->waitFor([](const QString& l) { return l.startsWith("ran "); }), "ran 0"); };
    struct Step {
        const char* when;
        QString name;
        std::function<void()> hostAndLeave;  // one line said at once is taken at once
        QStringList neverListed;
    };
    const Step steps[] = {
        {"before the group exists", "s1", [&] { a->say("host\nleave"); }, {"s1"}},
        {"while the daemon probes the name", "s2", [&] { a->say("host\nsh sleep 0.3"); ran(); a->say("leave"); }, {"s2"}},
        {"once listed", "s3", [&] { a->say("host"); listed("s3"); a->say("leave"); }, {}},
        {"while a rename waits for the handle to stand still", "s4",
         [&] { a->say("host"); listed("s4"); a->say("handle s4b\nleave"); }, {"s4b"}},
        {"as the renamed group is made", "s5",
         [&] { a->say("host"); listed("s5"); b->mark(); a->say("handle s5b");
               ASSERT_FALSE(b->waitFor(Gone("s5")).empty()); a->say("leave"); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.when);
        a->mark();
        b->mark();
        a->say("handle " + step.name);  // not hosting yet: only typed
        step.hostAndLeave();
        ASSERT_FALSE(a->waitFor("left").empty());
    }
    // Published after all of them: whatever they had wrongly let out is on the network by
    // the time this is listed, and has had its time to go once this has gone.
    b->mark();
    a->say("handle last\nhost");
    listed("last");
    a->say("leave");
    ASSERT_FALSE(b->waitFor(Gone("last")).empty());
    const QStringList seen = b->said().split('\n');
    for (const Step& step : steps) {
        for (const QString& name : step.neverListed)
            EXPECT_LT(seen.indexOf(QRegularExpression(";IPv4;" + name + ";_zorbex._tcp;")), 0)
                << step.when << ": " << name.toStdString() << " was listed after Leave";
        for (const QString& name : QStringList{step.name, step.name + "b"}) {
            const qsizetype lastListed = seen.lastIndexOf(QRegularExpression("^=;.*;IPv4;" + name + ";_zorbex._tcp;"));
            const qsizetype lastGone = seen.lastIndexOf(QRegularExpression("^-;.*;IPv4;" + name + ";_zorbex._tcp;local$"));
            EXPECT_TRUE(lastListed < 0 || lastGone > lastListed) << step.when << ": " << name.toStdString() << " stayed";
        }
    }
    // Nor does the host's own daemon keep any of them.
    a->say("sh i=0; while [ -n \"$(avahi-browse --parsable --terminate --no-db-lookup _zorbex._tcp)\" ]; do "
           "i=$((i+1)); [ $i -lt 100 ] || exit 1; sleep 0.1; done");
    ran();
}
