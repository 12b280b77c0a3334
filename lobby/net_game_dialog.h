// The net game dialog, frmNetgame: the player hosts a network game or joins one. A view
// whose two buttons are the program's verbs; it runs on the one event loop.
#pragma once

#include "lobby/program_actions.h"
#include "ui/window_model.h"

namespace lobby {

// What the network session does with the dialog: it opens, where the joining player
// goes back to.
class NetGameView {
public:
    virtual void Open() = 0;

protected:
    ~NetGameView() = default;
};

class NetGameDialog : public ui::Window, public NetGameView {
public:
    explicit NetGameDialog(ProgramActions& program);

    ui::Label Label1;
    ui::TextBox txtAddress;
    ui::Button cmdConnect;
    ui::Button cmdListen;
    ui::Label Label2;
    ui::Label Label3;

    void HostClick();
    void ConnectClick();
    // The dialog shows; from its first showing on, it offers the hosts found on the
    // local network, kept up to date as they change.
    void Open() override;
    void HostsChanged();

private:
    void offerHosts();

    ProgramActions& program_;
    bool browsing_ = false;
};

}  // namespace lobby
