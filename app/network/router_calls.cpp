/*
 * Carries out one router request at a time as blocking calls and returns the outcome as a
 * RouterAnswer. Discovery has to come first: it looks for a UPnP gateway, falls back to NAT-PMP,
 * and leaves the URLs or the socket it found in Library. Mapping and pinhole requests then work on
 * that kept state and are turned down when there is none. A new discovery drops the old state
 * before it searches, and the destructor drops whatever is left.
 */
#include "app/network/router_calls.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#include <natpmp.h>
#include <netinet/in.h>
#include <sys/select.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace app {

namespace {

using lobby::RouterAnswer;
using lobby::RouterRequest;
using lobby::RouterWay;
using Kind = RouterRequest::Kind;

// The wait for UPnP replies. When nothing replies to either protocol, discovery takes this and
// then up to kNatPmpBound: 2000 + 3500 ms, about five and a half seconds.
constexpr int kDiscoverMilliseconds = 2000;
// libnatpmp retries with doubling waits for a minute; a home router answers within a second.
constexpr auto kNatPmpBound = std::chrono::milliseconds(3500);
// Goes out with UPnP mappings only; the NAT-PMP request has no field for a label.
constexpr const char* kDescription = "zorbex";

// A C string from a fixed buffer that the library filled: never past its end.
std::string Bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// This machine's first global IPv6 address, for a pinhole.
std::string GlobalAddress6() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string found;
    for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
        // An interface may be listed with no address at all, so the pointer is tested before the
        // family is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET6) continue;
        char text[INET6_ADDRSTRLEN] = {};
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
        if (!inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text)) continue;
        if (lobby::IsGlobalAddress6(text)) found = text;
    }
    // The loop ends through its condition rather than a return, so the list is freed here whether
    // or not an address was found.
    freeifaddrs(list);
    return found;
}

// Whether the machine has an IPv4 default route, which a home router is: without one there is
// no router to ask, and the libraries would only print their socket errors to the terminal.
bool HasDefaultRoute() {
    // If the table cannot be opened, the reads fail and the answer is false, so discovery gives up
    // without sending anything.
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line);  // the heading
    for (int lines = 0; lines < 1000 && std::getline(routes, line); ++lines) {
        std::istringstream fields(line);
        std::string device, destination, gateway, flags;
        if (!(fields >> device >> destination >> gateway >> flags)) continue;
        // The flags column is hexadecimal: "0003" has both bits and counts, while "0001" is up but
        // has no gateway and is passed over.
        const unsigned long bits = std::strtoul(flags.c_str(), nullptr, 16);
        if (destination == "00000000" && (bits & 0x1) && (bits & 0x2)) return true;  // up, a gateway
    }
    return false;
}

std::string NatPmpWords(int code) {
    switch (code) {
    case NATPMP_ERR_NOGATEWAYSUPPORT: return "the router does not speak NAT-PMP";
    case NATPMP_ERR_UNSUPPORTEDVERSION: return "unsupported version";
    case NATPMP_ERR_UNSUPPORTEDOPCODE: return "unsupported request";
    case NATPMP_ERR_NOTAUTHORIZED: return "not authorized or refused";
    case NATPMP_ERR_NETWORKFAILURE: return "the router is not connected";
    case NATPMP_ERR_OUTOFRESOURCES: return "out of resources";
    case NATPMP_ERR_CANNOTGETGATEWAY: return "no default gateway";
    case -1000: return "no answer in time";
    default: return "no answer";
    }
}

}  // namespace

// What one discovery leaves for the requests after it. The two flags say what is held and must be
// released; once discover() returns, at most one of them is set, because the NAT-PMP attempt
// starts only after the UPnP state has been dropped.
struct RouterCalls::Library {
    // UPnP: the gateway's control URLs once found.
    bool upnp = false;
    UPNPUrls urls{};
    IGDdatas data{};
    // Filled in by the gateway search with this machine's own address on the local network; map()
    // names it as the target of a UPnP forwarding.
    char lanAddress[64] = {};
    // NAT-PMP: its socket towards the default gateway.
    bool natpmp = false;
    natpmp_t np{};

    ~Library() { forget(); }
    // Clearing the flags makes a repeated call harmless, which discover() and the destructor rely
    // on.
    void forget() {
        if (upnp) FreeUPNPUrls(&urls);
        upnp = false;
        if (natpmp) closenatpmp(&np);
        natpmp = false;
    }

    // Sends nothing itself: waits for the answer to the request just sent, within a bound.
    int natpmpAnswer(natpmpresp_t& response) {
        const auto until = std::chrono::steady_clock::now() + kNatPmpBound;
        for (;;) {
            timeval wait{};
            // The library says how long until its next resend is due, so the select below sleeps
            // no longer than that.
            if (getnatpmprequesttimeout(&np, &wait) < 0) return NATPMP_ERR_NOPENDINGREQ;
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - std::chrono::steady_clock::now());
            // A code of this program's own, which NatPmpWords turns into "no answer in time".
            if (left.count() <= 0) return -1000;
            // The last wait is cut to what remains: with 1.75 s left, a wait of 2 s becomes tv_sec
            // 1 and tv_usec 750000.
            if (wait.tv_sec * 1000000 + wait.tv_usec > left.count()) {
                wait.tv_sec = static_cast<time_t>(left.count() / 1000000);
                wait.tv_usec = static_cast<suseconds_t>(left.count() % 1000000);
            }
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(np.s, &fds);
            // The result is not needed: the next call reads a reply if one has come, resends if
            // that is due, and otherwise asks for another round.
            select(np.s + 1, &fds, nullptr, nullptr, &wait);
            const int r = readnatpmpresponseorretry(&np, &response);
            if (r != NATPMP_TRYAGAIN) return r;
        }
    }

    RouterAnswer discover() {
        forget();
        RouterAnswer a;
        a.kind = Kind::Discover;
        if (!HasDefaultRoute()) return a;
        int error = 0;
        // One search for every root device: the library's own list of kinds would wait the
        // whole delay once for each kind where no router answers.
        UPNPDev* devices =
            upnpDiscoverDevice("upnp:rootdevice", kDiscoverMilliseconds, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
        if (devices) {
#if MINIUPNPC_API_VERSION >= 18
            // From this API version the call also reports the WAN address, and its results are
            // numbered differently: 3 is still a gateway here, but below it is a device that is
            // not one.
            char wan[64] = {};
            const int found = UPNP_GetValidIGD(devices, &urls, &data, lanAddress, sizeof lanAddress, wan, sizeof wan);
            const bool igd = found >= 1 && found <= 3;
#else
            const int found = UPNP_GetValidIGD(devices, &urls, &data, lanAddress, sizeof lanAddress);
            const bool igd = found == 1 || found == 2;
#endif
            freeUPNPDevlist(devices);
            // Set even for a device that is no gateway, so that the forget() further down releases
            // its URLs; the flag outlasts this function only when the address query succeeds.
            if (found != 0) upnp = true;  // the URLs are to be freed
            if (igd && urls.controlURL) {
                char outside[64] = {};
                // This query doubles as the test that the gateway really answers; if it fails,
                // NAT-PMP is tried instead.
                if (UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, outside) == UPNPCOMMAND_SUCCESS) {
                    a.ok = true;
                    a.way = RouterWay::UPnP;
                    a.outsideAddress = Bounded(outside, sizeof outside);
                    int enabled = 0, inbound = 0;
                    // The checks run left to right, so the firewall is asked only if the gateway
                    // described that service; inbound is read only after the call has succeeded.
                    a.pinholes = urls.controlURL_6FC && data.IPv6FC.servicetype[0] &&
                                 UPNP_GetFirewallStatus(urls.controlURL_6FC, data.IPv6FC.servicetype, &enabled,
                                                        &inbound) == UPNPCOMMAND_SUCCESS &&
                                 inbound;
                    if (a.pinholes) a.globalAddress6 = GlobalAddress6();
                    return a;
                }
            }
            forget();
        }
        if (initnatpmp(&np, 0, 0) < 0) return a;
        // Set before the first request, so that forget() closes the socket if the request fails.
        natpmp = true;
        natpmpresp_t response{};
        if (sendpublicaddressrequest(&np) < 0 || natpmpAnswer(response) < 0 ||
            response.type != NATPMP_RESPTYPE_PUBLICADDRESS) {
            forget();
            return a;
        }
        char outside[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &response.pnu.publicaddress.addr, outside, sizeof outside);
        a.ok = true;
        a.way = RouterWay::NatPmp;
        a.outsideAddress = Bounded(outside, sizeof outside);
        return a;
    }

    // Adds or removes one TCP forwarding by the way named in the request, which must be the one
    // discovery found; otherwise the answer is code -1, "no router".
    RouterAnswer map(const RouterRequest& r, bool remove) {
        RouterAnswer a;
        a.kind = r.kind;
        a.way = r.way;
        if (r.way == RouterWay::UPnP) {
            if (!upnp) return a.code = -1, a.words = "no router", a;
            const std::string external = std::to_string(r.external), internal = std::to_string(r.internal);
            const int code =
                remove ? UPNP_DeletePortMapping(urls.controlURL, data.first.servicetype, external.c_str(), "TCP", nullptr)
                       : UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, external.c_str(), internal.c_str(),
                                             lanAddress, kDescription, "TCP", nullptr,
                                             std::to_string(r.leaseSeconds).c_str());
            a.ok = code == UPNPCOMMAND_SUCCESS;
            a.code = code;
            // The library's text is tested for null before it is assigned.
            if (!a.ok && strupnperror(code)) a.words = strupnperror(code);
            a.external = r.external;
            return a;
        }
        if (!natpmp) return a.code = -1, a.words = "no router", a;
        natpmpresp_t response{};
        // NAT-PMP has no separate delete call: a lifetime of 0 removes the mapping for the
        // internal port, and the external port is then sent as 0 too.
        int code = sendnewportmappingrequest(&np, NATPMP_PROTOCOL_TCP, r.internal, remove ? 0 : r.external,
                                             remove ? 0 : r.leaseSeconds);
        if (code >= 0) code = natpmpAnswer(response);
        // The reply's payload is a union, so its mapping fields mean something only when the type
        // matches.
        if (code >= 0 && response.type != NATPMP_RESPTYPE_TCPPORTMAPPING) code = NATPMP_ERR_UNDEFINEDERROR;
        a.ok = code >= 0;
        a.code = code;
        if (!a.ok) a.words = NatPmpWords(code);
        // The router may grant another port or a shorter lease than was asked, so its own figures
        // are returned; the UPnP branch repeats the requested port.
        a.external = a.ok ? response.pnu.newportmapping.mappedpublicport : 0;
        a.leaseSeconds = a.ok ? static_cast<uint32_t>(response.pnu.newportmapping.lifetime) : 0;
        return a;
    }

    // Handles three cases: remove, renew when the request already carries an identifier, and open
    // otherwise. Without a UPnP gateway that offers the firewall service, the answer has only its
    // kind filled in.
    RouterAnswer pinhole(const RouterRequest& r, bool remove) {
        RouterAnswer a;
        a.kind = r.kind;
        if (!upnp || !urls.controlURL_6FC) return a;
        const char* service = data.IPv6FC.servicetype;
        const std::string lease = std::to_string(r.leaseSeconds);
        int code = 0;
        if (remove) {
            code = UPNP_DeletePinhole(urls.controlURL_6FC, service, r.pinhole.c_str());
        } else if (!r.pinhole.empty()) {
            code = UPNP_UpdatePinhole(urls.controlURL_6FC, service, r.pinhole.c_str(), lease.c_str());
            a.pinhole = r.pinhole;
        } else {
            char name[64] = {};
            const std::string port = std::to_string(r.internal);
            code = UPNP_AddPinhole(urls.controlURL_6FC, service, "", "0", r.address.c_str(), port.c_str(), "6",
                                   lease.c_str(), name);
            // The identifier the router assigned; the caller has to send it back to renew or close
            // this pinhole.
            a.pinhole = Bounded(name, sizeof name);
        }
        a.ok = code == UPNPCOMMAND_SUCCESS;
        a.code = code;
        if (!a.ok && strupnperror(code)) a.words = strupnperror(code);
        return a;
    }
};

RouterCalls::RouterCalls() : library_(std::make_unique<Library>()) {}
// Defined here, where Library is complete, because unique_ptr needs the full type to delete it.
RouterCalls::~RouterCalls() = default;

RouterAnswer RouterCalls::answer(const RouterRequest& request) {
    switch (request.kind) {
    case Kind::Discover: return library_->discover();
    case Kind::Map: return library_->map(request, false);
    case Kind::Unmap: return library_->map(request, true);
    case Kind::OpenPinhole: return library_->pinhole(request, false);
    case Kind::ClosePinhole: return library_->pinhole(request, true);
    }
    // Reached only if kind holds a value outside the enumerators.
    return {};
}

}  // namespace app
