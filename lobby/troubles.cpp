#include "lobby/troubles.h"

#include <cctype>

#include "lobby/local_network.h"

namespace lobby {
namespace {

enum class AddressForm { Name, TooLong, NotAName };

// What a name that cannot be found looks like: a host name is at most 253 characters of
// labels (letters, digits, hyphens, at most 63 each) between dots; an IPv6 address has
// colons, and may carry a zone after "%".
AddressForm FormOf(const std::string& address) {
    if (address.size() > 253) return AddressForm::TooLong;
    // Tested before the loop, which would reject the colons and a zone's "%"; the rest of such an
    // address is not checked.
    if (address.find(':') != std::string::npos) return AddressForm::Name;
    size_t label = 0;
    for (const char c : address) {
        if (c == '.') {
            // An empty label: a leading dot, or two in a row as in "a..b". One trailing dot
            // passes, since the last label is not tested after the loop.
            if (label == 0) return AddressForm::NotAName;
            label = 0;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
            if (++label > 63) return AddressForm::TooLong;
        } else {
            return AddressForm::NotAName;
        }
    }
    return address.empty() ? AddressForm::NotAName : AddressForm::Name;
}

}  // namespace

namespace {

// A port that leaves room for the game channel above it: 1 to 65534, digits only.
uint16_t PortText(const std::string& text) {
    if (text.empty() || text.size() > 5 || text[0] == '0') return 0;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value < 65535 ? static_cast<uint16_t>(value) : 0;
}

}  // namespace

// What is not a whole address with a port is dialed as typed, and fails as any address does.
JoinTarget ParseJoinAddress(const std::string& typed) {
    if (!typed.empty() && typed[0] == '[') {
        const size_t close = typed.find(']');
        if (close == std::string::npos) return {typed, 0};
        const std::string host = typed.substr(1, close - 1);
        if (close + 1 == typed.size()) return {host, 0};
        if (typed[close + 1] != ':') return {typed, 0};
        const uint16_t port = PortText(typed.substr(close + 2));
        return port ? JoinTarget{host, port} : JoinTarget{typed, 0};
    }
    const size_t colon = typed.find(':');
    // Two colons or more: an IPv6 address without a port.
    if (colon == std::string::npos || typed.find(':', colon + 1) != std::string::npos) return {typed, 0};
    const uint16_t port = PortText(typed.substr(colon + 1));
    if (colon == 0 || !port) return {typed, 0};
    return {typed.substr(0, colon), port};
}

std::string ShownAddress(const std::string& address) {
    if (address.size() <= kShownAddressLimit) return ListLine(address, kShownAddressLimit);
    const size_t half = (kShownAddressLimit - 3) / 2;
    return ListLine(address.substr(0, half), half) + "..." + ListLine(address.substr(address.size() - half), half);
}

ui::Box ListenTroubleBox(PortOf port, net::SocketTrouble trouble) {
    const bool game = port == PortOf::Game;
    switch (trouble) {
    case net::SocketTrouble::AccessDenied: return game ? ui::Box::GamePortDenied : ui::Box::ChatPortDenied;
    case net::SocketTrouble::AddressInUse: return game ? ui::Box::GamePortInUse : ui::Box::ChatPortInUse;
    default: return game ? ui::Box::GamePortTrouble : ui::Box::ChatPortTrouble;
    }
}

ui::Box ConnectTroubleBox(const std::string& address, net::SocketTrouble trouble) {
    switch (trouble) {
    case net::SocketTrouble::Refused: return ui::Box::NobodyHosts;
    case net::SocketTrouble::HostNotFound:
        switch (FormOf(address)) {
        case AddressForm::TooLong: return ui::Box::AddressTooLong;
        case AddressForm::NotAName: return ui::Box::NotAnAddress;
        case AddressForm::Name: return ui::Box::NoSuchMachine;
        }
        return ui::Box::NoSuchMachine;
    case net::SocketTrouble::HostUnreachable: return ui::Box::HostUnreachable;
    case net::SocketTrouble::NetworkUnreachable: return ui::Box::NetworkUnreachable;
    default: return ui::Box::ConnectTrouble;
    }
}

}  // namespace lobby
