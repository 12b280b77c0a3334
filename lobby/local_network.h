// Finding each other on the local network: the addresses this machine is reached at, its
// Barracks published while it hosts, the hosts that others publish, and the address this
// player joined last. The platform layer implements it; NoLocalNetwork stands in where
// there is none, and nothing of the game waits on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/window_model.h"

namespace lobby {

struct FoundHost {
    std::string name;
    std::string address;
    bool operator==(const FoundHost&) const = default;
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
    // Starts looking for hosts; foundHosts() then follows the network, and onChanged is
    // told after every change.
    virtual void browse() = 0;
    virtual std::vector<FoundHost> foundHosts() const = 0;
    // The address this player joined last, kept from one run to the next.
    virtual std::string lastAddress() const = 0;
    virtual void rememberAddress(const std::string& address) = 0;

    std::function<void()> onChanged;
    // A line for the hosting player: the Barracks are not on the local network as asked.
    std::function<void(const std::string&)> onTrouble;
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

// A found host's entry in the list, on one line: "NAME at ADDRESS", the name's line breaks
// and other control characters shown as kControlMark, a long name shortened, the address
// always whole.
inline constexpr char kControlMark = '\xa4';  // the currency sign, Latin-1
inline constexpr size_t kShownNameMost = 40;
std::string FoundHostEntry(const FoundHost& host);

// The address box's list: each found host as its entry, then the address joined last
// unless a found host has it.
std::vector<ui::Suggestion> AddressSuggestions(const std::vector<FoundHost>& hosts, const std::string& last);

}  // namespace lobby
