#include "lobby/net_game_dialog.h"

namespace lobby {

NetGameDialog::NetGameDialog(ProgramActions& program)
    : ui::Window("Zorbex - net game", ui::FrameKind::Sizable, 4680, 3195), program_(program) {
    add(Label1).place(360, 240, 855, 255);
    Label1.caption = "IP Address:";
    add(txtAddress).place(1320, 120, 2055, 405);
    // The hosts found and the address joined last are offered in the box's own list.
    txtAddress.dropDown = true;
    add(cmdConnect).place(1680, 600, 1215, 495);
    cmdConnect.caption = "Connect!";
    cmdConnect.onClick = [this] { ConnectClick(); };
    add(cmdListen).place(1680, 1440, 1215, 495);
    cmdListen.caption = "Host!";
    cmdListen.onClick = [this] { HostClick(); };
    add(Label2).place(840, 2160, 2775, 375);
    Label2.caption = "abdhiltu^(";
    Label2.font = ui::Font{"Wingdings", 14.25f};
    add(Label3).place(840, 2760, 3015, 255);
    Label3.caption = "<[ l   l ]>  <[ O ]>  <[*V*]>  <[-@-]>  <[{#}]>";
    setFocusOrder({&txtAddress, &cmdConnect, &cmdListen});
    closesOnEscape = true;
    onCloseRequest = [this] { program_.DialogClosed(); };
}

void NetGameDialog::Open() {
    if (!browsing_) {
        program_.localNetwork().browse();
        browsing_ = true;
    }
    offerHosts();
    show();
}

void NetGameDialog::HostsChanged() {
    if (browsing_) offerHosts();
}

// The hosts found on the local network, kept up to date in the address box's list; the
// list stays as the player left it, open or closed, and the typed text stays too.
void NetGameDialog::offerHosts() {
    const LocalNetwork& network = program_.localNetwork();
    txtAddress.suggestions = AddressSuggestions(network.foundHosts(), network.lastAddress());
}

void NetGameDialog::HostClick() { program_.Host(); }

void NetGameDialog::ConnectClick() {
    // While the chat connection is open or under way, Connect! only shows the lobby again.
    if (program_.JoinUnderWay()) {
        program_.ShowJoining();
        return;
    }
    const bool thisMachine = txtAddress.text().empty();
    if (thisMachine) {
        txtAddress.setText("127.0.0.1");
    } else {
        program_.localNetwork().rememberAddress(txtAddress.text());
        offerHosts();
    }
    program_.Join(txtAddress.text(), thisMachine);
}

}  // namespace lobby
