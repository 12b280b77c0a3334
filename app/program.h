// The program: its five windows, each created at its first use and reachable by name,
// and the platform services they share.
#pragma once

#include <cstdint>
#include <memory>

#include "app/qt_services.h"
#include "app/qt_socket.h"
#include "app/qt_view.h"
#include "field/field_window.h"
#include "lobby/lobby_windows.h"
#include "net/game_sides.h"
#include "ui/clock_random.h"

namespace app {

struct ProgramOptions {
    uint16_t chatPort = 1008;
    uint16_t gamePort = 1009;
    bool withView = true;
    // Stand-ins for tests; the real ones are used where these are null.
    ui::MessageBoxes* boxes = nullptr;
    ui::ProcessEnd* processEnd = nullptr;
    ui::Random* random = nullptr;
};

class Program : public lobby::Windows {
public:
    explicit Program(ProgramOptions options = {});
    ~Program() override;

    // Start-up: the host field opens and its game runs at once.
    void start();

    field::FieldWindow& Form1() override;
    field::FieldWindow& Form2() override;
    net::HostSide& Form1Game() override;
    net::ClientSide& Form2Game() override;
    lobby::NetGameDialog& frmNetgame() override;
    lobby::ChatLobby& frmChatS() override;
    lobby::ChatLobby& frmChatC() override;

    // Brings the drawing in step with the model; runs after every event.
    void sync();
    QtView* view() { return view_.get(); }

private:
    void adopt(ui::Window& window);

    ProgramOptions options_;
    std::unique_ptr<QtView> view_;
    QtMessageBoxes qtBoxes_;
    ImmediateProcessEnd immediateEnd_;
    ui::ClockRandom clockRandom_;
    ui::MessageBoxes& boxes_;
    ui::ProcessEnd& processEnd_;
    ui::Random& random_;
    QtTimers timers_;
    QtSocketFactory sockets_;

    std::unique_ptr<field::FieldWindow> form1_, form2_;
    std::unique_ptr<net::HostSide> form1Game_;
    std::unique_ptr<net::ClientSide> form2Game_;
    std::unique_ptr<lobby::NetGameDialog> netgame_;
    std::unique_ptr<lobby::ChatLobby> chatS_, chatC_;
};

}  // namespace app
