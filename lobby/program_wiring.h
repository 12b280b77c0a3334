// The program's five windows and the two sides of a network game, wired to each other
// and to the services they are given. Each window is one instance, reachable by its name
// and created at its first use; none is ever destroyed before the whole. The program
// builds this with the platform's services, the tests with stand-ins. It is built, used
// and destroyed on the one event loop's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "field/field_window.h"
#include "lobby/chat_lobby.h"
#include "lobby/net_game_dialog.h"
#include "lobby/program_actions.h"
#include "net/game_sides.h"
#include "net/socket.h"
#include "ui/services.h"

namespace lobby {

struct Services {
    ui::MessageBoxes& boxes;
    ui::Random& random;
    ui::ProcessEnd& processEnd;
    net::SocketFactory& sockets;
    uint16_t chatPort = 1008;
    uint16_t gamePort = 1009;
    std::string program = "zorbex";  // the program's own file, named in set-up hints
    LocalNetwork* localNetwork = nullptr;  // none: nothing published or found
};

class ProgramWiring : public ProgramActions {
public:
    // `created` is told of each window as it comes into being, for the platform layer
    // to drive its timers and draw it.
    explicit ProgramWiring(Services services, std::function<void(ui::Window&)> created = {});
    virtual ~ProgramWiring();
    ProgramWiring(const ProgramWiring&) = delete;
    ProgramWiring& operator=(const ProgramWiring&) = delete;

    field::FieldWindow& Form1() override;
    field::FieldWindow& Form2() override;
    net::HostSide& Form1Game();
    net::ClientSide& Form2Game();
    NetGameDialog& frmNetgame();
    ChatLobby& frmChatS() override;
    ChatLobby& frmChatC() override;
    void ShowNetGameDialog() override { frmNetgame().show(); }
    std::string TypedAddress() override { return frmNetgame().txtAddress.text(); }
    void BeginHostGame() override { Form1Game().BeginHostGame(); }
    void BeginClientGame(const std::string& address) override { Form2Game().BeginClientGame(address); }
    void BackToSinglePlay() override { Form1Game().BackToSinglePlay(); }
    void LeaveClientGame() override {
        if (form2_) form2Game_->LeaveGame();
    }
    // Some window of the program is shown.
    bool AnyWindowShown() const;
    LocalNetwork& localNetwork() override { return services_.localNetwork ? *services_.localNetwork : noNetwork_; }

private:
    field::FieldServices fieldServices() const;
    ChatLobby& chatLobby(std::unique_ptr<ChatLobby>& lobby, LobbyRole role);

    Services services_;
    NoLocalNetwork noNetwork_;
    std::function<void(ui::Window&)> created_;
    std::unique_ptr<field::FieldWindow> form1_, form2_;
    std::unique_ptr<net::HostSide> form1Game_;
    std::unique_ptr<net::ClientSide> form2Game_;
    std::unique_ptr<NetGameDialog> netgame_;
    std::unique_ptr<ChatLobby> chatS_, chatC_;
};

}  // namespace lobby
