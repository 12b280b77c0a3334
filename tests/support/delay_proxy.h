// A slow link on loopback: a TCP relay that hands every piece on after a delay of its
// own, in order, as a link with latency and jitter does. A piece now and then is held
// much longer, as one that was lost and sent again. With `joinAndCut`, what is due at
// once goes on in one write (a resend brings everything sent meanwhile together), and a
// piece is now and then cut in two at a random place, the second part a little later.
// Every connection made to the relay's port is relayed to the target port, each on a
// thread of its own. On loopback by default; `Ends` puts it between two other addresses (a
// home's router in the tests' namespaces).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "raw_peer.h"

namespace testing_support {

class DelayProxy {
public:
    struct Link {
        int delayMs = 40, jitterMs = 10;
        double resentShare = 0.01;  // pieces held as if lost once
        int resendMs = 200;
        bool joinAndCut = false;
        double cutShare = 0.05;  // of the writes, when joinAndCut
    };

    struct Ends {
        sockaddr_in listenOn = LoopbackAddress(0);  // port 0: a free one
        in_addr target{htonl(INADDR_LOOPBACK)};
    };

    DelayProxy(uint16_t target, Link link) : DelayProxy(target, link, Ends{}) {}
    DelayProxy(uint16_t target, Link link, Ends ends)
        : target_(target), targetAddress_(ends.target), link_(link), listener_(Listen(ends.listenOn, port_)) {
        accepting_ = std::thread([this] { acceptLoop(); });
    }
    ~DelayProxy() {
        stop_ = true;
        accepting_.join();  // no relay starts after this
        for (std::thread& t : relays_) t.join();
        ::close(listener_);
    }
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;
    uint16_t port() const { return port_; }
    // Called on the relaying thread with every piece taken from either end, before it
    // is held: towards the target, or back towards the caller. Set before the first
    // connection.
    std::function<void(bool towardsTarget, std::string_view bytes)> onTaken;

private:
    static int Listen(sockaddr_in a, uint16_t& port) {
        if (a.sin_addr.s_addr == htonl(INADDR_LOOPBACK) && a.sin_port == 0) return ListenOnFreeLoopbackPort(port, 8);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 8);
        port = ntohs(a.sin_port);
        return fd;
    }
    static bool Readable(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

    void acceptLoop() {
        while (!stop_) {
            if (!Readable(listener_, 20)) continue;
            const int near = ::accept(listener_, nullptr, nullptr);
            if (near < 0) continue;
            const int far = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a = LoopbackAddress(target_);
            a.sin_addr = targetAddress_;
            if (::connect(far, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                // Nothing listens there: the caller is refused as the target would be.
                ::close(far);
                ::close(near);
                continue;
            }
            int one = 1;
            ::setsockopt(near, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::setsockopt(far, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            relays_.emplace_back([this, near, far] { relay(near, far); });
        }
    }

    // Both ways over one pair of sockets, until either end closes.
    void relay(int a, int b) {
        using Clock = std::chrono::steady_clock;
        struct Piece {
            Clock::time_point due;
            std::string bytes;
        };
        std::deque<Piece> toB, toA;
        std::mt19937 random(static_cast<unsigned>(a * 7919 + b));
        const auto delay = [&] {
            std::uniform_int_distribution<int> jitter(-link_.jitterMs, link_.jitterMs);
            std::bernoulli_distribution resent(link_.resentShare);
            return std::chrono::milliseconds(link_.delayMs + jitter(random) + (resent(random) ? link_.resendMs : 0));
        };
        const auto take = [&](int from, std::deque<Piece>& queue) {
            char buffer[4096];
            const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            if (onTaken) onTaken(from == a, std::string_view(buffer, static_cast<size_t>(n)));
            // In order, as TCP keeps it: never due before the piece ahead of it.
            Clock::time_point due = Clock::now() + delay();
            if (!queue.empty() && queue.back().due > due) due = queue.back().due;
            queue.push_back({due, std::string(buffer, static_cast<size_t>(n))});
            return true;
        };
        std::bernoulli_distribution cut(link_.cutShare);
        const auto give = [&](int to, std::deque<Piece>& queue) {
            std::string write;
            while (!queue.empty() && queue.front().due <= Clock::now()) {
                write += queue.front().bytes;
                queue.pop_front();
                if (!link_.joinAndCut) {
                    ::send(to, write.data(), write.size(), MSG_NOSIGNAL);
                    write.clear();
                }
            }
            if (write.empty()) return;
            if (write.size() > 1 && cut(random)) {
                // The rest goes first in the queue, a few milliseconds on.
                const size_t at = std::uniform_int_distribution<size_t>(1, write.size() - 1)(random);
                queue.push_front({Clock::now() + std::chrono::milliseconds(3), write.substr(at)});
                write.resize(at);
            }
            ::send(to, write.data(), write.size(), MSG_NOSIGNAL);
        };
        bool open = true;
        while (!stop_ && (open || !toA.empty() || !toB.empty())) {
            if (open) {
                pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
                ::poll(p, 2, 1);
                if ((p[0].revents & (POLLIN | POLLHUP)) && !take(a, toB)) open = false;
                if ((p[1].revents & (POLLIN | POLLHUP)) && !take(b, toA)) open = false;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            give(b, toB);
            give(a, toA);
        }
        ::close(a);
        ::close(b);
    }

    const uint16_t target_;
    const in_addr targetAddress_;
    const Link link_;
    uint16_t port_ = 0;
    const int listener_;
    std::atomic<bool> stop_{false};
    std::thread accepting_;
    std::vector<std::thread> relays_;  // only the accepting thread adds to it
};

}  // namespace testing_support
