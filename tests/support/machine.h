// One machine's windows over in-memory sockets: the program's own wiring with stand-ins
// for its services, for the lobby tests and the fuzz targets.
#pragma once

#include "fixtures.h"
#include "lobby/program_wiring.h"

namespace testing_support {

using namespace lobby;

struct MachineSockets {
    FakeSockets sockets;
};

struct Machine : FieldFixture, MachineSockets, ProgramWiring {
    Machine() : ProgramWiring({boxes, random, processEnd, sockets}) {}
    FakeSocket& chatSocket(ChatLobby& l) { return static_cast<FakeSocket&>(l.wskPlayer()); }
};

}  // namespace testing_support
