#include "lobby/program_wiring.h"

#include <initializer_list>

namespace lobby {

ProgramWiring::ProgramWiring(Services services, std::function<void(ui::Window&)> created)
    : services_(services), created_(std::move(created)) {}

ProgramWiring::~ProgramWiring() {
    // The sides hold the fields' network links and the lobbies hold sockets; they go
    // before the windows they refer to.
    chatS_.reset();
    chatC_.reset();
    form1Game_.reset();
    form2Game_.reset();
}

field::FieldServices ProgramWiring::fieldServices() const {
    return {services_.boxes, services_.random, services_.processEnd};
}

field::FieldWindow& ProgramWiring::Form1() {
    if (!form1_) {
        form1_ = std::make_unique<field::FieldWindow>(field::Role::Host, fieldServices());
        form1Game_ = std::make_unique<net::HostSide>(*form1_, services_.sockets, services_.gamePort,
                                                     services_.boxes);
        form1Game_->onGameEnded = [this] { frmChatS().GameEnded(); };
        form1Game_->program = services_.program;
        form1Game_->expectedPeer = [this] { return chatS_ ? chatS_->peerAddress() : std::string(); };
        form1_->showNetGame = [this] { frmNetgame().show(); };
        if (created_) created_(*form1_);
    }
    return *form1_;
}

field::FieldWindow& ProgramWiring::Form2() {
    if (!form2_) {
        form2_ = std::make_unique<field::FieldWindow>(field::Role::Client, fieldServices());
        form2Game_ = std::make_unique<net::ClientSide>(*form2_, services_.sockets, services_.gamePort,
                                                       services_.boxes);
        form2Game_->onGameEnded = [this] { frmChatC().GameEnded(); };
        if (created_) created_(*form2_);
    }
    return *form2_;
}

net::HostSide& ProgramWiring::Form1Game() {
    Form1();
    return *form1Game_;
}

net::ClientSide& ProgramWiring::Form2Game() {
    Form2();
    return *form2Game_;
}

NetGameDialog& ProgramWiring::frmNetgame() {
    if (!netgame_) {
        netgame_ = std::make_unique<NetGameDialog>(*this);
        // The dialog only goes, unless it is the last window shown: then the host field
        // comes back, so that the program always has a window to reach.
        netgame_->onCloseRequest = [this] {
            netgame_->hide();
            if (!AnyWindowShown()) Form1().show();
        };
        if (created_) created_(*netgame_);
    }
    return *netgame_;
}

bool ProgramWiring::AnyWindowShown() const {
    for (const ui::Window* w : std::initializer_list<const ui::Window*>{form1_.get(), form2_.get(), netgame_.get(),
                                                                          chatS_.get(), chatC_.get()})
        if (w && w->shown()) return true;
    return false;
}

ChatLobby& ProgramWiring::frmChatS() { return chatLobby(chatS_, LobbyRole::Server); }
ChatLobby& ProgramWiring::frmChatC() { return chatLobby(chatC_, LobbyRole::Client); }

ChatLobby& ProgramWiring::chatLobby(std::unique_ptr<ChatLobby>& lobby, LobbyRole role) {
    if (!lobby) {
        lobby = std::make_unique<ChatLobby>(role, *this, services_.sockets, services_.chatPort,
                                            services_.gamePort, services_.boxes, services_.program);
        if (created_) created_(*lobby);
    }
    return *lobby;
}

}  // namespace lobby
