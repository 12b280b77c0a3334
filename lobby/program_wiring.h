// The program's five windows and its two network sessions (hosting and joining, each
// with its side of a game), built once, all at the start, and wired through their
// constructors: a window that comes into being hidden stays hidden until it is used.
// None is destroyed before the whole. The program builds this with the platform's
// services, the tests with stand-ins. It is built, used and destroyed on the one event
// loop's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "field/field_window.h"
#include "lobby/chat_lobby.h"
#include "lobby/net_game_dialog.h"
#include "lobby/network_session.h"
#include "lobby/port_forwarding.h"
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
    ui::TickInput* input = nullptr;        // none: the keyboard alone
    PortForwarding* portForwarding = nullptr;  // none: the router is not asked
};

class ProgramWiring : public ProgramActions, public field::FieldCommands, public LocalNetworkEvents,
                      public ForwardingEvents {
public:
    // `created` is told of each window as it comes into being, for the platform layer
    // to drive its timers and draw it.
    explicit ProgramWiring(Services services, std::function<void(ui::Window&)> created = {});
    virtual ~ProgramWiring();
    ProgramWiring(const ProgramWiring&) = delete;
    ProgramWiring& operator=(const ProgramWiring&) = delete;

    field::FieldWindow& Form1() { return form1_; }
    field::FieldWindow& Form2() { return form2_; }
    NetGameDialog& frmNetgame() { return netgame_; }
    ChatLobby& frmChatS() { return chatS_; }
    ChatLobby& frmChatC() { return chatC_; }
    NetworkSession& hosting() { return hosting_; }
    NetworkSession& joining() { return joining_; }
    net::HostSide& Form1Game() { return hosting_.hostSide(); }
    net::ClientSide& Form2Game() { return joining_.clientSide(); }

    // The dialog's verbs.
    void Host() override { hosting_.Host(); }
    bool JoinUnderWay() const override { return joining_.joinUnderWay(); }
    void ShowJoining() override { joining_.ShowLobby(); }
    void Join(const std::string& address, bool thisMachine) override { joining_.Join(address, thisMachine); }
    // The dialog only goes, unless it is the last window shown: then the host field
    // comes back, so that the program always has a window to reach.
    void DialogClosed() override;
    // The program starts: its first window shows.
    void Start() { scenes_.show(LobbyRole::Server, Scene::Start); }
    // The field's "net".
    void ShowNetGame() override { scenes_.show(LobbyRole::Server, Scene::NetGame); }

    // What the local network does by itself: the dialog offers the hosts found, the
    // hosting lobby tells a trouble.
    void HostsChanged() override { netgame_.HostsChanged(); }
    void PublishTrouble(const std::string& line) override { hosting_.PublishTrouble(line); }
    // What the home router did with the forwarding: a line in the hosting lobby, by the
    // same path.
    void ForwardingLine(const std::string& line) override { hosting_.PublishTrouble(line); }

    // Some window of the program is shown.
    bool AnyWindowShown() const;
    LocalNetwork& localNetwork() override { return services_.localNetwork ? *services_.localNetwork : noNetwork_; }

private:
    field::FieldServices fieldServices();

    // A lobby's commands go to its session, which is built after the lobby it drives.
    struct LobbyLink : LobbyCommands {
        explicit LobbyLink(NetworkSession* s) : session(s) {}
        NetworkSession* session;
        void Say(const std::string& handle, const std::string& line) override { session->Say(handle, line); }
        void ChallengeOrReady() override { session->ChallengeOrReady(); }
        void Leave() override { session->Leave(); }
        void HandleEdited() override { session->HandleEdited(); }
        void ConnectBoundPassed() override { session->ConnectBoundPassed(); }
    };

    Services services_;
    NoLocalNetwork noNetwork_;
    std::function<void(ui::Window&)> created_;
    LobbyLink hostingLink_{&hosting_}, joiningLink_{&joining_};
    field::FieldWindow form1_, form2_;
    NetGameDialog netgame_;
    ChatLobby chatS_, chatC_;
    Scenes scenes_{form1_, form2_, netgame_, netgame_, chatS_, chatC_};
    NetworkSession hosting_, joining_;
};

}  // namespace lobby
