// The local network through the system's Avahi daemon, over its D-Bus interface: the
// Barracks published as a DNS-SD service while this machine hosts, and the hosts that
// others publish. Every call to the bus is asynchronous, the connection to it is made on a
// thread of its own, and where there is no bus or no Avahi nothing is published, nothing
// is found and nothing is said.
//
// Only the daemon is believed. On the system bus any user may send signals, so each one is
// taken only from the connection that owns org.freedesktop.Avahi (its unique name, asked of
// the bus at start and followed through NameOwnerChanged, itself taken only from the bus),
// and every call goes to that connection by its unique name, so that the bus lets only the
// daemon answer it. (A signal's sender reads as the sender's unique name, or the bus's own
// name for the bus, in Qt 6.4 and 6.8 alike; a reply's does not: 6.8 leaves it empty.)
//
// A change of name is published once the handle has stood still for a moment, through a
// fresh entry group: the daemon holds off the commits of one group that come too often.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <tuple>

#include "lobby/local_network.h"

class QDBusMessage;

namespace app {

// The address this player joined last, as the program's settings keep it from one run to
// the next.
std::string KeptLastAddress();
void KeepLastAddress(const std::string& address);

// The service type of The Barracks on the local network.
inline constexpr const char* kServiceType = "_zorbex._tcp";

class AvahiLocalNetwork : public QObject, public lobby::LocalNetwork {
    Q_OBJECT

public:
    // Hosts are listed only where they publish The Barracks on joinPort, the port a join
    // connects to.
    explicit AvahiLocalNetwork(uint16_t joinPort);
    ~AvahiLocalNetwork() override;

    std::vector<std::string> ownAddresses() const override;
    void announce(const std::string& name, uint16_t port) override;
    void withdraw() override;
    void browse() override;
    std::vector<lobby::FoundHost> foundHosts() const override;
    std::string lastAddress() const override;
    void rememberAddress(const std::string& address) override;
    // The program ends now: what it published is withdrawn before it does.
    void endNow();

private slots:
    void ownerChanged(const QDBusMessage& message);
    void groupStateChanged(const QDBusMessage& message);
    void itemNew(const QDBusMessage& message);
    void itemRemove(const QDBusMessage& message);

private:
    struct Service {
        QString name;
        uint16_t port = 0;
        bool operator==(const Service&) const = default;
    };
    // A service as the browser reports it: on one interface, over one protocol.
    using Item = std::tuple<int32_t, int32_t, QString>;
    struct Resolved {
        QString address;  // empty until resolved
    };

    void busReady(const QDBusConnection& bus);
    void ownerIs(const QString& owner);
    bool fromAvahi(const QDBusMessage& message) const;
    void avahiUp(const QString& hostName);
    void avahiDown();
    void syncGroup();
    void dropPublication();
    void addService(uint64_t publication);
    void groupFailed();
    void tellTrouble(bool refused);
    void startBrowser();
    // A call to the daemon we believe, by its unique name.
    void call(const QString& path, const QString& interface, const QString& method, const QList<QVariant>& args,
              std::function<void(const QDBusMessage&)> done, std::function<void()> failed = {});
    void callOn(const QString& destination, const QString& path, const QString& interface, const QString& method,
                const QList<QVariant>& args, std::function<void(const QDBusMessage&)> done,
                std::function<void()> failed);

    const QString connectionName_;
    std::thread connecting_;
    std::optional<QDBusConnection> bus_;
    const uint16_t joinPort_;
    QString avahiOwner_;  // the daemon's unique bus name; empty while there is none
    bool up_ = false;
    uint64_t epoch_ = 0;  // bumped when the daemon goes: replies from before are dropped
    QString hostName_;    // NAME.local, as the daemon knows this machine

    std::optional<Service> wanted_;     // what the lobby asks for
    std::optional<Service> published_;  // what the entry group holds
    QString nameInUse_;                 // the wanted name, or the daemon's alternative after a clash
    QString clashedName_;               // the wanted name that clashed
    QString groupPath_;
    bool groupBusy_ = false;
    uint64_t publication_ = 0;  // bumped when the publication under way is dropped: its answers are let go
    QTimer quiet_;         // runs while the handle is still being typed
    QTimer establishing_;  // runs from a commit until the daemon has the name out
    bool troubleTold_ = false;

    bool browsing_ = false;
    QString browserPath_;
    std::map<Item, Resolved> items_;
};

}  // namespace app
