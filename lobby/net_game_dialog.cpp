#include "lobby/net_game_dialog.h"

#include "lobby/chat_lobby.h"
#include "lobby/windows.h"

namespace lobby {

NetGameDialog::NetGameDialog(Windows& windows)
    : ui::Window("Zorbex - net game", ui::FrameKind::Sizable, 4680, 3195), windows_(windows) {
    add(Label1).place(360, 240, 855, 255);
    Label1.caption = "IP Address:";
    add(txtAddress).place(1320, 120, 2055, 405);
    add(cmdConnect).place(1680, 600, 1215, 495);
    cmdConnect.caption = "Connect!";
    cmdConnect.onClick = [this] { ConnectClick(); };
    add(cmdListen).place(1680, 1440, 1215, 495);
    cmdListen.caption = "Host!";
    cmdListen.onClick = [this] { HostClick(); };
    add(Label2).place(840, 2160, 2775, 375);
    Label2.caption = "abdhiltu^(";
    Label2.font = ui::Font{"Wingdings", 14.25f, true};
    add(Label3).place(840, 2760, 3015, 255);
    Label3.caption = "<[ l   l ]>  <[ O ]>  <[*V*]>  <[-@-]>  <[{#}]>";
    setFocusOrder({&txtAddress, &cmdConnect, &cmdListen});
}

void NetGameDialog::HostClick() {
    hide();
    windows_.Form1().lblShip[1].visible = true;
    ChatLobby& server = windows_.frmChatS();
    server.Listen();
    server.show();
}

void NetGameDialog::ConnectClick() {
    // While the chat connection is open or under way, Connect! only shows the lobby again.
    if (windows_.frmChatC().chatBusy()) {
        hide();
        windows_.frmChatC().show();
        return;
    }
    if (txtAddress.text().empty()) {
        txtAddress.setText("127.0.0.1");
        windows_.Form1().StartNetworkGame();
    }
    ChatLobby& client = windows_.frmChatC();
    client.Connect(txtAddress.text());
    windows_.Form2().StartNetworkGame();
    field::FieldWindow& host = windows_.Form1();
    host.setShown(!host.shown());
    hide();
    client.show();
}

}  // namespace lobby
