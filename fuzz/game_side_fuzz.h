// Outside text arriving on a field's game connection, with the rules running between
// arrivals: the host side or the client side on a real field window.
#pragma once

#include "fuzz_input.h"
#include "machine.h"

inline int FuzzGameSide(field::Role role, const uint8_t* data, size_t size) {
    using namespace testing_support;
    Machine m;
    m.random.fallback = 0.4;
    const bool host = role == field::Role::Host;
    field::FieldWindow& form = host ? m.Form1() : m.Form2();
    FakeSocket* channel = nullptr;
    if (host) {
        m.hosting().PlayWithoutTheBarracks();
        Request(m.Form1Game().WinsockListen(), 1, "127.0.0.1");
        channel = &static_cast<FakeSocket&>(m.Form1Game().WinsockPlayA());
    } else {
        m.joining().PlayWithoutTheBarracks("127.0.0.1");
        channel = &static_cast<FakeSocket&>(m.Form2Game().WinsockPlayB());
    }
    for (const std::string& text : Arrivals(data, size)) {
        channel->arrive(text);
        form.GameTick();
    }
    return 0;
}
