#include "app/network/bind_helper.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace app {
namespace {

int g_channel = -1;

constexpr int kReplyWaitSeconds = 3;

bool SetCapabilities(uint64_t permitted, uint64_t effective) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    for (int i = 0; i < 2; ++i) {
        data[i].permitted = static_cast<uint32_t>(permitted >> (32 * i));
        data[i].effective = static_cast<uint32_t>(effective >> (32 * i));
    }
    return syscall(SYS_capset, &header, data) == 0;
}

bool ReadCapabilities(uint64_t& permitted, uint64_t& effective, uint64_t& inheritable) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    permitted = data[0].permitted | uint64_t{data[1].permitted} << 32;
    effective = data[0].effective | uint64_t{data[1].effective} << 32;
    inheritable = data[0].inheritable | uint64_t{data[1].inheritable} << 32;
    return true;
}

// Everything but `keep` goes: the bounding set first, while CAP_SETPCAP (root's) may
// still be effective; a process without it keeps its bounding set, which no_new_privs
// makes moot.
bool KeepOnly(uint64_t keep) {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    for (int cap = 0; prctl(PR_CAPBSET_READ, cap, 0, 0, 0) >= 0; ++cap)
        if (!(keep & (uint64_t{1} << cap))) prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    uint64_t permitted = 0, effective = 0, inheritable = 0;
    if (!ReadCapabilities(permitted, effective, inheritable)) return false;
    const uint64_t kept = permitted & keep;
    if (!SetCapabilities(kept, kept)) return false;
    if (!ReadCapabilities(permitted, effective, inheritable)) return false;
    return permitted == kept && effective == kept && inheritable == 0;
}

int Check(const BindRequest& r) {
    if (r.magic != kBindRequestMagic) return EINVAL;
    if (r.family == AF_INET) {
        for (int i = 4; i < 16; ++i)
            if (r.address[i] != 0) return EINVAL;
    } else if (r.family != AF_INET6) {
        return EINVAL;
    }
    return BindHelperServes(r.port) ? 0 : EPERM;
}

// Bound and already listening. A socket bound to a low port but not listening could
// connect out from that port, which some servers take as proof of root; a listening one
// cannot, whatever the program then does with it (connect, connect with AF_UNSPEC,
// shutdown: the kernel refuses the connect), and a connection it accepts that is
// disconnected and connected again goes out from an ephemeral port.
int Bind(const BindRequest& r, int& fd) {
    fd = socket(r.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return errno;
    const int on = 1, off = 0;
    // As Qt's own listen: a port left in TIME_WAIT by the last game can be hosted again,
    // and IPv6's any address takes IPv4 too.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    int result;
    if (r.family == AF_INET) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(r.port);
        std::memcpy(&a.sin_addr, r.address, 4);
        result = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(r.port);
        std::memcpy(&a.sin6_addr, r.address, 16);
        result = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (result == 0 && listen(fd, SOMAXCONN) == 0) return 0;
    const int error = errno;
    ::close(fd);
    fd = -1;
    return error;
}

void Reply(int channel, int error, int fd) {
    const BindReply reply{error};
    while (SendWithDescriptor(channel, &reply, sizeof reply, fd) < 0 && errno == EINTR) {
    }
}

// An empty message reads as the end does; only the end hangs up.
bool Closed(int channel) {
    pollfd p{channel, POLLRDHUP, 0};
    return poll(&p, 1, 0) != 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR));
}

[[noreturn]] void Serve(int channel) {
    for (;;) {
        BindRequest request{};
        Received received = ReceiveWithDescriptors(channel, &request, sizeof request, MSG_TRUNC);
        const ssize_t got = received.got;
        if (got < 0 || (got == 0 && Closed(channel))) _exit(0);
        const bool attached = received.ancillary;
        for (int fd : received.fds) ::close(fd);  // descriptors that came with a request are not kept
        int error = (got != static_cast<ssize_t>(sizeof request) || attached) ? EINVAL : Check(request);
        int fd = -1;
        if (error == 0) error = Bind(request, fd);
        Reply(channel, error, fd);
        if (fd >= 0) ::close(fd);  // the program's copy is the only one
    }
}

// In the child: nothing of the program's but its end of the pair, and only the one right.
[[noreturn]] void RunHelper(int channel, pid_t program) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || getppid() != program) _exit(0);
    if (channel != 3) {
        if (dup2(channel, 3) < 0) _exit(1);
        channel = 3;
    }
    syscall(SYS_close_range, 4U, ~0U, 0U);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0)
        for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
    prctl(PR_SET_NAME, "zorbex-bind", 0, 0, 0);
    if (!KeepOnly(uint64_t{1} << CAP_NET_BIND_SERVICE)) _exit(1);
    Reply(channel, 0, -1);  // ready, holding the one right
    Serve(channel);
}

}  // namespace

ssize_t SendWithDescriptor(int socket, const void* bytes, size_t size, int fd) {
    iovec iov{const_cast<void*>(bytes), size};
    msghdr message{};
    message.msg_iov = &iov;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    return sendmsg(socket, &message, MSG_NOSIGNAL);
}

Received ReceiveWithDescriptors(int socket, void* bytes, size_t size, int flags) {
    Received received;
    iovec iov{bytes, size};
    alignas(cmsghdr) char control[CMSG_SPACE(16 * sizeof(int))];
    msghdr message{};
    do {
        message = msghdr{};
        message.msg_iov = &iov;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        received.got = recvmsg(socket, &message, flags | MSG_CMSG_CLOEXEC);
    } while (received.got < 0 && errno == EINTR);
    if (received.got < 0) return received;
    received.ancillary = message.msg_controllen > 0 || (message.msg_flags & MSG_CTRUNC);
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            received.fds.push_back(fd);
        }
    }
    return received;
}

bool BindHelperServes(uint16_t port) {
    for (uint16_t p : kBindHelperPorts)
        if (p == port) return true;
    return false;
}

pid_t StartBindHelper(int* channel) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    const pid_t program = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(ends[0]);
        RunHelper(ends[1], program);
    }
    const int error = errno;
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        errno = error;
        return -1;
    }
    const timeval wait{kReplyWaitSeconds, 0};
    setsockopt(ends[0], SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    BindReply ready{-1};
    ssize_t got;
    do {
        got = recv(ends[0], &ready, sizeof ready, 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof ready) || ready.error != 0) {
        ::close(ends[0]);  // a helper that could not set itself up ends at this
        errno = ECHILD;
        return -1;
    }
    *channel = ends[0];
    return pid;
}

bool DropEveryCapability() { return KeepOnly(0); }

BoundSocket RequestBoundSocket(int channel, int family, const uint8_t address[16], uint16_t port) {
    BindRequest request{kBindRequestMagic, static_cast<uint16_t>(family), port, {}};
    std::memcpy(request.address, address, sizeof request.address);
    if (send(channel, &request, sizeof request, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request))
        return {-1, ECONNRESET};
    BindReply reply{};
    Received received = ReceiveWithDescriptors(channel, &reply, sizeof reply);
    const ssize_t got = received.got;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {-1, ETIMEDOUT};
    int fd = -1;
    if (got > 0 && received.fds.size() == 1) fd = received.fds[0];
    else
        for (int extra : received.fds) ::close(extra);
    if (got != static_cast<ssize_t>(sizeof reply)) {
        if (fd >= 0) ::close(fd);
        return {-1, ECONNRESET};
    }
    if (reply.error != 0 || fd < 0) {
        if (fd >= 0) ::close(fd);
        return {-1, reply.error != 0 ? reply.error : EPROTO};
    }
    return {fd, 0};
}

bool KeepBindRightApart() {
    int channel = -1;
    if (StartBindHelper(&channel) >= 0) g_channel = channel;
    return DropEveryCapability();
}

int BindHelperChannel() { return g_channel; }

BoundSocket BindThroughHelper(uint16_t port) {
    if (g_channel < 0) return {-1, ECONNRESET};
    const uint8_t any[16] = {};
    BoundSocket bound = RequestBoundSocket(g_channel, AF_INET6, any, port);
    if (bound.error == EAFNOSUPPORT) bound = RequestBoundSocket(g_channel, AF_INET, any, port);
    if (bound.error == ECONNRESET || bound.error == ETIMEDOUT) {
        // A late answer must not be taken for the next request's.
        ::close(g_channel);
        g_channel = -1;
    }
    return bound;
}

}  // namespace app
