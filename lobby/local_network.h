// Finding each other on the local network: the addresses this machine is reached at, its
// Barracks published while it hosts, the hosts that others publish, and the address this
// player joined last. The platform layer implements it; NoLocalNetwork stands in where
// there is none, and nothing of the game waits on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/window_model.h"

namespace lobby {

struct FoundHost {
    std::string name;
    std::string address;
    bool operator==(const FoundHost&) const = default;
};

// Who hears what the local network does by itself.
class LocalNetworkEvents {
public:
    // The hosts found have changed.
    virtual void HostsChanged() = 0;
    // A line for the hosting player: the Barracks are not on the local network as asked.
    virtual void PublishTrouble(const std::string& line) = 0;

protected:
    ~LocalNetworkEvents() = default;
};

class LocalNetwork {
public:
    virtual ~LocalNetwork() = default;
    // Where the other player reaches this machine: its name on the local network where
    // one is known, then each address of its interfaces that are up, loopback left out.
    virtual std::vector<std::string> ownAddresses() const = 0;
    // Publishes this machine's Barracks on `port` under `name` (empty: the machine's own
    // name); a second call renames them.
    virtual void announce(const std::string& name, uint16_t port) = 0;
    virtual void withdraw() = 0;
    // Starts looking for hosts; foundHosts() then follows the network, and the events'
    // HostsChanged is told after every change.
    virtual void browse() = 0;
    virtual std::vector<FoundHost> foundHosts() const = 0;
    // The address this player joined last, kept from one run to the next.
    virtual std::string lastAddress() const = 0;
    virtual void rememberAddress(const std::string& address) = 0;

    // The one that hears of it: the program's wiring, for as long as it lives; none: nobody.
    void tell(LocalNetworkEvents* events) { events_ = events; }

protected:
    void hostsChanged() {
        if (events_) events_->HostsChanged();
    }
    void publishTrouble(const std::string& line) {
        if (events_) events_->PublishTrouble(line);
    }

private:
    LocalNetworkEvents* events_ = nullptr;
};

// No local network to speak of: nothing published, nothing found, nothing kept.
class NoLocalNetwork final : public LocalNetwork {
public:
    std::vector<std::string> ownAddresses() const override { return {}; }
    void announce(const std::string&, uint16_t) override {}
    void withdraw() override {}
    void browse() override {}
    std::vector<FoundHost> foundHosts() const override { return {}; }
    std::string lastAddress() const override { return {}; }
    void rememberAddress(const std::string&) override {}
};

// Lines of the program's own in the hosting lobby's transcript; none goes to the peer.
std::string AddressesLine(const std::vector<std::string>& addresses);
std::string CameInLine(const std::string& peer);
std::string LeftLine(const std::string& peer);

// A text as one line of the address box's list: its line breaks and other control
// characters shown as kControlMark, and one longer than `most` shortened to its first part
// and "...". The list's entries are made with it, and the addresses that boxes and the
// transcript show.
inline constexpr char kControlMark = '\xa4';  // the currency sign, Latin-1
std::string ListLine(const std::string& text, size_t most);

// A found host's entry: "NAME at ADDRESS", the name as a list line of at most
// kShownNameMost, the address always whole (it is the resolver's, an IP address).
inline constexpr size_t kShownNameMost = 40;
std::string FoundHostEntry(const FoundHost& host);

// The address box's list: each found host as its entry, then "joined last: " and the
// address joined last as a list line of at most kShownAddressLimit (every IP address fits
// it whole, a link-local one with its interface too), unless a found host has it. Picking
// an entry fills in its whole address as it is, not what the list shows.
std::vector<ui::Suggestion> AddressSuggestions(const std::vector<FoundHost>& hosts, const std::string& last);

}  // namespace lobby
