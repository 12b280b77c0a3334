// What the net game dialog asks of the program: its two buttons' verbs. The program's
// wiring implements it with the two network sessions; the dialog never holds a window
// or a session itself.
#pragma once

#include <string>

#include "lobby/local_network.h"

namespace lobby {

class ProgramActions {
public:
    // Host!: The Barracks open on this machine.
    virtual void Host() = 0;
    // Connect!: while joining is under way or done, The Barracks show again and false
    // comes back; otherwise the chat connection goes to the address, which is this
    // machine's own where the player left it empty.
    virtual bool JoinUnderWay() const = 0;
    virtual void ShowJoining() = 0;
    virtual void Join(const std::string& address, bool thisMachine) = 0;
    // The dialog's frame was closed.
    virtual void DialogClosed() = 0;
    // The hosts found on the local network, and the address joined last.
    virtual LocalNetwork& localNetwork() = 0;

protected:
    ~ProgramActions() = default;
};

}  // namespace lobby
