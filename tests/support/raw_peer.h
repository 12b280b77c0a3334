// A hostile or broken peer on its own thread, with plain blocking sockets: it floods a
// connection, dribbles a byte at a time, or says nothing at all.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

inline sockaddr_in LoopbackAddress(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A listening socket on a free loopback port; `port` is set to the port it took.
inline int ListenOnFreeLoopbackPort(uint16_t& port, int backlog) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = LoopbackAddress(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, backlog);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

class RawPeer {
public:
    ~RawPeer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
        if (listener_ >= 0) ::close(listener_);
    }

    // Connects to 127.0.0.1:port, from `from` (another loopback address stands for
    // another machine); true once connected.
    bool connectTo(uint16_t port, const char* from = nullptr) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &local.sin_addr);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return false;
        }
        sockaddr_in a = LoopbackAddress(port);
        return ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    // The far end has closed the connection (or aborted it).
    bool closedByFarEnd() const {
        pollfd p{fd_, POLLIN, 0};
        char byte;
        return ::poll(&p, 1, 0) > 0 && ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }
    // Listens on a free loopback port; a later send waits for the connection.
    uint16_t listenOnFreePort() {
        uint16_t port = 0;
        listener_ = ListenOnFreeLoopbackPort(port, 4);
        return port;
    }

    // Sends `total` bytes of `pattern` repeated, as fast as the receiver takes them;
    // first `opening`, if one is given (the receiver's stream reader tells it apart).
    void flood(std::string pattern, size_t total, std::string opening = "") {
        start([this, pattern, total, opening] {
            if (!opening.empty()) ::send(fd_, opening.data(), opening.size(), MSG_NOSIGNAL);
            std::string chunk;
            while (chunk.size() < 64 * 1024) chunk += pattern;
            size_t sent = 0;
            while (sent < total && !stop_) {
                const ssize_t n = ::send(fd_, chunk.data(), std::min(chunk.size(), total - sent), MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
                sent_ = sent;
            }
            done_ = true;
        });
    }
    // Sends the text one byte per send, a pause between bytes.
    void dribble(const std::string& text, std::chrono::microseconds pause) {
        std::vector<std::string> bytes;
        for (char c : text) bytes.emplace_back(1, c);
        trickle(std::move(bytes), pause);
    }
    // Sends each piece with one send, a pause after each.
    void trickle(std::vector<std::string> pieces, std::chrono::microseconds pause) {
        start([this, pieces, pause] {
            for (const std::string& piece : pieces) {
                if (stop_ || ::send(fd_, piece.data(), piece.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(piece.size())) break;
                sent_ = sent_ + piece.size();
                std::this_thread::sleep_for(pause);
            }
            done_ = true;
        });
    }
    void closeConnection() {
        ::shutdown(fd_, SHUT_RDWR);
    }
    bool done() const { return done_; }
    size_t sent() const { return sent_; }

private:
    template <class Body>
    void start(Body body) {
        thread_ = std::thread([this, body] {
            if (fd_ < 0 && listener_ >= 0) fd_ = ::accept(listener_, nullptr, nullptr);
            body();
        });
    }

    int fd_ = -1;
    int listener_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false}, done_{false};
    std::atomic<size_t> sent_{0};
};

}  // namespace testing_support
