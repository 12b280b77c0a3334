// A host on loopback that never answers a connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace testing_support {

// A listener whose queue of connections is full, and that never takes one: the kernel
// drops every further attempt at it, as a firewall that drops packets does.
struct ListenerThatNeverAnswers {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    uint16_t port = 0;
    ListenerThatNeverAnswers() {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&at), size) != 0 || ::listen(fd, 0) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            return;
        port = ntohs(at.sin_port);
        if (::connect(filler, reinterpret_cast<sockaddr*>(&at), size) != 0) port = 0;
    }
    ~ListenerThatNeverAnswers() {
        ::close(filler);
        ::close(fd);
    }
};

}  // namespace testing_support
