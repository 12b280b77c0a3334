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
    if (address.find(':') != std::string::npos) return AddressForm::Name;
    size_t label = 0;
    for (const char c : address) {
        if (c == '.') {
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
