// The right to bind the game's ports below 1024 kept apart from the toolkit.
//
// The installed program holds cap_net_bind_service. Before anything else runs, main()
// forks a small helper that keeps that one capability and nothing else, and the program
// itself drops every capability for good. The helper runs none of the toolkit's code: it
// only binds TCP ports 1008 and 1009 on request, over a socket pair, makes the socket
// listen, and hands it back: no socket of a low port that is not listening ever reaches
// the program, so none can connect out from that port. It ends with the program.
//
// Protocol (SOCK_SEQPACKET, one request answered by one reply):
//   first    the helper's BindReply with error 0, once it holds the one right alone
//   request  BindRequest, exactly, with no ancillary data
//   reply    BindReply; when its error is 0 it carries the bound, listening socket (SCM_RIGHTS)
// A request of another size, with a descriptor attached, of another magic or family, or
// with stray bytes in an IPv4 address is answered EINVAL; a port other than 1008 and
// 1009 is answered EPERM; otherwise the reply carries bind()'s or listen()'s own errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace app {

inline constexpr uint32_t kBindRequestMagic = 0x5a424e44;  // "ZBND"
inline constexpr uint16_t kBindHelperPorts[] = {1008, 1009};

struct BindRequest {
    uint32_t magic;
    uint16_t family;  // AF_INET or AF_INET6
    uint16_t port;    // host order
    uint8_t address[16];  // network order; an IPv4 address in the first four bytes, the rest zero
};

struct BindReply {
    int32_t error;
};

struct BoundSocket {
    int fd = -1;
    int error = 0;  // an errno
};

bool BindHelperServes(uint16_t port);

// One message over a socket pair, with the descriptor attached (SCM_RIGHTS) unless fd is -1.
ssize_t SendWithDescriptor(int socket, const void* bytes, size_t size, int fd);

// One message read from a socket pair, with every descriptor that came along (taken
// close-on-exec; the caller owns them). `ancillary`: anything at all came beside the
// bytes, cut short or not. An interrupted read is read again.
struct Received {
    ssize_t got = -1;  // recvmsg()'s count; errno is kept when it is -1
    std::vector<int> fds;
    bool ancillary = false;
};
Received ReceiveWithDescriptors(int socket, void* bytes, size_t size, int flags = 0);

// Forks the helper and waits until it holds its one right and nothing else; the caller's
// end of the socket pair in *channel (close-on-exec). Returns the helper's pid, or -1.
pid_t StartBindHelper(int* channel);

// Drops every capability of this process (permitted, effective, inheritable, ambient, and
// the bounding set where it may) and sets no_new_privs. False where any remains.
bool DropEveryCapability();

// One request over the channel. A helper that is gone, or does not answer within a few
// seconds, gives ECONNRESET or ETIMEDOUT.
BoundSocket RequestBoundSocket(int channel, int family, const uint8_t address[16], uint16_t port);

// For main(), first of all: the helper, then the drop. False where the drop failed, in
// which case the program must not go on.
bool KeepBindRightApart();
// The program's channel to its helper, -1 where there is none (tests, a failed fork).
int BindHelperChannel();
// Bound to any address on one of the helper's ports: IPv6 and IPv4 together, or IPv4
// alone where the machine has no IPv6. A helper that is gone gives ECONNRESET and is not
// asked again.
BoundSocket BindThroughHelper(uint16_t port);

}  // namespace app
