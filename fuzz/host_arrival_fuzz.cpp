// Outside text arriving on the host field's game connection, with the rules running.
#include "fixtures.h"
#include "fuzz_input.h"
#include "net/game_sides.h"

using namespace testing_support;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FieldFixture services;
    services.random.fallback = 0.4;
    field::FieldWindow form(field::Role::Host, services.services());
    FakeSockets sockets;
    net::HostSide side(form, sockets, 1009, services.boxes);
    side.BeginHostGame();
    sockets.made[1]->onConnectionRequest(1, "127.0.0.1");
    for (const std::string& text : Arrivals(data, size)) {
        sockets.made[0]->arrive(text);
        form.GameTick();
    }
    return 0;
}
