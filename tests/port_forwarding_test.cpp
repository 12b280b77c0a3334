// The forwarding machine against a scripted router: what it asks, in order, what it tells the
// hosting player, and the checks of what a router says.
#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "lobby/port_forwarding.h"

namespace lobby {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in RouterRequest's own
// namespace; from the unnamed namespace below it would be passed over. The fields print in the
// order in which the tests brace-initialise a request.
void PrintTo(const RouterRequest& r, std::ostream* os) {
    *os << "{kind " << static_cast<int>(r.kind) << ", way " << static_cast<int>(r.way) << ", " << r.external << " -> "
        << r.internal << ", lease " << r.leaseSeconds << ", '" << r.address << "', '" << r.pinhole << "'}";
}
}  // namespace lobby

namespace {

using lobby::OutsideKind;
using lobby::RouterAnswer;
using lobby::RouterForwarding;
using lobby::RouterRequest;
using lobby::RouterWay;
using Kind = RouterRequest::Kind;
using Phase = RouterForwarding::Phase;

// Keeps what is asked; the test answers it.
struct ScriptedRouter : RouterForwarding::Link, lobby::ForwardingEvents {
    std::vector<RouterRequest> asked;
    std::vector<std::string> lines;
    void ask(const RouterRequest& r) override { asked.push_back(r); }
    void ForwardingLine(const std::string& line) override { lines.push_back(line); }
};

// The pinholes flag and globalAddress6 keep their defaults; the pinhole test sets them on the
// result. An empty or malformed address goes through as it is, since judging it is the machine's
// work.
RouterAnswer Found(std::string outside, RouterWay way = RouterWay::UPnP) {
    RouterAnswer a;
    a.kind = Kind::Discover;
    a.ok = true;
    a.way = way;
    a.outsideAddress = std::move(outside);
    return a;
}

// external is the port the router gave, which need not be the one asked for. With the lease left
// at 0 the machine goes by the lease it asked for: the renewal test gives 0 and still sees a
// renewal after 300 of 600 seconds.
RouterAnswer Mapped(uint16_t external, uint32_t lease = 0) {
    RouterAnswer a;
    a.kind = Kind::Map;
    a.ok = true;
    a.external = external;
    a.leaseSeconds = lease;
    return a;
}

RouterAnswer Refused(int code, std::string words, Kind kind = Kind::Map) {
    RouterAnswer a;
    a.kind = kind;
    a.code = code;
    a.words = std::move(words);
    return a;
}

RouterAnswer Done(Kind kind) {
    RouterAnswer a;
    a.kind = kind;
    a.ok = true;
    return a;
}

// router stands before machine because members are built in that order and machine's constructor
// is handed router. Leases are asked for 600 seconds, and the first pulse puts the clock at 1000,
// so times in the tests count from there.
struct Forwarding : testing::Test {
    ScriptedRouter router;
    RouterForwarding machine{router, 600};
    void SetUp() override {
        machine.tell(&router);
        machine.pulse(1000);
    }
    // Needs at least one request. The reference goes stale when the next ask makes the vector
    // grow, so read it at once.
    const RouterRequest& last() const { return router.asked.back(); }
    // Host!, and a router at a public address that gives the pair asked for.
    void hostAndMap(uint16_t chat = 1008) {
        machine.open(1008, 1009);
        machine.answered(Found("85.10.20.30"));
        // Only 1008 and 21008 fit here: after one refusal the machine asks for 21008, and the two
        // Mapped answers have to match the pair asked for.
        if (chat != 1008) machine.answered(Refused(718, "ConflictInMappingEntry"));
        machine.answered(Mapped(chat));
        machine.answered(Mapped(static_cast<uint16_t>(chat + 1)));
    }
};

TEST_F(Forwarding, AsksForBothPortsAndTellsTheOutsideAddress) {
    machine.open(1008, 1009);
    ASSERT_EQ(router.asked.size(), 1u);
    EXPECT_EQ(last().kind, Kind::Discover);
    machine.answered(Found("85.10.20.30"));
    EXPECT_EQ(last(), (RouterRequest{Kind::Map, RouterWay::UPnP, 1008, 1008, 600, {}, {}}));
    machine.answered(Mapped(1008));
    EXPECT_EQ(last(), (RouterRequest{Kind::Map, RouterWay::UPnP, 1009, 1009, 600, {}, {}}));
    EXPECT_TRUE(router.lines.empty());
    machine.answered(Mapped(1009));
    // The address stands alone because the outside chat port is the 1008 that was asked first;
    // with 21008 the line ends in :21008.
    EXPECT_EQ(router.lines, std::vector<std::string>{"Players on the internet can join you at: 85.10.20.30"});
    EXPECT_EQ(machine.phase(), Phase::Held);
}

// Debian's miniupnpd, as it comes, forwards no outside port below 1024; a port taken by
// another machine is refused the same way. The game port is always the chat port's next.
TEST_F(Forwarding, RefusedLowPortsAskForAPairAbove1023) {
    machine.open(1008, 1009);
    machine.answered(Found("85.10.20.30"));
    machine.answered(Refused(718, "ConflictInMappingEntry"));
    // The second pair lies 20000 higher, 1008 + 20000 = 21008. Only the outside port moves; the
    // inside port stays the one given to open.
    EXPECT_EQ(last().external, 21008);
    EXPECT_EQ(last().internal, 1008);
    machine.answered(Mapped(21008));
    EXPECT_EQ(last().external, 21009);
    EXPECT_EQ(last().internal, 1009);
    machine.answered(Mapped(21009));
    EXPECT_EQ(router.lines, std::vector<std::string>{"Players on the internet can join you at: 85.10.20.30:21008"});
}

// The chat port held and the game port refused: the chat port is given back before the next
// pair is asked.
TEST_F(Forwarding, AHalfPairIsGivenBack) {
    machine.open(1008, 1009);
    machine.answered(Found("85.10.20.30"));
    machine.answered(Mapped(1008));
    machine.answered(Refused(718, "ConflictInMappingEntry"));
    EXPECT_EQ(last(), (RouterRequest{Kind::Unmap, RouterWay::UPnP, 1008, 1008, 0, {}, {}}));
    machine.answered(Done(Kind::Unmap));
    EXPECT_EQ(last().external, 21008);
}

// NAT-PMP gives the port it likes: a game port that is not the chat port's next is not a pair.
TEST_F(Forwarding, NatPmpPortsApartAreNotAPair) {
    machine.open(1008, 1009);
    machine.answered(Found("85.10.20.30", RouterWay::NatPmp));
    EXPECT_EQ(last().way, RouterWay::NatPmp);
    machine.answered(Mapped(40000));
    // The game port is asked next to what was given, 40000 + 1, not next to the 1008 asked for.
    EXPECT_EQ(last().external, 40001);
    machine.answered(Mapped(40007));
    EXPECT_EQ(last().kind, Kind::Unmap);
    machine.answered(Done(Kind::Unmap));
    // Both 40000 and 40007 were granted, so two removals have to be answered before the next pair
    // is asked.
    machine.answered(Done(Kind::Unmap));
    EXPECT_EQ(last(), (RouterRequest{Kind::Map, RouterWay::NatPmp, 21008, 1008, 600, {}, {}}));
    machine.answered(Mapped(21008, 300));
    machine.answered(Mapped(21009, 300));
    EXPECT_EQ(router.lines, std::vector<std::string>{"Players on the internet can join you at: 85.10.20.30:21008"});
}

TEST_F(Forwarding, EveryTroubleIsToldOnceInItsWords) {
    struct Case {
        const char* name;
        std::vector<RouterAnswer> answers;
        std::string line;
    };
    // A default-made answer is how silence looks to the machine: it brings the line for no router,
    // not the one for a refusal.
    RouterAnswer none;
    // The last case needs three refusals, since the machine tries three pairs before it gives up.
    // The words of the last refusal are told, with the bytes 0x01 and 0x1b dropped while the
    // printable [31m stays. The malformed address is not repeated in its line.
    const std::vector<Case> cases{
        {"no router", {none},
         "No router answered the request to forward the game's ports: players on the internet cannot reach "
         "this machine (the home network can)."},
        {"shared outside address", {Found("100.64.3.4")},
         "The router's own outside address, 100.64.3.4, is private or shared by your provider: players on "
         "the internet cannot reach this machine."},
        {"private outside address", {Found("192.168.1.1")},
         "The router's own outside address, 192.168.1.1, is private or shared by your provider: players on "
         "the internet cannot reach this machine."},
        {"no outside address", {Found("")},
         "The router tells no public outside address of its own (it is private or shared by your provider, or "
         "the router is not connected): players on the internet cannot reach this machine."},
        {"an outside address that is none", {Found("85.10.20.30\n<b>")},
         "The router refused to forward the game's ports (it told no usable outside address): players on the "
         "internet cannot reach this machine."},
        {"refused every pair",
         {Found("85.10.20.30"), Refused(606, "Action not authorized"), Refused(606, "Action not authorized"),
          Refused(606, "Action not \x01\x1b[31mauthorized")},
         "The router refused to forward the game's ports (UPnP error 606: Action not [31mauthorized): players "
         "on the internet cannot reach this machine."},
    };
    for (const Case& c : cases) {
        // Each case gets a machine of its own, since a failed one would carry its phase and lines
        // into the next.
        ScriptedRouter r;
        RouterForwarding m(r);
        m.tell(&r);
        m.open(1008, 1009);
        for (const RouterAnswer& a : c.answers) m.answered(a);
        m.pulse(1e6);
        m.answered(Mapped(1008));  // nothing was asked: not an answer
        EXPECT_EQ(r.lines, std::vector<std::string>{c.line}) << c.name;
        EXPECT_EQ(m.phase(), Phase::Failed) << c.name;
        EXPECT_TRUE(m.removals().empty()) << c.name;
    }
}

TEST_F(Forwarding, RenewsBeforeTheLeaseEndsAndTellsALoss) {
    hostAndMap();
    const size_t before = router.asked.size();
    // Renewal is due at half the lease, 1000 + 600 / 2 = 1300, so one second earlier nothing may
    // be asked.
    machine.pulse(1000 + 299);
    EXPECT_EQ(router.asked.size(), before);
    machine.pulse(1000 + 300);
    EXPECT_EQ(last(), (RouterRequest{Kind::Map, RouterWay::UPnP, 1008, 1008, 600, {}, {}}));
    machine.answered(Mapped(1008));
    EXPECT_EQ(last().external, 1009);
    machine.answered(Mapped(1009));
    EXPECT_EQ(machine.phase(), Phase::Held);
    machine.pulse(1000 + 600);
    machine.answered(Mapped(1008));
    // The chat port was renewed just before, yet losing the game port ends the pair as a whole, so
    // the chat port is removed too.
    machine.answered(Refused(714, "NoSuchEntryInArray"));
    EXPECT_EQ(router.lines.back(),
              "The router no longer forwards the game's ports (UPnP error 714: NoSuchEntryInArray): players on the "
              "internet cannot reach this machine now.");
    // What the router may still hold goes.
    EXPECT_EQ(last(), (RouterRequest{Kind::Unmap, RouterWay::UPnP, 1008, 1008, 0, {}, {}}));
}

TEST_F(Forwarding, LeaveRemovesBothAndHostAgainAsksAfresh) {
    hostAndMap(21008);
    // Removals go singly, chat port first. Each names the outside port that was given together
    // with its own inside port.
    machine.close();
    EXPECT_EQ(last(), (RouterRequest{Kind::Unmap, RouterWay::UPnP, 21008, 1008, 0, {}, {}}));
    machine.answered(Done(Kind::Unmap));
    EXPECT_EQ(last(), (RouterRequest{Kind::Unmap, RouterWay::UPnP, 21009, 1009, 0, {}, {}}));
    // Host! again before the last removal is answered: it starts once that one is in.
    machine.open(1008, 1009);
    EXPECT_EQ(last().kind, Kind::Unmap);
    machine.answered(Done(Kind::Unmap));
    EXPECT_EQ(last().kind, Kind::Discover);
}

// Leave while a mapping is being asked: what it gives is removed at once, and nothing is told.
TEST_F(Forwarding, AnAnswerAfterLeaveIsRemoved) {
    machine.open(1008, 1009);
    machine.answered(Found("85.10.20.30"));
    // The request for 1008 is still unanswered here, so there is nothing to remove yet; the
    // machine has to remember that a grant may come.
    machine.close();
    machine.answered(Mapped(1008));
    EXPECT_EQ(last(), (RouterRequest{Kind::Unmap, RouterWay::UPnP, 1008, 1008, 0, {}, {}}));
    machine.answered(Done(Kind::Unmap));
    EXPECT_EQ(machine.phase(), Phase::Off);
    EXPECT_TRUE(router.lines.empty());
}

// The program's end removes what is held, and what is still being asked for.
TEST_F(Forwarding, TheEndRemovesWhatIsHeldOrAsked) {
    machine.open(1008, 1009);
    machine.answered(Found("85.10.20.30"));
    machine.answered(Mapped(1008));
    // 1008 is held and the request for 1009 is open. Its grant may be on the way, so it is listed
    // too; otherwise a mapping granted after the end would stay until its lease runs out.
    const std::deque<RouterRequest> removals = machine.removals();
    ASSERT_EQ(removals.size(), 2u);
    EXPECT_EQ(removals[0], (RouterRequest{Kind::Unmap, RouterWay::UPnP, 1008, 1008, 0, {}, {}}));
    EXPECT_EQ(removals[1], (RouterRequest{Kind::Unmap, RouterWay::UPnP, 1009, 1009, 0, {}, {}}));
}

TEST_F(Forwarding, PinholesForEachPortWhereTheRouterOpensThem) {
    machine.open(1008, 1009);
    RouterAnswer found = Found("85.10.20.30");
    found.pinholes = true;
    found.globalAddress6 = "2001:db8:4::20";
    machine.answered(found);
    machine.answered(Mapped(1008));
    machine.answered(Mapped(1009));
    // Pinholes come after both mappings. The outside port is 0 because a pinhole leads straight to
    // the machine's own IPv6 address, so only the inside port matters.
    EXPECT_EQ(last(), (RouterRequest{Kind::OpenPinhole, RouterWay::UPnP, 0, 1008, 600, "2001:db8:4::20", {}}));
    RouterAnswer opened = Done(Kind::OpenPinhole);
    opened.pinhole = "17";
    machine.answered(opened);
    opened.pinhole = "18; rm";  // not a name: not held, not told
    machine.answered(opened);
    EXPECT_EQ(router.lines.size(), 1u);
    machine.close();
    EXPECT_EQ(last().kind, Kind::Unmap);
    machine.answered(Done(Kind::Unmap));
    machine.answered(Done(Kind::Unmap));
    // Mappings go first, then the pinhole. It is closed by the name the router gave it, so ports,
    // lease and address stay empty.
    EXPECT_EQ(last(), (RouterRequest{Kind::ClosePinhole, RouterWay::UPnP, 0, 0, 0, {}, "17"}));
}

TEST(RouterWords, OutsideAddressesByKind) {
    const std::vector<std::pair<std::string, OutsideKind>> cases{
        {"85.10.20.30", OutsideKind::Public},      {"33.33.33.1", OutsideKind::Public},
        {"10.0.0.1", OutsideKind::Private},        {"172.31.255.1", OutsideKind::Private},
        {"172.32.0.1", OutsideKind::Public},       {"192.168.0.1", OutsideKind::Private},
        {"100.64.0.1", OutsideKind::Shared},       {"100.127.255.254", OutsideKind::Shared},
        {"100.128.0.1", OutsideKind::Public},      {"0.0.0.0", OutsideKind::Reserved},
        {"127.0.0.1", OutsideKind::Reserved},      {"169.254.1.1", OutsideKind::Reserved},
        {"192.0.2.1", OutsideKind::Reserved},      {"198.51.100.7", OutsideKind::Reserved},
        {"203.0.113.9", OutsideKind::Reserved},    {"198.18.0.1", OutsideKind::Reserved},
        {"224.0.0.1", OutsideKind::Reserved},      {"255.255.255.255", OutsideKind::Reserved},
        {"", OutsideKind::Invalid},                {"1.2.3", OutsideKind::Invalid},
        {"1.2.3.4.5", OutsideKind::Invalid},       {"01.2.3.4", OutsideKind::Invalid},
        {"1.2.3.256", OutsideKind::Invalid},       {"1.2..4", OutsideKind::Invalid},
        {"1.2.3.4 ", OutsideKind::Invalid},        {"1.2.3.4\n5", OutsideKind::Invalid},
        {"1.2.3.4444", OutsideKind::Invalid},      {std::string("1.2.3.4\0", 8), OutsideKind::Invalid},
    };
    for (const auto& [text, kind] : cases) EXPECT_EQ(lobby::KindOfOutsideAddress(text), kind) << text;
}

TEST(RouterWords, GlobalIpv6Addresses) {
    // Global means that the first group lies in 2000 to 3fff, so 200::1, whose first group is
    // 0200, is not.
    for (const char* good : {"2001:db8::20", "2a01:4f8:1:2:3:4:5:6", "3fff::1", "2001:db8:0:0:0:0:0:1"})
        EXPECT_TRUE(lobby::IsGlobalAddress6(good)) << good;
    for (const char* bad : {"fe80::1", "fd12:3456::20", "::1", "200::1", "2001:db8:::1", "2001::db8::1",
                            "2001:db8:0:0:0:0:0:0:1", "2001:db8:0:0:0:0:1", "2001:db8::1:", "2001:db8::g",
                            "2001:db8::12345", "2001:db8::1%eth0", ""})
        EXPECT_FALSE(lobby::IsGlobalAddress6(bad)) << bad;
}

TEST(RouterWords, ShownWordsAreBoundedPrintableText) {
    EXPECT_EQ(lobby::ShownWords("Conflict\r\nIn\x7f" "Mapping"), "ConflictInMapping");
    EXPECT_EQ(lobby::ShownWords(std::string(500, 'x')).size(), lobby::kLongestWords);
    // A good name comes back unchanged; an empty one, one with a space or one of 17 characters
    // gives no value.
    EXPECT_EQ(lobby::CheckedPinholeName("12"), "12");
    EXPECT_FALSE(lobby::CheckedPinholeName(""));
    EXPECT_FALSE(lobby::CheckedPinholeName("1 2"));
    EXPECT_FALSE(lobby::CheckedPinholeName(std::string(17, '1')));
}

}  // namespace
