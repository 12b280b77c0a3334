// What the net game dialog and the lobby windows ask of the program: the windows they
// act on, each created at its first use, and the two ways a game starts. The program's
// wiring implements it; the dialog and the lobbies never hold the wiring itself.
#pragma once

#include <string>

#include "field/field_window.h"
#include "lobby/local_network.h"

namespace lobby {

class ChatLobby;

class ProgramActions {
public:
    virtual field::FieldWindow& Form1() = 0;
    virtual field::FieldWindow& Form2() = 0;
    virtual void ShowNetGameDialog() = 0;
    // The address typed into the net game dialog, where the game connection goes.
    virtual std::string TypedAddress() = 0;
    virtual ChatLobby& frmChatS() = 0;
    virtual ChatLobby& frmChatC() = 0;
    virtual void BeginHostGame() = 0;
    virtual void BeginClientGame(const std::string& address) = 0;
    // The hosting player has left The Barracks: the host field stops waiting for (or
    // playing) a game for two, and its single game runs again.
    virtual void BackToSinglePlay() = 0;
    // The joining player has left The Barracks: a game for two on the client field ends.
    virtual void LeaveClientGame() = 0;
    virtual LocalNetwork& localNetwork() = 0;

protected:
    ~ProgramActions() = default;
};

}  // namespace lobby
