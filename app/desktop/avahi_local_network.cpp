#include "app/desktop/avahi_local_network.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSettings>
#include <QSysInfo>
#include <algorithm>

#include "app/toolkit/qt_convert.h"

namespace app {
namespace {

const QString kBus = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kAvahi = QStringLiteral("org.freedesktop.Avahi");
const QString kServer = QStringLiteral("org.freedesktop.Avahi.Server");
const QString kServer2 = QStringLiteral("org.freedesktop.Avahi.Server2");
const QString kGroup = QStringLiteral("org.freedesktop.Avahi.EntryGroup");
const QString kBrowser = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
constexpr int32_t kAnyInterface = -1;
constexpr int32_t kAnyProtocol = -1;
constexpr int32_t kIPv4 = 0;
constexpr int32_t kGroupEstablished = 2;
constexpr int32_t kGroupCollision = 3;
constexpr int32_t kGroupFailure = 4;
// How long the handle stands still before its name is published, and how long the daemon
// may take to have it out (it probes the name for about a second) before the player is told.
constexpr int kQuietMs = 750;
constexpr int kEstablishedWithinMs = 4000;
// How long the program's end waits for the daemon to take its publication back.
constexpr int kFreedAtEndWithinMs = 1000;
const char* const kLastAddressKey = "lastAddress";

QVariant Int(int32_t v) { return QVariant::fromValue(v); }
QVariant Uint(uint32_t v) { return QVariant::fromValue(v); }

// An empty list of TXT records, "aay" on the bus.
QVariant NoTextRecords() {
    QDBusArgument txt;
    txt.beginArray(QMetaType::fromType<QByteArray>());
    txt.endArray();
    return QVariant::fromValue(txt);
}

QSettings& Settings() {
    static QSettings settings(QStringLiteral("zorbex"), QStringLiteral("zorbex"));
    return settings;
}

}  // namespace

AvahiLocalNetwork::AvahiLocalNetwork(uint16_t joinPort)
    : connectionName_(QStringLiteral("zorbex-avahi-%1").arg(reinterpret_cast<quintptr>(this))),
      joinPort_(joinPort) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    QObject::connect(&quiet_, &QTimer::timeout, this, [this] {
        syncGroup();
    });
    establishing_.setSingleShot(true);
    establishing_.setInterval(kEstablishedWithinMs);
    QObject::connect(&establishing_, &QTimer::timeout, this, [this] {
        tellTrouble(false);
    });
    // The program's end withdraws the Barracks while the event loop still runs.
    if (QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { endNow(); });
    // Opening the bus blocks until the daemon answers, so it happens away from the game's thread.
    connecting_ = std::thread([this] {
        const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, connectionName_);
        QMetaObject::invokeMethod(this, [this, bus] { busReady(bus); }, Qt::QueuedConnection);
    });
}

AvahiLocalNetwork::~AvahiLocalNetwork() {
    connecting_.join();
    endNow();
    // Our client goes, and the daemon frees whatever else it made for us.
    if (bus_) QDBusConnection::disconnectFromBus(connectionName_);
}

// The program ends: its group is freed by a call that the daemon has answered before the
// process goes. A group whose path is still to come goes with our connection to the bus,
// as the daemon frees all that a client made when the client leaves.
void AvahiLocalNetwork::endNow() {
    quiet_.stop();
    wanted_.reset();
    ++publication_;
    groupBusy_ = false;
    published_.reset();
    establishing_.stop();
    if (groupPath_.isEmpty() || !bus_ || avahiOwner_.isEmpty()) return;
    QDBusMessage free = QDBusMessage::createMethodCall(avahiOwner_, groupPath_, kGroup, QStringLiteral("Free"));
    free.setAutoStartService(false);
    bus_->call(free, QDBus::Block, kFreedAtEndWithinMs);
    groupPath_.clear();
}

void AvahiLocalNetwork::busReady(const QDBusConnection& bus) {
    if (!bus.isConnected()) return;
    bus_ = bus;
    // Empty sender: matching on a well-known name would make Qt look its owner up, and
    // wait. Each slot checks the sender itself.
    bus_->connect(QString(), kBusPath, kBus, QStringLiteral("NameOwnerChanged"), this,
                  SLOT(ownerChanged(QDBusMessage)));
    bus_->connect(QString(), QString(), kGroup, QStringLiteral("StateChanged"), this,
                  SLOT(groupStateChanged(QDBusMessage)));
    bus_->connect(QString(), QString(), kBrowser, QStringLiteral("ItemNew"), this, SLOT(itemNew(QDBusMessage)));
    bus_->connect(QString(), QString(), kBrowser, QStringLiteral("ItemRemove"), this,
                  SLOT(itemRemove(QDBusMessage)));
    // Asked after the match rules went out: a change of owner from here on is reported after
    // this answer, never before it.
    callOn(kBus, kBusPath, kBus, QStringLiteral("GetNameOwner"), {kAvahi},
           [this](const QDBusMessage& reply) { ownerIs(reply.arguments().value(0).toString()); }, {});
}

// Only the bus itself says who owns a name.
void AvahiLocalNetwork::ownerChanged(const QDBusMessage& message) {
    if (message.service() != kBus || message.path() != kBusPath) return;
    const QList<QVariant> args = message.arguments();
    if (args.value(0).toString() != kAvahi) return;
    ownerIs(args.value(2).toString());
}

void AvahiLocalNetwork::ownerIs(const QString& owner) {
    if (owner == avahiOwner_) return;
    if (!avahiOwner_.isEmpty()) avahiDown();
    avahiOwner_ = owner;
    if (owner.isEmpty()) return;
    call(QStringLiteral("/"), kServer, QStringLiteral("GetHostNameFqdn"), {},
         [this](const QDBusMessage& reply) { avahiUp(reply.arguments().value(0).toString()); });
}

bool AvahiLocalNetwork::fromAvahi(const QDBusMessage& message) const {
    return up_ && !avahiOwner_.isEmpty() && message.service() == avahiOwner_;
}

void AvahiLocalNetwork::avahiUp(const QString& hostName) {
    if (up_) return;
    up_ = true;
    hostName_ = hostName;
    if (browsing_) startBrowser();
    syncGroup();
}

// The daemon has gone: what it held for us went with it.
void AvahiLocalNetwork::avahiDown() {
    up_ = false;
    ++epoch_;
    hostName_.clear();
    published_.reset();
    groupPath_.clear();
    groupBusy_ = false;
    establishing_.stop();
    browserPath_.clear();
    if (!items_.empty()) {
        items_.clear();
        hostsChanged();
    }
}

void AvahiLocalNetwork::call(const QString& path, const QString& interface, const QString& method,
                             const QList<QVariant>& args, std::function<void(const QDBusMessage&)> done,
                             std::function<void()> failed) {
    if (avahiOwner_.isEmpty()) {
        if (failed) failed();
        return;
    }
    callOn(avahiOwner_, path, interface, method, args, std::move(done), std::move(failed));
}

void AvahiLocalNetwork::callOn(const QString& destination, const QString& path, const QString& interface,
                               const QString& method, const QList<QVariant>& args,
                               std::function<void(const QDBusMessage&)> done, std::function<void()> failed) {
    QDBusMessage message = QDBusMessage::createMethodCall(destination, path, interface, method);
    message.setArguments(args);
    // No activation: a machine without Avahi is not asked to start it on our behalf.
    message.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(message), this);
    const uint64_t epoch = epoch_;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [this, epoch, done = std::move(done),
                      failed = std::move(failed)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         if (epoch != epoch_) return;
                         // The bus hands us only the answer of the connection the call went
                         // to, matched to the call: who it reads as is not asked, as Qt does
                         // not say the same for it from one version to the next.
                         const QDBusMessage reply = w->reply();
                         if (reply.type() == QDBusMessage::ReplyMessage) {
                             if (done) done(reply);
                         } else if (failed) {
                             failed();
                         }
                     });
}

std::vector<std::string> AvahiLocalNetwork::ownAddresses() const {
    std::vector<std::string> addresses;
    if (up_ && !hostName_.isEmpty()) addresses.push_back(ModelText(hostName_));
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if (!(nic.flags() & QNetworkInterface::IsUp) || (nic.flags() & QNetworkInterface::IsLoopBack)) continue;
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            QHostAddress ip = entry.ip();
            const bool v4 = ip.protocol() == QAbstractSocket::IPv4Protocol;
            // Link-local IPv6 addresses need the interface's name on the other machine too.
            const bool v6 = ip.protocol() == QAbstractSocket::IPv6Protocol && !ip.isLinkLocal() &&
                            (ip.isGlobal() || ip.isUniqueLocalUnicast());
            if (!v4 && !v6) continue;
            ip.setScopeId(QString());
            const std::string text = ModelText(ip.toString());
            if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) addresses.push_back(text);
        }
    }
    return addresses;
}

void AvahiLocalNetwork::announce(const std::string& name, uint16_t port) {
    QString shown = name.empty() ? QSysInfo::machineHostName() : QString::fromLatin1(name.c_str());
    // A service name is one DNS label: at most 63 bytes of UTF-8.
    while (shown.toUtf8().size() > 63) shown.chop(1);
    const Service next{shown, port};
    if (wanted_ == next) return;
    // Published at once on Host!; a new name once the handle has stood still.
    const bool renaming = wanted_.has_value();
    wanted_ = next;
    if (renaming) quiet_.start();
    syncGroup();
}

// Whatever is under way goes at once, not after the step the daemon is taking.
void AvahiLocalNetwork::withdraw() {
    quiet_.stop();
    wanted_.reset();
    troubleTold_ = false;
    dropPublication();
}

// The publication under way ends: its group is freed (a Free follows the calls before it
// on our connection, so it also undoes an AddService or a Commit still to be answered),
// the answers still to come for it are let go, and a group whose path is still to come is
// freed as soon as it comes.
void AvahiLocalNetwork::dropPublication() {
    ++publication_;
    groupBusy_ = false;
    published_.reset();
    establishing_.stop();
    if (!groupPath_.isEmpty()) call(groupPath_, kGroup, QStringLiteral("Free"), {}, {});
    groupPath_.clear();
}

// One change at a time: what the daemon holds is brought to what is wanted, and whatever
// was asked for meanwhile follows in one more step. Each publication has an entry group of
// its own; the one before is freed, which withdraws it.
void AvahiLocalNetwork::syncGroup() {
    if (!up_ || groupBusy_ || quiet_.isActive() || wanted_ == published_) return;
    dropPublication();
    if (!wanted_) return;
    groupBusy_ = true;
    const uint64_t mine = publication_;
    call(QStringLiteral("/"), kServer, QStringLiteral("EntryGroupNew"), {},
         [this, mine](const QDBusMessage& reply) {
             const QString path = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
             if (mine != publication_) {  // given up meanwhile: freed, never filled
                 call(path, kGroup, QStringLiteral("Free"), {}, {});
                 return;
             }
             groupPath_ = path;
             addService(mine);
         },
         [this, mine] {
             if (mine == publication_) groupFailed();
         });
}

void AvahiLocalNetwork::addService(uint64_t mine) {
    // Still this publication's: the lobby wants the Barracks out (a rename meanwhile only
    // changes the name).
    const Service service = *wanted_;
    if (service.name != clashedName_) {
        clashedName_.clear();
        nameInUse_ = service.name;
    }
    const QList<QVariant> args{Int(kAnyInterface), Int(kAnyProtocol), Uint(0), nameInUse_,
                               QString::fromLatin1(kServiceType), QString(), QString(),
                               QVariant::fromValue<quint16>(service.port), NoTextRecords()};
    const QString group = groupPath_;
    const auto failed = [this, mine] {
        if (mine == publication_) groupFailed();
    };
    call(group, kGroup, QStringLiteral("AddService"), args, [this, group, service, mine, failed](const QDBusMessage&) {
        if (mine != publication_) return;
        call(group, kGroup, QStringLiteral("Commit"), {}, [this, service, mine](const QDBusMessage&) {
            if (mine != publication_) return;
            published_ = service;
            groupBusy_ = false;
            establishing_.start();
            syncGroup();
        }, failed);
    }, failed);
}

// The daemon refused a step: the player is told, and the next change of name tries again.
void AvahiLocalNetwork::groupFailed() {
    groupBusy_ = false;
    published_ = wanted_;
    establishing_.stop();
    tellTrouble(true);
}

// One line, once, until the Barracks are on the network again.
void AvahiLocalNetwork::tellTrouble(bool refused) {
    if (troubleTold_ || !wanted_) return;
    troubleTold_ = true;
    const bool clashed = !clashedName_.isEmpty() && clashedName_ == wanted_->name;
    const std::string name = ModelText(clashed ? nameInUse_ : wanted_->name);
    publishTrouble(std::string("The local network does not list these Barracks under \"") + name + "\": " +
              (refused ? "the Avahi daemon refused them" : "the Avahi daemon holds them back") +
              ". The other player can still join at an address above.");
}

void AvahiLocalNetwork::groupStateChanged(const QDBusMessage& message) {
    if (!fromAvahi(message) || message.path() != groupPath_ || groupPath_.isEmpty()) return;
    const int32_t state = message.arguments().value(0).toInt();
    if (state == kGroupEstablished) {
        establishing_.stop();
        troubleTold_ = false;
    } else if (state == kGroupFailure) {
        establishing_.stop();
        tellTrouble(true);
    }
    if (state != kGroupCollision) return;
    // Another machine has the name: take the daemon's alternative ("bob #2") and publish again.
    const uint64_t mine = publication_;
    call(QStringLiteral("/"), kServer, QStringLiteral("GetAlternativeServiceName"), {nameInUse_},
         [this, mine](const QDBusMessage& reply) {
             if (mine != publication_ || !wanted_) return;
             clashedName_ = wanted_->name;
             nameInUse_ = reply.arguments().value(0).toString();
             published_.reset();
             syncGroup();
         });
}

void AvahiLocalNetwork::browse() {
    if (browsing_) return;
    browsing_ = true;
    if (up_) startBrowser();
}

void AvahiLocalNetwork::startBrowser() {
    // Prepared, then started: no item can be reported before we know the browser's path.
    // A daemon older than 0.8 only creates browsers that start at once.
    const QList<QVariant> args{Int(kAnyInterface), Int(kAnyProtocol), QString::fromLatin1(kServiceType), QString(),
                               Uint(0)};
    const auto made = [this](const QDBusMessage& reply) {
        browserPath_ = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
    };
    call(QStringLiteral("/"), kServer2, QStringLiteral("ServiceBrowserPrepare"), args,
         [this, made](const QDBusMessage& reply) {
             made(reply);
             call(browserPath_, kBrowser, QStringLiteral("Start"), {}, {});
         },
         [this, args, made] { call(QStringLiteral("/"), kServer, QStringLiteral("ServiceBrowserNew"), args, made); });
}

void AvahiLocalNetwork::itemNew(const QDBusMessage& message) {
    if (!fromAvahi(message) || message.path() != browserPath_ || browserPath_.isEmpty()) return;
    const QList<QVariant> a = message.arguments();
    const int32_t nic = a.value(0).toInt(), protocol = a.value(1).toInt();
    const Item item{nic, protocol, a.value(2).toString()};
    items_[item];
    // The address of the same protocol as the announcement that reached us.
    const QList<QVariant> args{Int(nic), Int(protocol), a.value(2), a.value(3), a.value(4), Int(protocol), Uint(0)};
    call(QStringLiteral("/"), kServer, QStringLiteral("ResolveService"), args, [this, item](const QDBusMessage& reply) {
        auto it = items_.find(item);
        if (it == items_.end()) return;
        // A join connects to The Barracks' own port: a service elsewhere is not theirs.
        if (reply.arguments().value(8).toUInt() != joinPort_) {
            items_.erase(it);
            return;
        }
        QHostAddress ip(reply.arguments().value(7).toString());
        if (ip.isLinkLocal() && ip.protocol() == QAbstractSocket::IPv6Protocol)
            ip.setScopeId(QNetworkInterface::interfaceNameFromIndex(std::get<0>(item)));
        it->second.address = ip.toString();
        hostsChanged();
    });
}

void AvahiLocalNetwork::itemRemove(const QDBusMessage& message) {
    if (!fromAvahi(message) || message.path() != browserPath_ || browserPath_.isEmpty()) return;
    const QList<QVariant> a = message.arguments();
    if (items_.erase(Item{a.value(0).toInt(), a.value(1).toInt(), a.value(2).toString()})) hostsChanged();
}

// One entry a name: its IPv4 address where it has one, else a routable IPv6 address, else
// a link-local one; this machine's own Barracks by loopback only when nothing else.
std::vector<lobby::FoundHost> AvahiLocalNetwork::foundHosts() const {
    std::map<QString, std::pair<int, QString>> best;
    for (const auto& [item, resolved] : items_) {
        if (resolved.address.isEmpty()) continue;
        const QHostAddress ip(resolved.address);
        const int rank = ip.isLoopback() ? 3 : std::get<1>(item) == kIPv4 ? 0 : ip.isLinkLocal() ? 2 : 1;
        auto it = best.find(std::get<2>(item));
        if (it == best.end() || rank < it->second.first) best[std::get<2>(item)] = {rank, resolved.address};
    }
    std::vector<lobby::FoundHost> hosts;
    for (const auto& [name, found] : best) hosts.push_back({ModelText(name), ModelText(found.second)});
    return hosts;
}

std::string KeptLastAddress() { return ModelText(Settings().value(kLastAddressKey).toString()); }

void KeepLastAddress(const std::string& address) {
    Settings().setValue(kLastAddressKey, Latin1(address));
    // The program may end at once, with no chance to write it later.
    Settings().sync();
}

std::string AvahiLocalNetwork::lastAddress() const { return KeptLastAddress(); }

void AvahiLocalNetwork::rememberAddress(const std::string& address) { KeepLastAddress(address); }

}  // namespace app
