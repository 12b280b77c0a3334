// Asking the home router to forward the game's two ports while this machine hosts, so that a
// player in another home can join. The session only opens and closes it; how the router is
// asked is one small machine here (discover, map, renew, unmap), moved on by a periodic pulse
// and by the router's answers. The calls to the router block, so the platform layer makes
// them elsewhere and hands each answer back on the event loop's thread: nothing here waits.
//
// What the router answers is untrusted input: every text is bounded and checked before it is
// believed or shown, every number before it is used.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace lobby {

// Who hears what the forwarding has to tell the hosting player: one line at a time.
class ForwardingEvents {
public:
    virtual void ForwardingLine(const std::string& line) = 0;

protected:
    ~ForwardingEvents() = default;
};

// What the session asks: forward these ports while it hosts, and stop.
class PortForwarding {
public:
    virtual ~PortForwarding() = default;
    virtual void open(uint16_t chatPort, uint16_t gamePort) = 0;
    virtual void close() = 0;

    // The one that hears of it: the program's wiring, for as long as it lives.
    void tell(ForwardingEvents* events) { events_ = events; }

protected:
    void say(const std::string& line) {
        if (events_) events_->ForwardingLine(line);
    }

private:
    ForwardingEvents* events_ = nullptr;
};

class NoPortForwarding final : public PortForwarding {
public:
    void open(uint16_t, uint16_t) override {}
    void close() override {}
};

// The two standard ways of asking a home router for a forwarded port.
enum class RouterWay { UPnP, NatPmp };

// One question for the router, made by the platform layer.
struct RouterRequest {
    enum class Kind { Discover, Map, Unmap, OpenPinhole, ClosePinhole };
    Kind kind = Kind::Discover;
    RouterWay way = RouterWay::UPnP;
    uint16_t external = 0;      // Map, Unmap: the outside port
    uint16_t internal = 0;      // Map, Unmap, OpenPinhole: this machine's port
    uint32_t leaseSeconds = 0;  // Map, OpenPinhole
    std::string address;        // OpenPinhole: this machine's global IPv6 address
    std::string pinhole;        // ClosePinhole: the router's name for it
    bool operator==(const RouterRequest&) const = default;
};

// The router's answer as the library handed it over: nothing in it is checked yet.
struct RouterAnswer {
    RouterRequest::Kind kind = RouterRequest::Kind::Discover;
    bool ok = false;
    RouterWay way = RouterWay::UPnP;  // Discover: which way answered
    std::string outsideAddress;       // Discover: the router's outside address, as text
    bool pinholes = false;            // Discover: the router opens IPv6 pinholes (UPnP IGD 2)
    std::string globalAddress6;       // Discover: this machine's global IPv6 address, if any
    uint16_t external = 0;            // Map: the outside port the router gave
    uint32_t leaseSeconds = 0;        // Map: the lease it granted (0: as asked)
    int code = 0;                     // not ok: the router's or the library's code
    std::string words;                // not ok: what the code means
    std::string pinhole;              // OpenPinhole: the router's name for it
};

// Checks of what a router says. A text longer than these is not an answer.
inline constexpr size_t kLongestAddressText = 45;  // the longest IPv6 text form
inline constexpr size_t kLongestWords = 80;
inline constexpr size_t kLongestPinholeName = 16;

enum class OutsideKind { Invalid, Public, Private, Shared, Reserved };
// What an outside IPv4 address in dotted form (four decimal parts, no leading zeros) is.
OutsideKind KindOfOutsideAddress(const std::string& text);
// A global unicast IPv6 address in text form, checked by its syntax alone.
bool IsGlobalAddress6(const std::string& text);
// The router's words, fit to show: printable ASCII only, at most kLongestWords.
std::string ShownWords(const std::string& words);
// A pinhole's name as the router gave it: digits only, bounded; else none.
std::optional<std::string> CheckedPinholeName(const std::string& text);

// The lines The Barracks tell the hosting player.
std::string JoinFromInternetLine(const std::string& address, uint16_t chatPort);
std::string JoinOverIpv6Line(const std::string& address);
std::string NoRouterLine();
std::string RouterRefusedLine(const std::string& answer);
std::string PrivateOutsideLine(const std::string& address);
std::string ForwardingLostLine(const std::string& answer);

// The machine. `ask` goes to the platform layer, which answers each request, in order, with
// `answered`; one request is out at a time. `pulse` is called about once a second with the
// seconds of a steady clock.
class RouterForwarding : public PortForwarding {
public:
    class Link {
    public:
        virtual void ask(const RouterRequest& request) = 0;

    protected:
        ~Link() = default;
    };
    static constexpr uint32_t kLeaseSeconds = 3600;
    // The outside chat ports asked for, in order; the game port is always the next one.
    static constexpr uint16_t kOutsidePorts[] = {1008, 21008, 31008};

    explicit RouterForwarding(Link& link, uint32_t leaseSeconds = kLeaseSeconds) : link_(link), lease_(leaseSeconds) {}

    void open(uint16_t chatPort, uint16_t gamePort) override;
    void close() override;
    void pulse(double now);
    void answered(const RouterAnswer& answer);

    // What is held at the router now: the questions that remove it, for the program's end,
    // which asks them itself after the last answer is in.
    std::deque<RouterRequest> removals() const;

    enum class Phase { Off, Discovering, Mapping, Held, Renewing, Failed, Closing };
    Phase phase() const { return phase_; }
    bool busy() const { return outstanding_.has_value(); }

private:
    struct Held {
        RouterRequest::Kind kind;  // Map or OpenPinhole
        uint16_t external = 0;
        uint16_t internal = 0;
        std::string pinhole;
    };
    void send(RouterRequest request);
    void next();
    void discovered(const RouterAnswer& answer);
    void mapped(const RouterRequest& asked, const RouterAnswer& answer);
    void pinholeOpened(const RouterRequest& asked, const RouterAnswer& answer);
    void mapPair();
    void tryNextPair(const std::string& answer);
    void fail(const std::string& line);
    void line(const std::string& text);
    void forget(uint16_t external);
    RouterRequest mapOf(uint16_t external, uint16_t internal) const;
    RouterRequest removalOf(const Held& held) const;
    std::string refusal(const RouterAnswer& answer) const;

    Link& link_;
    const uint32_t lease_;
    Phase phase_ = Phase::Off;
    bool wanted_ = false;  // hosting: open asked and not closed
    uint16_t chatPort_ = 0, gamePort_ = 0;
    RouterWay way_ = RouterWay::UPnP;
    std::string outside_, address6_;
    bool pinholes_ = false;
    size_t pair_ = 0;  // which of kOutsidePorts is being asked
    std::string lastRefusal_;
    std::vector<Held> held_;
    std::optional<RouterRequest> outstanding_;
    std::deque<RouterRequest> queue_;
    double now_ = 0, renewAt_ = 0;
    bool renewDue_ = false;
};

}  // namespace lobby
