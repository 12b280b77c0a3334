// The plain words in which a player is told of a network trouble, and what to do.
#pragma once

#include <cstdint>
#include <string>

#include "net/socket.h"

namespace net {

// A port that could not be opened for listening; `what` says what cannot happen then
// ("The Barracks cannot take players"), `program` is the program's own file.
std::string ListenTroubleText(const std::string& what, uint16_t port, SocketTrouble trouble,
                              const std::string& description, const std::string& program);

// A connection to `address` that could not be made.
std::string ConnectTroubleText(const std::string& what, const std::string& address, uint16_t port,
                               SocketTrouble trouble, const std::string& description);

}  // namespace net
