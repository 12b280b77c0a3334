// One machine's windows over in-memory sockets: the program's own wiring with stand-ins
// for its services, for the lobby tests and the fuzz targets.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "fixtures.h"
#include "lobby/program_wiring.h"

namespace testing_support {

using namespace lobby;

// The local network as a test sets it: its addresses and found hosts; what the program
// publishes under which name, and the address it keeps.
class ScriptedLocalNetwork : public LocalNetwork {
public:
    std::vector<std::string> addresses;
    std::vector<FoundHost> hosts;
    std::optional<std::pair<std::string, uint16_t>> published;  // name, port
    std::vector<std::string> names;                              // every name announced, in order
    std::string last;
    bool browsing = false;
    std::vector<std::string> ownAddresses() const override { return addresses; }
    void announce(const std::string& name, uint16_t port) override {
        published = {name, port};
        names.push_back(name);
    }
    void withdraw() override { published.reset(); }
    void browse() override { browsing = true; }
    std::vector<FoundHost> foundHosts() const override { return hosts; }
    std::string lastAddress() const override { return last; }
    void rememberAddress(const std::string& address) override { last = address; }
    void find(std::vector<FoundHost> now) {
        hosts = std::move(now);
        hostsChanged();
    }
    // The daemon will not list the Barracks: what the platform then tells.
    void refuse(const std::string& line) { publishTrouble(line); }
};

struct MachineSockets {
    FakeSockets sockets;
    ScriptedLocalNetwork network;
};

struct Machine : FieldFixture, MachineSockets, ProgramWiring {
    Machine() : ProgramWiring({boxes, random, processEnd, sockets, 1008, 1009, "zorbex", &network}) {}
    FakeSocket& chatSocket(ChatLobby& l) {
        return static_cast<FakeSocket&>((l.isServer() ? hosting() : joining()).wskPlayer());
    }
};

// The hosting machine's way into The Barracks: "net" and Host!.
inline void HostTheBarracks(Machine& m) {
    m.Form1().NetCommand();
    m.frmNetgame().HostClick();
}

// The joining machine's way toward The Barracks: "net", the address and Connect!.
inline void DialTheBarracks(Machine& m, const std::string& address = "10.0.0.1") {
    m.Form1().NetCommand();
    m.frmNetgame().txtAddress.setText(address);
    m.frmNetgame().ConnectClick();
}

// ... and into them: the chat connection opens.
inline void ConnectJoining(Machine& m, const std::string& address = "10.0.0.1") {
    DialTheBarracks(m, address);
    m.chatSocket(m.frmChatC()).completeConnect();
}

// A field of either role with its game side, as the program wires them (its session
// owns the game for two), over in-memory sockets. Unscripted random numbers are 0.9.
template <class Side>
struct SideUnderTest : Machine {
    explicit SideUnderTest(field::Role role)
        : form(role == field::Role::Host ? Form1() : Form2()), side(sideOf(role)) {
        random.fallback = 0.9;
    }
    field::FieldWindow& form;
    Side& side;
    FakeSocket& channel() {
        if constexpr (std::is_same_v<Side, net::HostSide>)
            return static_cast<FakeSocket&>(side.WinsockPlayA());
        else
            return static_cast<FakeSocket&>(side.WinsockPlayB());
    }
    void arrive(const std::string& text) { channel().arrive(text); }
    // The text, then a byte that begins no message: what the text leaves incomplete is
    // read as it came instead of waiting for the rest.
    void arriveEnded(const std::string& text) {
        arrive(text);
        arrive("#");
    }

private:
    Side& sideOf(field::Role role) {
        if constexpr (std::is_same_v<Side, net::HostSide>)
            return (void)role, Form1Game();
        else
            return (void)role, Form2Game();
    }
};

// A hosting and a joining machine whose chat sockets hand each message to the other.
struct TwoMachines {
    Machine hosting, joining;
    TwoMachines() {
        HostTheBarracks(hosting);
        // The joining side's dial reaches the hosting side's listener, and both ends open.
        DialTheBarracks(joining);
        Request(*hosting.hosting().wskListenPlayer(), 1, "10.0.0.2");
        joining.chatSocket(joining.frmChatC()).completeConnect();
    }
    // Delivers everything sent so far, in both directions, until nothing is left.
    void deliver() {
        for (bool moved = true; moved;) {
            moved = false;
            FakeSocket& s = hosting.chatSocket(hosting.frmChatS());
            FakeSocket& c = joining.chatSocket(joining.frmChatC());
            for (auto [from, to] : {std::pair{&s, &c}, std::pair{&c, &s}}) {
                std::vector<std::string> texts;
                texts.swap(from->sent);
                for (const std::string& t : texts) {
                    to->arrive(t);
                    moved = true;
                }
            }
        }
    }
    ChatLobby& server() { return hosting.frmChatS(); }
    ChatLobby& client() { return joining.frmChatC(); }
    // A game for two as its players start it: one challenges, the other answers Ready.
    void challengeAndAnswerReady(LobbyRole challenger) {
        (challenger == LobbyRole::Server ? server() : client()).ChallengeClick();
        deliver();
        (challenger == LobbyRole::Server ? client() : server()).ChallengeClick();
        deliver();
    }
};

}  // namespace testing_support
