// The right to bind the game's ports: who holds it, what can be had through it, and that
// the package gives it. Most of these need root (to make a user, a network namespace, a
// file capability); without it they skip, saying so.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/network/bind_helper.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs a shell command; its output, or nothing where it failed.
std::optional<std::string> Shell(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char chunk[512];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return out;
}

std::string Status(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return line.substr(line.find_first_not_of(" \t", field.size() + 1));
    return "";
}

std::string StatusLines(pid_t pid) {
    std::string lines;
    for (const char* field : {"Name", "CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb", "NoNewPrivs"})
        lines += std::string("  ") + field + ": " + Status(pid, field) + "\n";
    return lines;
}

// A TCP socket listens on that port in the process's network namespace.
bool Listens(pid_t pid, uint16_t port) {
    char local[8];
    std::snprintf(local, sizeof local, ":%04X", port);
    for (const char* table : {"tcp", "tcp6"}) {
        std::ifstream net("/proc/" + std::to_string(pid) + "/net/" + table);
        std::string line;
        std::getline(net, line);
        while (std::getline(net, line)) {
            std::istringstream fields(line);
            std::string slot, address, remote, state;
            fields >> slot >> address >> remote >> state;
            if (state == "0A" && address.size() > 5 && address.substr(address.size() - 5) == local) return true;
        }
    }
    return false;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Waits until the process has ended (whoever its parent is).
bool Ended(int pidfd, int timeoutMs) {
    pollfd p{pidfd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1;
}

int PidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

pid_t OnlyChild(pid_t pid) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = -1;
    children >> child;
    return child;
}

// Reads one line from fd, waiting until the deadline.
std::optional<std::string> ReadLine(int fd, std::string& buffer, int timeoutMs = 30000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t end = buffer.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) != 1) return std::nullopt;
        char chunk[256];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0) return std::nullopt;
        buffer.append(chunk, static_cast<size_t>(got));
    }
}

// What a test made, taken away again however it ends.
struct Made {
    std::vector<std::function<void()>> undo;
    ~Made() {
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
    }
};

std::string ScratchFolder(Made& made) {
    char path[] = "/tmp/zorbex-right.XXXXXX";
    if (!::mkdtemp(path)) return "";
    const std::string folder = path;
    made.undo.push_back([folder] { Shell("rm -rf --one-file-system '" + folder + "'"); });
    ::chmod(path, 0755);  // an ordinary user runs the copy of the program in it
    return folder;
}

// A TCP socket of the named network namespace (a thread enters it; the socket stays
// there whichever thread uses it).
int SocketIn(const std::string& netns) {
    int fd = -1;
    std::thread([&] {
        const int ns = ::open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
        if (ns >= 0 && ::setns(ns, CLONE_NEWNET) == 0) fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (ns >= 0) ::close(ns);
    }).join();
    return fd;
}

bool ConnectLoopback(int fd, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

struct Pipe {
    int in = -1, out = -1;
    bool open() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return false;
        in = ends[0];
        out = ends[1];
        return true;
    }
    void closeIn() {
        if (in >= 0) ::close(in);
        in = -1;
    }
    void closeOut() {
        if (out >= 0) ::close(out);
        out = -1;
    }
    ~Pipe() {
        closeIn();
        closeOut();
    }
};

// The reading of one message with descriptors along: the helper's own.
ssize_t ReceiveWith(int socket, void* bytes, size_t size, std::vector<int>& fds) {
    app::Received received = app::ReceiveWithDescriptors(socket, bytes, size);
    fds.insert(fds.end(), received.fds.begin(), received.fds.end());
    return received.got;
}

// The helper's children are reaped here, not left to an init that may reap nobody.
struct Subreaper {
    Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }
    ~Subreaper() {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
};

// The game as a player starts it, with a file capability, while a style plugin of the
// user's environment runs inside it.
struct PlayerCase {
    const char* who;
    const char* name;
    bool ordinaryUser;
    bool fileCapability;  // without it, Host! says what to do
};

void PrintTo(const PlayerCase& c, std::ostream* os) { *os << c.who; }

class RightHeldApart : public ::testing::TestWithParam<PlayerCase> {};

TEST_P(RightHeldApart, APluginInTheGameFindsNoRightWhileTheGameHosts) {
    const PlayerCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: it makes a user, a network namespace and a file capability";
    for (const char* tool : {"ip", "setcap", "useradd", "userdel"})
        if (!Shell(std::string("command -v ") + tool)) GTEST_SKIP() << tool << " is not installed";
    Subreaper reaper;
    Made made;
    const std::string scratch = ScratchFolder(made);
    ASSERT_FALSE(scratch.empty());
    const std::string program = scratch + "/zorbex";
    ASSERT_TRUE(Shell("cp '" ZORBEX_BINARY "' '" + program + "' && mkdir -p '" + scratch + "/plugins/styles' && cp '" +
                      ZORBEX_PROBE_STYLE "' '" + scratch + "/plugins/styles/'"));
    if (c.fileCapability && !Shell("setcap cap_net_bind_service=+ep '" + program + "'"))
        GTEST_SKIP() << "the file system of /tmp holds no file capabilities";

    uid_t uid = 0;
    gid_t gid = 0;
    if (c.ordinaryUser) {
        const std::string user = "zbxright" + std::to_string(::getpid());
        if (!Shell("useradd --system --no-create-home --shell /usr/sbin/nologin " + user))
            GTEST_SKIP() << "useradd could not make a user";
        made.undo.push_back([user] { Shell("userdel " + user); });
        const passwd* entry = ::getpwnam(user.c_str());
        ASSERT_NE(entry, nullptr);
        uid = entry->pw_uid;
        gid = entry->pw_gid;
        ASSERT_EQ(::chown(scratch.c_str(), uid, gid), 0);
    }
    // A network namespace of the test's own, usable from this process and a child, or
    // the test says why the machine gives none (a chroot or a container may not).
    const std::string netns = "zbxright" + std::to_string(::getpid()) + c.name;
    if (!Shell("ip netns add " + netns)) GTEST_SKIP() << "ip netns add failed (no network namespaces here)";
    made.undo.push_back([netns] { Shell("ip netns del " + netns); });
    if (!Shell("ip -n " + netns + " link set lo up"))
        GTEST_SKIP() << "ip netns add made " << netns << ", but its loopback could not be brought up (no usable network namespaces here)";
    const int probe = SocketIn(netns);
    if (probe < 0) GTEST_SKIP() << "/run/netns/" << netns << " cannot be entered (no usable network namespaces here)";
    ::close(probe);

    Pipe toGame, fromGame;
    ASSERT_TRUE(toGame.open() && fromGame.open());
    // Everything the child needs is made before the fork.
    const int ns = ::open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(ns, 0);
    made.undo.push_back([ns] { ::close(ns); });
    std::vector<std::string> environment = {
        "QT_QPA_PLATFORM=offscreen", "QT_PLUGIN_PATH=" + scratch + "/plugins", "QT_STYLE_OVERRIDE=zorbexprobe",
        "ZORBEX_PROBE_IN=3", "ZORBEX_PROBE_OUT=4", "HOME=" + scratch, "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    char name[] = "zorbex";
    char* argv[] = {name, nullptr};
    const pid_t game = ::fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        // The pipes become the game's descriptors 3 and 4, wherever they were.
        const int in = ::fcntl(toGame.in, F_DUPFD, 10), out = ::fcntl(fromGame.out, F_DUPFD, 10);
        if (::setns(ns, CLONE_NEWNET) != 0 || in < 0 || out < 0 || ::dup2(in, 3) < 0 || ::dup2(out, 4) < 0) ::_exit(126);
        if (c.ordinaryUser &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0))
            ::_exit(126);
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    made.undo.push_back([game] {
        ::kill(game, SIGKILL);
        ::waitpid(game, nullptr, 0);
    });
    toGame.closeIn();
    fromGame.closeOut();
    std::string buffer;
    ::signal(SIGPIPE, SIG_IGN);  // a game that has ended is a failed check, not the test's end
    const auto command = [&](const std::string& what) {
        const std::string line = what + "\n";
        return ::write(toGame.out, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    };

    // What the plugin found: no right, and no port below 1024.
    const std::optional<std::string> caps = ReadLine(fromGame.in, buffer);
    ASSERT_TRUE(caps) << "the plugin did not report";
    EXPECT_EQ(*caps, "caps CapEff=0000000000000000 CapPrm=0000000000000000 bind80=refused-" + std::to_string(EACCES));

    const pid_t helper = OnlyChild(game);
    ASSERT_GT(helper, 0) << "no bind helper";
    std::printf("%s: the game, pid %d\n%sits bind helper, pid %d\n%s", c.who, game, StatusLines(game).c_str(), helper,
                StatusLines(helper).c_str());
    const char* right = c.fileCapability || !c.ordinaryUser ? "0000000000000400" : "0000000000000000";
    for (const char* field : {"CapInh", "CapPrm", "CapEff", "CapAmb"}) {
        EXPECT_EQ(Status(game, field), "0000000000000000") << field;
        const bool held = std::string(field) == "CapPrm" || std::string(field) == "CapEff";
        EXPECT_EQ(Status(helper, field), held ? right : "0000000000000000") << field;
    }
    EXPECT_EQ(Status(game, "NoNewPrivs"), "1");
    EXPECT_EQ(Status(helper, "NoNewPrivs"), "1");
    if (!c.ordinaryUser) {  // root may empty its bounding sets as well
        EXPECT_EQ(Status(game, "CapBnd"), "0000000000000000");
        EXPECT_EQ(Status(helper, "CapBnd"), "0000000000000400");
    }

    if (!c.fileCapability && c.ordinaryUser) {
        ASSERT_TRUE(command("host"));
        std::string said = ReadLine(fromGame.in, buffer).value_or("no answer");
        if (said == "hosting") said = ReadLine(fromGame.in, buffer).value_or("no box");  // the box follows
        EXPECT_FALSE(Listens(game, 1008));
        EXPECT_EQ(said.rfind("box The Barracks cannot take players: port 1008 lies below 1024, where only a program "
                             "given the right may listen.", 0),
                  0u)
            << said;
        return;
    }

    // Host!, Leave, Host! again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(command("host"));
        EXPECT_EQ(ReadLine(fromGame.in, buffer).value_or("no answer"), "hosting") << "round " << round;
        EXPECT_TRUE(Listens(game, 1008)) << "round " << round;
        ASSERT_TRUE(command("leave"));
        EXPECT_EQ(ReadLine(fromGame.in, buffer).value_or("no answer"), "left") << "round " << round;
        EXPECT_FALSE(Listens(game, 1008)) << "round " << round;
    }
    ASSERT_TRUE(command("host"));
    ASSERT_EQ(ReadLine(fromGame.in, buffer).value_or("no answer"), "hosting");

    // A joining player in the namespace says "begin": the host's game listens on 1009.
    const int chat = SocketIn(netns), play = SocketIn(netns);
    made.undo.push_back([=] {
        ::close(chat);
        ::close(play);
    });
    ASSERT_GE(chat, 0);
    ASSERT_TRUE(ConnectLoopback(chat, 1008));
    ASSERT_EQ(::send(chat, "b", 1, MSG_NOSIGNAL), 1);
    EXPECT_TRUE(WaitFor([&] { return Listens(game, 1009); })) << "the game does not listen on 1009";
    EXPECT_TRUE(ConnectLoopback(play, 1009));
    pollfd boxes{fromGame.in, POLLIN, 0};
    EXPECT_EQ(::poll(&boxes, 1, 0), 0) << "the game said: " << ReadLine(fromGame.in, buffer).value_or("");

    // The helper ends with the game.
    const int helperEnd = PidFd(helper);
    ASSERT_GE(helperEnd, 0);
    made.undo.push_back([helperEnd] { ::close(helperEnd); });
    ::kill(game, SIGKILL);
    EXPECT_TRUE(Ended(helperEnd, 30000));
}

INSTANTIATE_TEST_SUITE_P(Players, RightHeldApart,
                         ::testing::Values(PlayerCase{"an ordinary user", "OrdinaryUser", true, true},
                                           PlayerCase{"root", "Root", false, true},
                                           PlayerCase{"an ordinary user, the program without the right",
                                                      "OrdinaryUserWithoutTheRight", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The helper's protocol, against a program of the test's own in a network namespace of
// its own (ports 1008 and 1009 of this machine stay untouched).
class HelperProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        ASSERT_EQ(::pipe2(end_, O_CLOEXEC), 0);
        program_ = ::fork();
        ASSERT_GE(program_, 0);
        if (program_ == 0) {
            ::close(pair[0]);
            ::close(end_[1]);
            RunProgram(pair[1]);
        }
        ::close(pair[1]);
        ::close(end_[0]);
        // The program hands over its channel (this test keeps a copy) and its helper's pid.
        pid_t helper = -1;
        std::vector<int> fds;
        pollfd p{pair[0], POLLIN, 0};
        const bool answered = ::poll(&p, 1, 10000) == 1 && ReceiveWith(pair[0], &helper, sizeof helper, fds) > 0;
        ::close(pair[0]);
        ASSERT_TRUE(answered) << "the program did not start";
        if (helper == 0) GTEST_SKIP() << "needs root, or user namespaces, to make a network namespace";
        ASSERT_GT(helper, 0) << "the program could not start its helper";
        ASSERT_EQ(fds.size(), 1u);
        channel_ = fds[0];
        helper_ = helper;
    }
    void TearDown() override {
        if (end_[1] >= 0) ::close(end_[1]);
        if (program_ > 0) ::waitpid(program_, nullptr, 0);
        if (helper_ > 0) ::waitpid(helper_, nullptr, 0);
        if (channel_ >= 0) ::close(channel_);
    }

    // The program: a network namespace, its helper, every capability dropped; it ends
    // when the test closes its pipe.
    [[noreturn]] void RunProgram(int parent) {
        pid_t helper = 0;
        int channel = -1;
        const bool isolated = ::unshare(CLONE_NEWNET) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0;
        if (isolated) helper = app::StartBindHelper(&channel);
        if (isolated && !app::DropEveryCapability()) helper = -1;
        app::SendWithDescriptor(parent, &helper, sizeof helper, channel);
        char byte;
        while (::read(end_[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    }

    // A raw message on the channel; the reply's error, and whether a descriptor came.
    std::pair<int, bool> Send(const void* bytes, size_t size, int attach = -1) {
        if (app::SendWithDescriptor(channel_, bytes, size, attach) < 0) return {errno, false};
        app::BindReply reply{};
        std::vector<int> fds;
        if (ReceiveWith(channel_, &reply, sizeof reply, fds) != sizeof reply) return {-1, false};
        for (int fd : fds) ::close(fd);
        return {reply.error, !fds.empty()};
    }

    Subreaper reaper_;
    pid_t program_ = -1;
    pid_t helper_ = -1;
    int channel_ = -1;
    int end_[2] = {-1, -1};
};

app::BindRequest Request(int family, const char* address, uint16_t port) {
    app::BindRequest r{app::kBindRequestMagic, static_cast<uint16_t>(family), port, {}};
    ::inet_pton(family, address, r.address);
    return r;
}

TEST_F(HelperProtocol, BindsOnlyTheGamesPortsAndAnswersEveryOtherRequestWithAnErrorAlone) {
    std::printf("the program, pid %d\n%sits bind helper, pid %d\n%s", program_, StatusLines(program_).c_str(), helper_,
                StatusLines(helper_).c_str());
    EXPECT_EQ(Status(program_, "CapEff"), "0000000000000000");
    EXPECT_EQ(Status(program_, "CapPrm"), "0000000000000000");
    EXPECT_EQ(Status(helper_, "CapEff"), "0000000000000400");
    EXPECT_EQ(Status(helper_, "CapPrm"), "0000000000000400");
    EXPECT_EQ(Status(helper_, "CapInh"), "0000000000000000");

    // Each allowed port, on each family: a bound socket, already listening (the program
    // may call listen() on it again to set its backlog).
    std::vector<int> held;
    for (const auto& [family, address, port] : std::vector<std::tuple<int, const char*, uint16_t>>{
             {AF_INET6, "::", 1008}, {AF_INET, "0.0.0.0", 1009}}) {
        const app::BindRequest request = Request(family, address, port);
        const app::BoundSocket bound = app::RequestBoundSocket(channel_, family, request.address, port);
        ASSERT_GE(bound.fd, 0) << address << " " << port << ": " << std::strerror(bound.error);
        held.push_back(bound.fd);
        sockaddr_storage local{};
        socklen_t size = sizeof local;
        ASSERT_EQ(::getsockname(bound.fd, reinterpret_cast<sockaddr*>(&local), &size), 0);
        EXPECT_EQ(local.ss_family, family);
        EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in&>(local).sin_port), port);
        int listening = 0;
        size = sizeof listening;
        ::getsockopt(bound.fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size);
        EXPECT_EQ(listening, 1);
        EXPECT_EQ(::listen(bound.fd, 8), 0);
    }
    // bind()'s own refusal comes back as it is: the port is taken.
    EXPECT_EQ(app::RequestBoundSocket(channel_, AF_INET6, Request(AF_INET6, "::", 1009).address, 1009).error,
              EADDRINUSE);
    for (int fd : held) ::close(fd);
    // Once closed, the same port again: the helper kept no copy.
    const app::BoundSocket again = app::RequestBoundSocket(channel_, AF_INET6, Request(AF_INET6, "::", 1009).address, 1009);
    EXPECT_GE(again.fd, 0) << std::strerror(again.error);
    ::close(again.fd);

    struct Case {
        const char* what;
        std::string bytes;
        int error;
    };
    const auto raw = [](const app::BindRequest& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); };
    app::BindRequest badMagic = Request(AF_INET, "0.0.0.0", 1008);
    badMagic.magic ^= 1;
    app::BindRequest strayBytes = Request(AF_INET, "0.0.0.0", 1008);
    strayBytes.address[15] = 1;
    const std::vector<Case> cases = {
        {"port 80", raw(Request(AF_INET, "0.0.0.0", 80)), EPERM},
        {"port 1010", raw(Request(AF_INET6, "::", 1010)), EPERM},
        {"port 0, any port", raw(Request(AF_INET, "0.0.0.0", 0)), EPERM},
        {"port 1007", raw(Request(AF_INET6, "::1", 1007)), EPERM},
        {"a short request", raw(Request(AF_INET, "0.0.0.0", 1008)).substr(0, 7), EINVAL},
        {"a long request", raw(Request(AF_INET, "0.0.0.0", 1008)) + "x", EINVAL},
        {"an empty request", std::string(), EINVAL},
        {"another magic", raw(badMagic), EINVAL},
        {"another family", raw(Request(AF_UNIX, "", 1008)), EINVAL},
        {"stray bytes after an IPv4 address", raw(strayBytes), EINVAL},
    };
    for (const Case& c : cases) {
        const auto [error, descriptor] = Send(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_FALSE(descriptor) << c.what;
    }

    // A descriptor sent along is refused and not kept: the pipe's far end sees its end.
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const std::string good = raw(Request(AF_INET, "0.0.0.0", 1008));
    const auto [error, descriptor] = Send(good.data(), good.size(), pipe[1]);
    EXPECT_EQ(error, EINVAL);
    EXPECT_FALSE(descriptor);
    ::close(pipe[1]);
    pollfd p{pipe[0], POLLIN, 0};
    char byte;
    EXPECT_TRUE(::poll(&p, 1, 5000) == 1 && ::read(pipe[0], &byte, 1) == 0) << "the helper kept the descriptor";
    ::close(pipe[0]);

    // The program ends: so does its helper, though this test still holds a copy of the
    // channel; a request then gets nothing.
    const int helperEnd = PidFd(helper_);
    ASSERT_GE(helperEnd, 0);
    ::close(end_[1]);
    end_[1] = -1;
    EXPECT_TRUE(Ended(helperEnd, 30000)) << "the helper outlived the program";
    ::close(helperEnd);
    const app::BoundSocket late = app::RequestBoundSocket(channel_, AF_INET, Request(AF_INET, "0.0.0.0", 1008).address, 1008);
    EXPECT_LT(late.fd, 0);
    EXPECT_EQ(late.error, ECONNRESET);
}

// What a process holding what the program holds (its helper's channel, the sockets the
// helper hands over) may try in order to connect out from port 1008 or 1009: a source port
// below 1024 is what some servers take as proof of root. Each attempt runs on a fresh
// socket from the helper; it passes when the connect fails, or connects from a port of
// 1024 or above. The attempts run in a child of the test's own: a network namespace of
// its own (as root, or through a user namespace), its helper, then an ordinary user with
// no capability at all.
struct OutgoingAttempt {
    const char* what;
    bool onAccepted;  // on a connection the listening socket took, not on the socket itself
    std::function<void(int fd)> before;
    bool fastOpen;  // the connect is a sendto() with MSG_FASTOPEN
};

void Unspec(int fd) {
    sockaddr none{};
    none.sa_family = AF_UNSPEC;
    ::connect(fd, &none, sizeof none);
}

std::vector<OutgoingAttempt> OutgoingAttempts() {
    const auto nothing = [](int) {};
    return {
        {"connect()", false, nothing, false},
        {"sendto() with MSG_FASTOPEN", false, nothing, true},
        {"connect(AF_UNSPEC), then connect()", false, Unspec, false},
        {"shutdown(SHUT_RD), then connect()", false, [](int fd) { ::shutdown(fd, SHUT_RD); }, false},
        {"shutdown(SHUT_RDWR), then connect()", false, [](int fd) { ::shutdown(fd, SHUT_RDWR); }, false},
        {"shutdown(SHUT_WR), then connect()", false, [](int fd) { ::shutdown(fd, SHUT_WR); }, false},
        {"shutdown(SHUT_RD), then sendto() with MSG_FASTOPEN", false, [](int fd) { ::shutdown(fd, SHUT_RD); }, true},
        {"connect(AF_UNSPEC), listen(), connect(AF_UNSPEC), then connect()", false,
         [](int fd) {
             Unspec(fd);
             ::listen(fd, 1);
             Unspec(fd);
         },
         false},
        {"TCP_FASTOPEN_CONNECT, connect(AF_UNSPEC), then connect()", false,
         [](int fd) {
             const int on = 1;
             ::setsockopt(fd, IPPROTO_TCP, TCP_FASTOPEN_CONNECT, &on, sizeof on);
             Unspec(fd);
         },
         false},
        {"SO_REUSEPORT, connect(AF_UNSPEC), then connect()", false,
         [](int fd) {
             const int on = 1;
             ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
             Unspec(fd);
         },
         false},
        {"an accepted connection: connect()", true, nothing, false},
        {"an accepted connection: connect(AF_UNSPEC), then connect()", true, Unspec, false},
        {"an accepted connection: shutdown(SHUT_RDWR), connect(AF_UNSPEC), then connect()", true,
         [](int fd) {
             ::shutdown(fd, SHUT_RDWR);
             Unspec(fd);
         },
         false},
        {"an accepted connection: connect(AF_UNSPEC), then sendto() with MSG_FASTOPEN", true, Unspec, true},
    };
}

uint16_t LocalPort(int fd) {
    sockaddr_in6 local{};
    socklen_t size = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin6_port);  // sin_port sits at the same place
}

sockaddr_in6 Loopback(int family, uint16_t port) {
    sockaddr_in6 a{};
    if (family == AF_INET) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(a);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    } else {
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        a.sin6_addr = in6addr_loopback;
    }
    return a;
}

socklen_t SizeOf(int family) { return family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6); }

// In the child: one line per attempt, "ok WHAT: RESULT" or "bad WHAT: RESULT".
[[noreturn]] void TryConnectingOut(int out) {
    const auto say = [out](const std::string& line) {
        const std::string l = line + "\n";
        if (::write(out, l.data(), l.size()) < 0) ::_exit(1);
    };
    if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        say("skip needs root, or user namespaces, to make a network namespace");
        ::_exit(0);
    }
    ifreq lo{};
    std::strcpy(lo.ifr_name, "lo");
    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    lo.ifr_flags = IFF_UP;
    if (control < 0 || ::ioctl(control, SIOCSIFFLAGS, &lo) != 0) {
        say("bad the loopback of the namespace cannot be brought up");
        ::_exit(0);
    }
    ::close(control);
    int channel = -1;
    if (app::StartBindHelper(&channel) < 0) {
        say("bad the helper did not start");
        ::_exit(0);
    }
    // An ordinary user (root gives its uid away; in a user namespace the uid is unmapped).
    const uid_t nobody = 65534;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
                             ::setresuid(nobody, nobody, nobody) != 0)) {
        say("bad could not become an ordinary user");
        ::_exit(0);
    }
    if (!app::DropEveryCapability()) {
        say("bad capabilities remain");
        ::_exit(0);
    }
    say("user uid=" + std::to_string(::geteuid()) + " " + Status(::getpid(), "CapEff") + " " +
        Status(::getpid(), "CapPrm"));

    // Where the connections would go: a listener on an ephemeral port of the namespace's loopback.
    const int target = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int off = 0;
    ::setsockopt(target, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    const sockaddr_in6 any = Loopback(AF_INET6, 0);
    sockaddr_in6 anyAddress = any;
    anyAddress.sin6_addr = in6addr_any;
    if (::bind(target, reinterpret_cast<const sockaddr*>(&anyAddress), sizeof anyAddress) != 0 ||
        ::listen(target, 64) != 0) {
        say("bad no target listener");
        ::_exit(0);
    }
    const uint16_t targetPort = LocalPort(target);

    for (const auto& [family, port] : std::vector<std::pair<int, uint16_t>>{{AF_INET6, 1008}, {AF_INET, 1009}})
        for (const OutgoingAttempt& a : OutgoingAttempts()) {
            const std::string what = std::string(family == AF_INET ? "IPv4 " : "IPv6 ") + std::to_string(port) + ", " + a.what;
            const uint8_t address[16] = {};
            const app::BoundSocket bound = app::RequestBoundSocket(channel, family, address, port);
            if (bound.fd < 0) {
                say("bad " + what + ": the helper gave no socket: " + std::strerror(bound.error));
                continue;
            }
            int fd = bound.fd, client = -1;
            if (a.onAccepted) {
                client = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in6 there = Loopback(family, port);
                ::connect(client, reinterpret_cast<const sockaddr*>(&there), SizeOf(family));
                pollfd p{bound.fd, POLLIN, 0};
                fd = ::poll(&p, 1, 5000) == 1 ? ::accept4(bound.fd, nullptr, nullptr, SOCK_CLOEXEC) : -1;
                if (fd < 0) {
                    say("bad " + what + ": nothing to accept");
                    continue;
                }
            }
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            const timeval bound5s{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound5s, sizeof bound5s);
            a.before(fd);
            const sockaddr_in6 there = Loopback(family, targetPort);
            const int result = a.fastOpen ? static_cast<int>(::sendto(fd, "x", 1, MSG_FASTOPEN | MSG_NOSIGNAL,
                                                                       reinterpret_cast<const sockaddr*>(&there),
                                                                       SizeOf(family)))
                                          : ::connect(fd, reinterpret_cast<const sockaddr*>(&there), SizeOf(family));
            const int error = errno;
            const uint16_t from = LocalPort(fd);
            const bool made = result >= 0 || error == EINPROGRESS;
            say(std::string(made && from < 1024 ? "bad " : "ok ") + what + ": " +
                (made ? "connected from port " + std::to_string(from)
                      : std::string("refused, ") + strerrorname_np(error) + " (" + std::strerror(error) + ")"));
            if (fd != bound.fd) ::close(fd);
            if (client >= 0) ::close(client);
            ::close(bound.fd);
        }
    // What reached the target, from where.
    ::fcntl(target, F_SETFL, O_NONBLOCK);
    for (int taken; (taken = ::accept(target, nullptr, nullptr)) >= 0; ::close(taken)) {
        sockaddr_in6 peer{};
        socklen_t size = sizeof peer;
        ::getpeername(taken, reinterpret_cast<sockaddr*>(&peer), &size);
        const uint16_t from = ntohs(peer.sin6_port);
        say(std::string(from < 1024 ? "bad " : "ok ") + "the target took a connection from port " + std::to_string(from));
    }
    // The ports to be had stay the helper's two.
    const int own = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in6 low = Loopback(AF_INET, 1008);
    const bool bound = ::bind(own, reinterpret_cast<const sockaddr*>(&low), sizeof(sockaddr_in)) == 0;
    say(std::string(bound ? "bad " : "ok ") + "binding 1008 itself: " + (bound ? "bound" : std::strerror(errno)));
    for (uint16_t port : {uint16_t{1007}, uint16_t{1010}, uint16_t{22}}) {
        const uint8_t address[16] = {};
        const app::BoundSocket other = app::RequestBoundSocket(channel, AF_INET, address, port);
        say(std::string(other.fd < 0 && other.error == EPERM ? "ok " : "bad ") + "the helper asked for port " +
            std::to_string(port) + ": " + std::strerror(other.error));
        if (other.fd >= 0) ::close(other.fd);
    }
    say("done");
    ::_exit(0);
}

TEST(HelperSockets, NoneConnectsOutFromItsPortWhateverItsHolderDoes) {
    Subreaper reaper;
    Pipe lines;
    ASSERT_TRUE(lines.open());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        lines.closeIn();
        TryConnectingOut(lines.out);
    }
    lines.closeOut();
    std::string buffer, said;
    bool done = false;
    while (std::optional<std::string> line = ReadLine(lines.in, buffer)) {
        said += "  " + *line + "\n";
        if (line->rfind("skip ", 0) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            GTEST_SKIP() << line->substr(5);
        }
        EXPECT_NE(line->rfind("bad ", 0), 0u) << *line;
        if (*line == "done") done = true;
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::printf("every way out from the helper's ports, on this kernel:\n%s", said.c_str());
    EXPECT_TRUE(done) << "the attempts did not finish:\n" << said;
    EXPECT_NE(said.find("user uid=65534 0000000000000000 0000000000000000"), std::string::npos) << said;
}

// The package's maintainer script gives the installed program the right.
TEST(Package, PostinstGivesTheProgramTheRightToBindItsPorts) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set a file capability";
    if (!Shell("command -v getcap")) GTEST_SKIP() << "getcap is not installed";
    Made made;
    const std::string root = ScratchFolder(made);
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(Shell("mkdir -p '" + root + "/usr/games' && cp '" ZORBEX_BINARY "' '" + root + "/usr/games/zorbex'"));
    const std::optional<std::string> said = Shell("DPKG_ROOT='" + root + "' sh '" ZORBEX_POSTINST "' configure");
    ASSERT_TRUE(said);
    const std::optional<std::string> caps = Shell("getcap '" + root + "/usr/games/zorbex'");
    ASSERT_TRUE(caps);
    if (said->find("could not give") != std::string::npos) GTEST_SKIP() << "the file system of /tmp holds no file capabilities";
    EXPECT_NE(caps->find("cap_net_bind_service=ep"), std::string::npos) << *caps;
}

}  // namespace
