// Outside text arriving on a field's game connection, with the rules running between
// arrivals: the host side or the client side on a real field window.
#pragma once

#include "fixtures.h"
#include "fuzz_input.h"
#include "net/game_sides.h"

inline int FuzzGameSide(field::Role role, const uint8_t* data, size_t size) {
    using namespace testing_support;
    FieldFixture services;
    services.random.fallback = 0.4;
    field::FieldWindow form(role, services.services());
    FakeSockets sockets;
    GameOwner owner(form);
    std::unique_ptr<net::GameSide> side;
    if (role == field::Role::Host) {
        auto host = std::make_unique<net::HostSide>(form, owner, sockets, 1009, services.boxes);
        host->BeginHostGame();
        host->WinsockListen().onConnectionRequest(1, "127.0.0.1");
        side = std::move(host);
    } else {
        auto client = std::make_unique<net::ClientSide>(form, owner, sockets, 1009, services.boxes);
        client->BeginClientGame("127.0.0.1");
        side = std::move(client);
    }
    FakeSocket& channel = *sockets.made[0];
    for (const std::string& text : Arrivals(data, size)) {
        channel.arrive(text);
        form.GameTick();
    }
    return 0;
}
