// Leaving at each step of a publication, against a stand-in for the Avahi daemon on a bus
// of the test's own: whatever the daemon is still to answer when the player leaves or the
// program ends, nothing of that hosting stays published, and nothing more is asked for it.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <map>
#include <memory>
#include <mutex>

#include "app/desktop/avahi_local_network.h"
#include "qt_harness.h"

namespace {

using testing_support::kHangMs;
using testing_support::WaitUntil;

// The daemon's side that publishes. It acts on each call as it comes, as the daemon does;
// the answer to one call of the test's choosing waits until the test lets it go.
class FakeAvahi : public QDBusVirtualObject {
public:
    struct Group {
        QStringList added;  // the names of the services put in
        bool committed = false;
        bool freed = false;
    };

    // Holds the answer to the `occurrence`-th call of `member`.
    void hold(const QString& member, int occurrence) {
        std::lock_guard lock(mutex_);
        holdMember_ = member;
        holdAt_ = occurrence;
    }
    bool holding() const {
        std::lock_guard lock(mutex_);
        return held_.has_value();
    }
    void release() {
        std::lock_guard lock(mutex_);
        if (held_) heldOn_->send(*held_);
        held_.reset();
    }
    std::vector<QString> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::map<QString, Group> groups() const {
        std::lock_guard lock(mutex_);
        return groups_;
    }
    // The groups whose services are out on the network, each as "PATH NAME...".
    std::vector<std::string> published() const {
        std::vector<std::string> out;
        for (const auto& [path, g] : groups())
            if (g.committed && !g.freed) out.push_back((path + " " + g.added.join(",")).toStdString());
        return out;
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override {
        std::lock_guard lock(mutex_);
        const QString member = call.member();
        calls_.push_back(member);
        QDBusMessage reply = call.createReply();
        if (member == "GetHostNameFqdn") {
            reply << QStringLiteral("fake.local");
        } else if (member == "EntryGroupNew") {
            const QString path = QStringLiteral("/Client1/EntryGroup%1").arg(groups_.size() + 1);
            groups_[path];
            reply << QVariant::fromValue(QDBusObjectPath(path));
        } else if (member == "AddService" && groups_.count(call.path())) {
            groups_[call.path()].added << call.arguments().value(3).toString();
        } else if (member == "Commit" && groups_.count(call.path())) {
            groups_[call.path()].committed = true;
        } else if (member == "Free" && groups_.count(call.path())) {
            groups_[call.path()].freed = true;
        } else {
            reply = call.createErrorReply(QStringLiteral("org.freedesktop.Avahi.NotSupportedError"), member);
        }
        if (member == holdMember_ && --holdAt_ == 0) {
            held_ = reply;
            heldOn_ = bus;
        } else {
            bus.send(reply);
        }
        return true;
    }

private:
    mutable std::mutex mutex_;
    QString holdMember_;
    int holdAt_ = 0;
    std::optional<QDBusMessage> held_;
    std::optional<QDBusConnection> heldOn_;
    std::vector<QString> calls_;
    std::map<QString, Group> groups_;
};

// A bus of the test's own stands in for the system bus, one for the whole run: the bus
// library reads the system bus's address once a process.
class FakeSystemBus {
public:
    static FakeSystemBus& Get() {
        static FakeSystemBus bus;
        return bus;
    }
    QString why;  // why there is none, or empty
    QString address;

private:
    FakeSystemBus() {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) {
            why = "no dbus-daemon on this machine";
            return;
        }
        address = "unix:path=" + dir_.filePath("bus");
        process_.start(daemon, {"--session", "--nofork", "--nopidfile", "--address=" + address, "--print-address"});
        if (!process_.waitForReadyRead(kHangMs)) {
            why = "dbus-daemon did not start: " + QString::fromLocal8Bit(process_.readAllStandardError());
            return;
        }
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    }
    ~FakeSystemBus() {
        process_.kill();
        process_.waitForFinished(10000);
    }
    QTemporaryDir dir_;
    QProcess process_;
};

// The daemon's stand-in on its own thread, so that it answers while the program waits.
struct Daemon {
    QThread thread;
    FakeAvahi avahi;
    QDBusConnection bus;
    explicit Daemon(const QString& address)
        : bus(QDBusConnection::connectToBus(address, QStringLiteral("fake-avahi"))) {
        bus.registerVirtualObject(QStringLiteral("/"), &avahi, QDBusConnection::SubPath);
        avahi.moveToThread(&thread);
        thread.start();
        bus.registerService(QStringLiteral("org.freedesktop.Avahi"));
    }
    ~Daemon() {
        bus.unregisterService(QStringLiteral("org.freedesktop.Avahi"));
        bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-avahi"));
        QThread* here = QThread::currentThread();
        QMetaObject::invokeMethod(&avahi, [&] { avahi.moveToThread(here); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

// The step of a publication at which the player leaves: the call whose answer is still
// to come (none: nothing), of the first publication or of the one after a rename.
struct Step {
    const char* when;
    bool renamed;
    const char* pending;
};
const Step kSteps[] = {
    {"before the group exists", false, "EntryGroupNew"},
    {"before the service is in the group", false, "AddService"},
    {"before its commit is answered", false, "Commit"},
    {"while a rename waits for the handle to stand still", true, ""},
    {"before the renamed group exists", true, "EntryGroupNew"},
    {"before the renamed group's commit is answered", true, "Commit"},
};

enum class Gone { Leave, ProgramEnds };

void LeaveAt(const Step& step, Gone how) {
    SCOPED_TRACE(std::string(step.when) + (how == Gone::Leave ? ", by Leave" : ", as the program ends"));
    FakeSystemBus& system = FakeSystemBus::Get();
    Daemon daemon(system.address);
    if (*step.pending) daemon.avahi.hold(step.pending, step.renamed ? 2 : 1);
    auto network = std::make_unique<app::AvahiLocalNetwork>(uint16_t{1008});
    ASSERT_TRUE(WaitUntil([&] { return !network->ownAddresses().empty() && network->ownAddresses()[0] == "fake.local"; }))
        << "the program never came to the daemon";

    network->announce("", 1008);
    if (step.renamed) {
        ASSERT_TRUE(WaitUntil([&] { return !daemon.avahi.published().empty(); }));
        network->announce("bob", 1008);
    }
    if (*step.pending) {
        ASSERT_TRUE(WaitUntil([&] { return daemon.avahi.holding(); })) << step.pending << " never came";
    }
    const size_t before = daemon.avahi.calls().size();

    if (how == Gone::Leave) {
        network->withdraw();
    } else {
        network.reset();
        EXPECT_EQ(daemon.avahi.published(), std::vector<std::string>()) << "still published once the program has gone";
    }
    daemon.avahi.release();
    if (how == Gone::Leave) {
        const auto allFreed = [&] {
            for (const auto& [path, g] : daemon.avahi.groups())
                if (!g.freed) return false;
            return true;
        };
        EXPECT_TRUE(WaitUntil(allFreed)) << "a group of this hosting was never freed";
        // Past the time a rename waits for the handle to stand still.
        testing_support::RunFor(1500);
    }
    EXPECT_EQ(daemon.avahi.published(), std::vector<std::string>());
    const std::vector<QString> calls = daemon.avahi.calls();
    for (size_t i = before; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].toStdString(), "Free") << "asked of the daemon after the player had gone";
}

}  // namespace

TEST(LeavingAtEveryStep, NothingStaysPublishedAfterLeave) {
    if (!FakeSystemBus::Get().why.isEmpty()) GTEST_SKIP() << FakeSystemBus::Get().why.toStdString();
    for (const Step& step : kSteps) LeaveAt(step, Gone::Leave);
}

TEST(LeavingAtEveryStep, NothingStaysPublishedAfterTheProgramEnds) {
    if (!FakeSystemBus::Get().why.isEmpty()) GTEST_SKIP() << FakeSystemBus::Get().why.toStdString();
    for (const Step& step : kSteps) LeaveAt(step, Gone::ProgramEnds);
}
