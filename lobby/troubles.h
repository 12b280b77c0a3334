// Which box tells a player of a network trouble, and what to do.
#pragma once

#include <cstddef>
#include <string>

#include "net/socket.h"
#include "ui/boxes.h"

namespace lobby {

// A port that could not be opened for listening: The Barracks' own, or the game's.
enum class PortOf { Barracks, Game };
ui::Box ListenTroubleBox(PortOf port, net::SocketTrouble trouble);

// A connection to `address` that could not be made.
ui::Box ConnectTroubleBox(const std::string& address, net::SocketTrouble trouble);

// An address as a box and the transcript show it: on one line, its control characters
// marked as in the address box's list, and a long one cut in its middle, so that it never
// runs off the box's edge.
std::string ShownAddress(const std::string& address);

// Where Connect! goes: what was typed is ADDRESS, ADDRESS:PORT or [IPv6]:PORT (as The
// Barracks tell a host behind a router); the game channel is then at PORT + 1. A bare
// address, an IPv6 one included, keeps the game's own ports (port 0 here).
struct JoinTarget {
    std::string host;
    uint16_t chatPort = 0;
    bool operator==(const JoinTarget&) const = default;
};
JoinTarget ParseJoinAddress(const std::string& typed);
inline constexpr size_t kShownAddressLimit = 60;

}  // namespace lobby
