// One machine's windows over in-memory sockets, each created at its first use like the
// program's, for the lobby tests and the fuzz targets.
#pragma once

#include <memory>

#include "fixtures.h"
#include "lobby/lobby_windows.h"

namespace testing_support {

using namespace lobby;

// The struct is both the fixture and the Windows that its lobbies and dialog receive, so they
// reach one another through the getters below. A window that a test never asks for is never made.
struct Machine : FieldFixture, Windows {
    FakeSockets sockets;
    std::unique_ptr<field::FieldWindow> form1, form2;
    std::unique_ptr<net::HostSide> host;
    std::unique_ptr<net::ClientSide> client;
    std::unique_ptr<NetGameDialog> dialog;
    std::unique_ptr<ChatLobby> chatS, chatC;

    field::FieldWindow& Form1() override {
        // The field and its game side are made together, the field first because the side refers
        // to it. A form1 that exists therefore means that host exists too.
        if (!form1) {
            form1 = std::make_unique<field::FieldWindow>(field::Role::Host, services());
            host = std::make_unique<net::HostSide>(*form1, sockets, 1009, boxes);
            // The lobby is looked up when the game ends, not here, so making the field does not
            // make the lobby.
            host->onGameEnded = [this] { frmChatS().GameEnded(); };
        }
        return *form1;
    }
    field::FieldWindow& Form2() override {
        if (!form2) {
            form2 = std::make_unique<field::FieldWindow>(field::Role::Client, services());
            client = std::make_unique<net::ClientSide>(*form2, sockets, 1009, boxes);
            client->onGameEnded = [this] { frmChatC().GameEnded(); };
        }
        return *form2;
    }
    // The comma calls Form1() only to make sure that host has been created before it is
    // dereferenced.
    net::HostSide& Form1Game() override { return Form1(), *host; }
    net::ClientSide& Form2Game() override { return Form2(), *client; }
    NetGameDialog& frmNetgame() override {
        if (!dialog) dialog = std::make_unique<NetGameDialog>(*this);
        return *dialog;
    }
    ChatLobby& frmChatS() override {
        if (!chatS) chatS = std::make_unique<ChatLobby>(LobbyRole::Server, *this, sockets, 1008, boxes);
        return *chatS;
    }
    ChatLobby& frmChatC() override {
        if (!chatC) chatC = std::make_unique<ChatLobby>(LobbyRole::Client, *this, sockets, 1008, boxes);
        return *chatC;
    }
    // The cast is unchecked. It holds because each lobby is given this machine's FakeSockets.
    FakeSocket& chatSocket(ChatLobby& l) { return static_cast<FakeSocket&>(l.wskPlayer()); }
    // The lobbies and the game sides go first, while the fields, the dialog and the sockets they
    // were given still exist.
    ~Machine() override {
        chatS.reset();
        chatC.reset();
        host.reset();
        client.reset();
    }
};

}  // namespace testing_support
