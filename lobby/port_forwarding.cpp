/*
 * Checks what a home router says, and runs the machine that gets two ports forwarded through it
 * and tells the player how that went. Requests wait in one queue: send() adds to it, next() hands
 * the front to the link, and answered() gives the reply to the step for the request's kind, then
 * calls next() again. Discovery comes first, then the chat mapping, the game mapping one port
 * above it and, where offered, IPv6 pinholes; pulse() starts their renewal. Accepted grants stay
 * in held_ until they are turned into removal requests.
 */
#include "lobby/port_forwarding.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace lobby {

namespace {

using Kind = RouterRequest::Kind;

// Four decimal parts of at most three digits, no leading zeros, each at most 255.
std::optional<std::array<unsigned, 4>> DottedQuad(const std::string& text) {
    if (text.empty() || text.size() > 15) return std::nullopt;
    std::array<unsigned, 4> parts{};
    size_t part = 0, digits = 0;
    unsigned value = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '.';
        if (c == '.') {
            if (digits == 0 || part >= 4) return std::nullopt;
            parts[part++] = value;
            value = 0;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            // A digit after a lone zero: "0" passes, "01" does not.
            if (digits > 0 && value == 0) return std::nullopt;
            if (++digits > 3) return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
            if (value > 255) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (part != 4) return std::nullopt;
    return parts;
}

RouterRequest Discovery() {
    RouterRequest r;
    r.kind = Kind::Discover;
    return r;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Groups of one to four hex digits between single colons; none for an empty text, -1 where
// it is not that.
int Groups(const std::string& text) {
    if (text.empty()) return 0;
    int groups = 0;
    size_t digits = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        // The end closes a group as a colon does, so a leading, trailing or doubled colon leaves a
        // group without digits and fails.
        if (i == text.size() || text[i] == ':') {
            if (digits == 0) return -1;
            ++groups;
            digits = 0;
        } else if (!IsHex(text[i]) || ++digits > 4) {
            return -1;
        }
    }
    return groups;
}

}  // namespace

OutsideKind KindOfOutsideAddress(const std::string& text) {
    const auto q = DottedQuad(text);
    if (!q) return OutsideKind::Invalid;
    const unsigned a = (*q)[0], b = (*q)[1], c = (*q)[2];
    if (a == 10 || (a == 172 && b >= 16 && b < 32) || (a == 192 && b == 168)) return OutsideKind::Private;
    // 100.64 up to 100.127 is what providers share among customers behind their own address
    // translation.
    if (a == 100 && b >= 64 && b < 128) return OutsideKind::Shared;
    // This network, loopback, link-local, the protocol assignments, the documentation and
    // benchmark ranges, the old relay, multicast and the reserved top: routed nowhere.
    if (a == 0 || a == 127 || (a == 169 && b == 254) || (a == 192 && b == 0 && (c == 0 || c == 2)) ||
        (a == 192 && b == 88 && c == 99) || (a == 198 && (b == 18 || b == 19)) || (a == 198 && b == 51 && c == 100) ||
        (a == 203 && b == 0 && c == 113) || a >= 224)
        return OutsideKind::Reserved;
    return OutsideKind::Public;
}

// 2000::/3, in text: eight groups of one to four hex digits, or fewer around one "::".
bool IsGlobalAddress6(const std::string& text) {
    if (text.size() < 3 || text.size() > 39) return false;
    const size_t gap = text.find("::");
    // The second search starts one character on, so it also finds the overlapping gap in ":::".
    if (gap != std::string::npos && text.find("::", gap + 1) != std::string::npos) return false;
    const int left = gap == std::string::npos ? Groups(text) : Groups(text.substr(0, gap));
    const int right = gap == std::string::npos ? 0 : Groups(text.substr(gap + 2));
    if (left < 0 || right < 0) return false;
    // Without a gap all eight groups must be there; with one, at most seven, as the gap stands for
    // at least one. "2001:db8::1" counts two on the left and one on the right.
    if (gap == std::string::npos ? left != 8 : left + right > 7) return false;
    // The first group, whole and beginning with 2 or 3.
    return left > 0 && text.find(':') == 4 && (text[0] == '2' || text[0] == '3');
}

std::string ShownWords(const std::string& words) {
    std::string shown;
    for (char c : words) {
        if (shown.size() >= kLongestWords) break;
        // Bytes from 0x80 up fail this test whether char is signed or not. What is dropped does
        // not count towards the limit.
        if (c >= 0x20 && c < 0x7f) shown += c;
    }
    return shown;
}

// The name goes back to the router when the pinhole is renewed or closed, so it is checked before
// it is kept.
std::optional<std::string> CheckedPinholeName(const std::string& text) {
    if (text.empty() || text.size() > kLongestPinholeName) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return text;
}

// chatPort is the outside port the router gave, not this machine's own. 1008 is left out; 21008 is
// shown as ":21008" after the address.
std::string JoinFromInternetLine(const std::string& address, uint16_t chatPort) {
    return "Players on the internet can join you at: " + address +
           (chatPort == 1008 ? std::string() : ":" + std::to_string(chatPort));
}

std::string JoinOverIpv6Line(const std::string& address) {
    return "Players on the internet can join you over IPv6 at: " + address;
}

std::string NoRouterLine() {
    return "No router answered the request to forward the game's ports: players on the internet "
           "cannot reach this machine (the home network can).";
}

std::string RouterRefusedLine(const std::string& answer) {
    return "The router refused to forward the game's ports (" + answer +
           "): players on the internet cannot reach this machine.";
}

std::string PrivateOutsideLine(const std::string& address) {
    if (address.empty())
        return "The router tells no public outside address of its own (it is private or shared by your provider, "
               "or the router is not connected): players on the internet cannot reach this machine.";
    return "The router's own outside address, " + address +
           ", is private or shared by your provider: players on the internet cannot reach this machine.";
}

std::string ForwardingLostLine(const std::string& answer) {
    return "The router no longer forwards the game's ports (" + answer +
           "): players on the internet cannot reach this machine now.";
}

// ---- the machine ----

void RouterForwarding::open(uint16_t chatPort, uint16_t gamePort) {
    // A second open while hosting is ignored, its ports too. That holds after a failure as well:
    // only close() makes way for a new try.
    if (wanted_) return;
    wanted_ = true;
    chatPort_ = chatPort;
    gamePort_ = gamePort;
    // A close still being carried out goes first; the new hosting starts after it.
    if (phase_ != Phase::Closing) {
        phase_ = Phase::Discovering;
        send(Discovery());
    }
}

void RouterForwarding::close() {
    if (!wanted_) return;
    wanted_ = false;
    // An open made during a close has sent nothing yet, so clearing wanted_ is enough to take it
    // back.
    if (phase_ == Phase::Off || phase_ == Phase::Closing) return;
    // What was still to be asked is not asked; what is held goes.
    std::erase_if(queue_, [](const RouterRequest& r) { return r.kind != Kind::Unmap && r.kind != Kind::ClosePinhole; });
    for (const Held& h : held_) queue_.push_back(removalOf(h));
    held_.clear();
    phase_ = Phase::Closing;
    // With a request still out this does nothing, and answered() goes on from there. With nothing
    // out or queued, the phase goes straight to Off.
    next();
}

void RouterForwarding::pulse(double now) {
    // Kept in every phase, since mapped() counts the next renewal from it when an answer comes in
    // between pulses.
    now_ = now;
    if (phase_ != Phase::Held || busy() || now_ < renewAt_) return;
    phase_ = Phase::Renewing;
    // A renewal asks for the outside port the router gave, which may differ from the one first
    // asked for.
    for (const Held& h : held_) {
        if (h.kind == Kind::Map)
            send(mapOf(h.external, h.internal));
        else {
            // The name in the last field marks a renewal; a first opening carries an empty one.
            RouterRequest r{Kind::OpenPinhole, RouterWay::UPnP, 0, h.internal, lease_, address6_, h.pinhole};
            send(r);
        }
    }
}

// Questions go in the order they were made, removals included: one out at a time.
void RouterForwarding::send(RouterRequest request) {
    queue_.push_back(std::move(request));
    next();
}

void RouterForwarding::next() {
    // outstanding_ stays set until answered() clears it, which keeps it to one request out at a
    // time.
    if (!outstanding_ && !queue_.empty()) {
        outstanding_ = std::move(queue_.front());
        queue_.pop_front();
        link_.ask(*outstanding_);
        return;
    }
    // A close is over only when its last removal is answered. An open() made meanwhile left
    // wanted_ set, and its discovery starts here.
    if (!outstanding_ && queue_.empty() && phase_ == Phase::Closing) {
        phase_ = Phase::Off;
        if (wanted_) {
            phase_ = Phase::Discovering;
            send(Discovery());
        }
    }
}

void RouterForwarding::answered(const RouterAnswer& answer) {
    if (!outstanding_) return;  // nothing was asked: not an answer
    // Copied and cleared before the handlers run, so that a request they send finds the way free
    // and goes out at once.
    const RouterRequest asked = *outstanding_;
    outstanding_.reset();
    RouterAnswer checked = answer;
    // An answer of another kind counts as a failure of what was asked; the request's kind picks
    // the handler.
    if (checked.kind != asked.kind) checked.ok = false;
    switch (asked.kind) {
    case Kind::Discover:
        // wanted_ alone is not enough: after a close and a quick reopen it is set again, while the
        // old discovery's answer arrives in phase Closing.
        if (phase_ == Phase::Discovering && wanted_) discovered(checked);
        break;
    case Kind::Map: mapped(asked, checked); break;
    case Kind::OpenPinhole: pinholeOpened(asked, checked); break;
    case Kind::Unmap:
    case Kind::ClosePinhole: break;
    }
    // Sends what a handler put straight into the queue, such as removals, and does nothing if the
    // handler has already sent a request.
    next();
}

void RouterForwarding::discovered(const RouterAnswer& answer) {
    if (!answer.ok) return fail(NoRouterLine());
    way_ = answer.way;
    // An over-long text becomes empty here and so Invalid below. The test for a router that names
    // no address looks at the answer itself, so the two get different lines.
    const std::string address = answer.outsideAddress.size() <= kLongestAddressText ? answer.outsideAddress : "";
    // A router whose own outside address is not public says none (miniupnpd does): the
    // same trouble, without the address.
    if (answer.outsideAddress.empty()) return fail(PrivateOutsideLine(""));
    switch (KindOfOutsideAddress(address)) {
    case OutsideKind::Invalid: return fail(RouterRefusedLine("it told no usable outside address"));
    case OutsideKind::Private:
    case OutsideKind::Shared:
    case OutsideKind::Reserved: return fail(PrivateOutsideLine(address));
    case OutsideKind::Public: break;
    }
    outside_ = address;
    pinholes_ = answer.way == RouterWay::UPnP && answer.pinholes && IsGlobalAddress6(answer.globalAddress6);
    address6_ = pinholes_ ? answer.globalAddress6 : std::string();
    pair_ = 0;
    lastRefusal_.clear();
    phase_ = Phase::Mapping;
    mapPair();
}

// Asks for the chat port alone; mapped() asks for the game port once it knows which outside port
// the router gave.
void RouterForwarding::mapPair() { send(mapOf(kOutsidePorts[pair_], chatPort_)); }

// Code 7 with the words "not now" over UPnP gives "UPnP error 7: not now"; with nothing printable
// in the words, the number stands alone.
std::string RouterForwarding::refusal(const RouterAnswer& answer) const {
    const std::string words = ShownWords(answer.words);
    std::string text = (way_ == RouterWay::UPnP ? "UPnP error " : "NAT-PMP result ") + std::to_string(answer.code);
    return words.empty() ? text : text + ": " + words;
}

void RouterForwarding::mapped(const RouterRequest& asked, const RouterAnswer& answer) {
    const bool given = answer.ok && answer.external != 0;
    if (!wanted_ || phase_ == Phase::Closing) {
        // Asked before the close: whatever it holds goes too.
        if (given) queue_.push_back(removalOf({Kind::Map, answer.external, asked.internal, {}}));
        return;
    }
    if (phase_ == Phase::Renewing) {
        // The player was told the outside port when it was first given, so a renewal that lands on
        // another one counts as lost.
        if (given && answer.external == asked.external) {
            if (!busy() && queue_.empty()) {
                phase_ = Phase::Held;
                const uint32_t granted = answer.leaseSeconds ? std::min(answer.leaseSeconds, lease_) : lease_;
                renewAt_ = now_ + std::max<uint32_t>(granted / 2, 2);
            }
            return;
        }
        // Renewals not yet sent are dropped, and all that is held is queued for removal, the other
        // port included.
        queue_.clear();
        for (const Held& h : held_) queue_.push_back(removalOf(h));
        held_.clear();
        return fail(ForwardingLostLine(answer.ok ? "the router moved the port" : refusal(answer)));
    }
    if (phase_ != Phase::Mapping) return;
    if (!given) return tryNextPair(answer.ok ? "the router told no outside port" : refusal(answer));
    // Held before the checks below, so that tryNextPair() also removes a mapping they turn down.
    held_.push_back({Kind::Map, answer.external, asked.internal, {}});
    // A chat port given at 50000 makes the game port's request 50001. After 65535 there is no next
    // port: one more would wrap to 0.
    if (asked.internal == chatPort_) {
        if (answer.external == 65535) return tryNextPair("the router gave the last port");
        send(mapOf(static_cast<uint16_t>(answer.external + 1), gamePort_));
        return;
    }
    // The game channel is always at the chat port's next: a router that gives another
    // port for it is asked for the next pair.
    const uint16_t chat = held_.front().external;
    if (answer.external != chat + 1) return tryNextPair("the router gave ports apart");
    phase_ = Phase::Held;
    // A lease of 0 means as asked, and a longer one is cut to lease_. With 3600 asked, 0 or 7200
    // renews after 1800 seconds and 600 after 300; a lease of 1 still waits 2.
    const uint32_t granted = answer.leaseSeconds ? std::min(answer.leaseSeconds, lease_) : lease_;
    renewAt_ = now_ + std::max<uint32_t>(granted / 2, 2);
    line(JoinFromInternetLine(outside_, chat));
    if (pinholes_) {
        // The phase is already Held and the IPv4 line told, so a refused pinhole takes nothing
        // back.
        send({Kind::OpenPinhole, RouterWay::UPnP, 0, chatPort_, lease_, address6_, {}});
        send({Kind::OpenPinhole, RouterWay::UPnP, 0, gamePort_, lease_, address6_, {}});
    }
}

void RouterForwarding::pinholeOpened(const RouterRequest& asked, const RouterAnswer& answer) {
    // A pinhole without a usable name is not kept, as renewing and closing both go by the name.
    const std::optional<std::string> name = answer.ok ? CheckedPinholeName(answer.pinhole) : std::nullopt;
    if (!wanted_ || phase_ == Phase::Closing) {
        if (name) queue_.push_back({Kind::ClosePinhole, RouterWay::UPnP, 0, 0, 0, {}, *name});
        return;
    }
    if (phase_ == Phase::Renewing) {
        if (!busy() && queue_.empty()) phase_ = Phase::Held;
        return;  // a pinhole not renewed leaves IPv4 as it is
    }
    if (!name) return;
    held_.push_back({Kind::OpenPinhole, 0, asked.internal, *name});
    if (asked.internal == gamePort_) line(JoinOverIpv6Line(address6_));
}

void RouterForwarding::tryNextPair(const std::string& answer) {
    // Queued ahead of the next pair's request, so the router is asked to let go of the old ports
    // before it is asked for new ones.
    for (const Held& h : held_) queue_.push_back(removalOf(h));
    held_.clear();
    lastRefusal_ = answer;
    if (++pair_ < std::size(kOutsidePorts)) return mapPair();
    fail(RouterRefusedLine(answer));
}

// Removes nothing itself: callers with something held queue its removal first, and the queue still
// empties in this phase.
void RouterForwarding::fail(const std::string& text) {
    phase_ = Phase::Failed;
    line(text);
}

void RouterForwarding::line(const std::string& text) {
    if (wanted_) say(text);
}

RouterRequest RouterForwarding::mapOf(uint16_t external, uint16_t internal) const {
    return {Kind::Map, way_, external, internal, lease_, {}, {}};
}

RouterRequest RouterForwarding::removalOf(const Held& held) const {
    // A pinhole is closed by its name alone, a mapping by its two ports and the way it was made.
    if (held.kind == Kind::OpenPinhole) return {Kind::ClosePinhole, RouterWay::UPnP, 0, 0, 0, {}, held.pinhole};
    return {Kind::Unmap, way_, held.external, held.internal, 0, {}, {}};
}

// Changes nothing in the machine. Queued removals are included because they have not gone out, so
// the router may still hold what they name.
std::deque<RouterRequest> RouterForwarding::removals() const {
    std::deque<RouterRequest> all;
    for (const RouterRequest& r : queue_)
        if (r.kind == Kind::Unmap || r.kind == Kind::ClosePinhole) all.push_back(r);
    for (const Held& h : held_) all.push_back(removalOf(h));
    // A mapping asked for and not yet answered may be held by now.
    if (outstanding_ && outstanding_->kind == Kind::Map)
        all.push_back({Kind::Unmap, way_, outstanding_->external, outstanding_->internal, 0, {}, {}});
    return all;
}

}  // namespace lobby
