// The local network through the system's Avahi daemon, over its D-Bus interface: the
// Barracks published as a DNS-SD service while this machine hosts, and the hosts that
// others publish. Every call to the bus is asynchronous, the connection to it is made on a
// thread of its own, and where there is no bus or no Avahi nothing is published, nothing
// is found and nothing is said.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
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

// The service type of The Barracks on the local network.
inline constexpr const char* kServiceType = "_zorbex._tcp";

class AvahiLocalNetwork : public QObject, public lobby::LocalNetwork {
    Q_OBJECT

public:
    explicit AvahiLocalNetwork(std::function<void()> afterEvent);
    ~AvahiLocalNetwork() override;

    std::vector<std::string> ownAddresses() const override;
    void announce(const std::string& name, uint16_t port) override;
    void withdraw() override;
    void browse() override;
    std::vector<lobby::FoundHost> foundHosts() const override;
    std::string lastAddress() const override;
    void rememberAddress(const std::string& address) override;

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
    void avahiUp(const QString& hostName);
    void avahiDown();
    void syncGroup();
    void addService(const Service& service);
    void startBrowser();
    void changed();
    void call(const QString& path, const QString& interface, const QString& method, const QList<QVariant>& args,
              std::function<void(const QDBusMessage&)> done, std::function<void()> failed = {});

    std::function<void()> afterEvent_;
    const QString connectionName_;
    std::thread connecting_;
    std::optional<QDBusConnection> bus_;
    bool up_ = false;
    uint64_t epoch_ = 0;  // bumped when the daemon goes: replies from before are dropped
    QString hostName_;    // NAME.local, as the daemon knows this machine

    std::optional<Service> wanted_;     // what the lobby asks for
    std::optional<Service> published_;  // what the entry group holds
    QString nameInUse_;                 // the wanted name, or the daemon's alternative after a clash
    QString clashedName_;               // the wanted name that clashed
    QString groupPath_;
    bool groupBusy_ = false;

    bool browsing_ = false;
    QString browserPath_;
    std::map<Item, Resolved> items_;
};

}  // namespace app
