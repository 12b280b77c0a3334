/*
 * Builds one message for the player from the caller's opening words and the kind of trouble. Kinds
 * with a known remedy get fixed advice in place of the socket's own description; the other kinds
 * pass that description on unchanged. Both functions depend on their arguments alone and keep no
 * state.
 */
#include "net/troubles.h"

namespace net {

std::string ListenTroubleText(const std::string& what, uint16_t port, SocketTrouble trouble,
                              const std::string& description, const std::string& program) {
    const std::string portText = "port " + std::to_string(port);
    switch (trouble) {
    case SocketTrouble::AccessDenied:
        return what + ": " + portText +
               " lies below 1024, where only a program given the right may listen. Zorbex "
               "installed from its package has that right; a program built by hand is given "
               "it once with:  sudo setcap cap_net_bind_service=+ep " + program;
    case SocketTrouble::AddressInUse:
        return what + ": " + portText +
               " is already in use on this machine, perhaps by another Zorbex that hosts. "
               "Close that program, then try again.";
    default:
        return what + ": " + description;
    }
}

std::string ConnectTroubleText(const std::string& what, const std::string& address, uint16_t port,
                               SocketTrouble trouble, const std::string& description) {
    switch (trouble) {
    // A refusal concerns one port at an address, so the port is named here; a failed name lookup,
    // below, never gets as far as a port, and its text leaves it out.
    case SocketTrouble::Refused:
        return what + ": nobody hosts at " + address + " (nothing there answers on port " +
               std::to_string(port) +
               "). Check the address, and that the other player has clicked Host! first.";
    case SocketTrouble::HostNotFound:
        return what + ": no machine called " + address +
               " can be found. Type a dotted address (such as 192.168.1.20), an IPv6 address "
               "or a host name.";
    default:
        return what + ": " + description;
    }
}

}  // namespace net
