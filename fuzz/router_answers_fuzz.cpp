// What a home router answers, as the forwarding machine reads it: every answer's texts and
// numbers arbitrary, in any order, with the pulse, Leave and Host! between them. Whatever
// comes, a line told is short printable text, the machine asks one question at a time, and
// after Leave it asks nothing but removals.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "lobby/port_forwarding.h"

namespace {

using lobby::RouterAnswer;
using lobby::RouterRequest;

struct Router : lobby::RouterForwarding::Link, lobby::ForwardingEvents {
    std::vector<RouterRequest> asked;
    bool open = false;
    void ask(const RouterRequest& r) override {
        if (!open && r.kind != RouterRequest::Kind::Unmap && r.kind != RouterRequest::Kind::ClosePinhole)
            __builtin_trap();
        asked.push_back(r);
    }
    void ForwardingLine(const std::string& line) override {
        if (line.size() > 400) __builtin_trap();
        for (char c : line)
            if (c < 0x20 || c >= 0x7f) __builtin_trap();
    }
};

// One arrival, one answer: a byte of flags, the outside port and the lease as they come on
// the wire (big-endian), the code, then the texts split by line breaks.
RouterAnswer Decode(const std::string& a, uint8_t& flags) {
    RouterAnswer answer;
    auto byte = [&](size_t i) { return i < a.size() ? static_cast<uint8_t>(a[i]) : uint8_t{0}; };
    flags = byte(0);
    answer.kind = static_cast<RouterRequest::Kind>(flags % 5);
    answer.ok = flags & 0x08;
    answer.way = flags & 0x10 ? lobby::RouterWay::NatPmp : lobby::RouterWay::UPnP;
    answer.pinholes = flags & 0x20;
    answer.external = static_cast<uint16_t>(byte(1) << 8 | byte(2));
    answer.leaseSeconds = static_cast<uint32_t>(byte(3)) << 24 | static_cast<uint32_t>(byte(4)) << 16 |
                          static_cast<uint32_t>(byte(5)) << 8 | byte(6);
    answer.code = static_cast<int8_t>(byte(7));
    std::vector<std::string> texts(1);
    for (size_t i = 8; i < a.size(); ++i) {
        if (a[i] == '\n' && texts.size() < 4) texts.emplace_back();
        else texts.back() += a[i];
    }
    texts.resize(4);
    answer.outsideAddress = texts[0];
    answer.globalAddress6 = texts[1];
    answer.words = texts[2];
    answer.pinhole = texts[3];
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Router router;
    lobby::RouterForwarding machine(router, 600);
    machine.tell(&router);
    router.open = true;
    machine.open(1008, 1009);
    double now = 0;
    for (const std::string& arrival : Arrivals(data, size)) {
        uint8_t flags = 0;
        const RouterAnswer answer = Decode(arrival, flags);
        (void)lobby::KindOfOutsideAddress(answer.outsideAddress);
        (void)lobby::IsGlobalAddress6(answer.globalAddress6);
        if (lobby::ShownWords(answer.words).size() > lobby::kLongestWords) __builtin_trap();
        const size_t before = router.asked.size();
        machine.answered(answer);
        if (router.asked.size() > before + 1) __builtin_trap();  // one question at a time
        if (flags & 0x40) machine.pulse(now += 400);
        if (flags & 0x80) {
            router.open = !router.open;
            if (router.open) machine.open(1008, 1009);
            else machine.close();
        }
    }
    return 0;
}
