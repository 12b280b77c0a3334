// One machine's windows over in-memory sockets: the program's own wiring with stand-ins
// for its services, for the lobby tests and the fuzz targets.
#pragma once

#include "fixtures.h"
#include "lobby/program_wiring.h"

namespace testing_support {

using namespace lobby;

struct MachineSockets {
    FakeSockets sockets;
};

struct Machine : FieldFixture, MachineSockets, ProgramWiring {
    Machine() : ProgramWiring({boxes, random, processEnd, sockets}) {}
    FakeSocket& chatSocket(ChatLobby& l) { return static_cast<FakeSocket&>(l.wskPlayer()); }
};

// A hosting and a joining machine whose chat sockets hand each message to the other.
struct TwoMachines {
    Machine hosting, joining;
    TwoMachines() {
        hosting.Form1().NetCommand();
        hosting.frmNetgame().HostClick();
        joining.Form1().NetCommand();
        joining.frmNetgame().txtAddress.setText("10.0.0.1");
        joining.frmNetgame().ConnectClick();
        FakeSocket& s = hosting.chatSocket(hosting.frmChatS());
        FakeSocket& c = joining.chatSocket(joining.frmChatC());
        s.isConnected = c.isConnected = true;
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
};

}  // namespace testing_support
