#include "lobby/troubles.h"

#include <cctype>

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

const char* const kAddressForms =
    " Type a dotted address (such as 192.168.1.20), an IPv6 address or a host name.";

}  // namespace

std::string ShownAddress(const std::string& address) {
    if (address.size() <= kShownAddressLimit) return address;
    const size_t half = (kShownAddressLimit - 3) / 2;
    return address.substr(0, half) + "..." + address.substr(address.size() - half);
}

std::string ListenTroubleText(const std::string& what, uint16_t port, net::SocketTrouble trouble,
                              const std::string& description, const std::string& program) {
    const std::string portText = "port " + std::to_string(port);
    switch (trouble) {
    case net::SocketTrouble::AccessDenied:
        return what + ": " + portText +
               " lies below 1024, where only a program given the right may listen. Zorbex "
               "installed from its package has that right; a program built by hand is given "
               "it once with:  sudo setcap cap_net_bind_service=+ep " + program;
    case net::SocketTrouble::AddressInUse:
        return what + ": " + portText +
               " is already in use on this machine, perhaps by another Zorbex that hosts. "
               "Close that program, then try again.";
    default:
        return what + ": " + description;
    }
}

std::string ConnectTroubleText(const std::string& what, const std::string& address, uint16_t port,
                               net::SocketTrouble trouble, const std::string& description) {
    const std::string shown = ShownAddress(address);
    switch (trouble) {
    case net::SocketTrouble::Refused:
        return what + ": nobody hosts at " + shown + " (nothing there answers on port " +
               std::to_string(port) +
               "). Check the address, and that the other player has clicked Host! first.";
    case net::SocketTrouble::HostNotFound:
        switch (FormOf(address)) {
        case AddressForm::TooLong:
            return what + ": the address " + shown + " is too long for the name of a machine." + kAddressForms;
        case AddressForm::NotAName:
            return what + ": \"" + shown + "\" is not the name or the address of a machine." + kAddressForms;
        case AddressForm::Name:
            break;
        }
        return what + ": no machine called " + shown + " can be found." + kAddressForms;
    case net::SocketTrouble::HostUnreachable:
        return what + ": the machine at " + shown +
               " does not answer on the network (host unreachable). Check the address, and that "
               "the machine is switched on and on the same network as this one.";
    case net::SocketTrouble::NetworkUnreachable:
        return what + ": this machine has no way to " + shown +
               " (network unreachable). Check that this machine is connected to the network, "
               "and the address.";
    default:
        return what + " at " + shown + ": " + description;
    }
}

std::string NoAnswerText(const std::string& what, const std::string& address, uint16_t port, uint16_t gamePort,
                         int seconds) {
    return what + ": nothing answered from " + ShownAddress(address) + " within " + std::to_string(seconds) +
           " seconds. Check that the other player has clicked Host!, that the address is right, and that "
           "a firewall on the host's side lets TCP ports " + std::to_string(port) + " and " +
           std::to_string(gamePort) + " in.";
}

}  // namespace lobby
