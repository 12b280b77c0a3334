// The plain words in which a player is told of a network trouble, and what to do.
#pragma once

#include <cstdint>
#include <string>

#include "net/socket.h"

namespace lobby {

// A port that could not be opened for listening; `what` says what cannot happen then
// ("The Barracks cannot take players"), `program` is the program's own file.
std::string ListenTroubleText(const std::string& what, uint16_t port, net::SocketTrouble trouble,
                              const std::string& description, const std::string& program);

// A connection to `address` that could not be made.
std::string ConnectTroubleText(const std::string& what, const std::string& address, uint16_t port,
                               net::SocketTrouble trouble, const std::string& description);

// A connection to `address` that got no answer at all within `seconds`: packets that a
// firewall drops, or a machine that is not there. `gamePort` is named beside `port`, since
// a firewall that lets one in and not the other stops the game later.
std::string NoAnswerText(const std::string& what, const std::string& address, uint16_t port, uint16_t gamePort,
                         int seconds);

// An address as a box shows it: a long one is cut in its middle, so that it never runs
// off the box's edge.
std::string ShownAddress(const std::string& address);
inline constexpr size_t kShownAddressLimit = 60;

}  // namespace lobby
