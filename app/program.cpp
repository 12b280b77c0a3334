#include "app/program.h"

namespace app {

Program::Program(ProgramOptions options)
    : options_(options),
      view_(options.withView ? std::make_unique<QtView>([this] { sync(); }) : nullptr),
      qtBoxes_([this] { sync(); }),
      boxes_(options.boxes ? *options.boxes : qtBoxes_),
      processEnd_(options.processEnd ? *options.processEnd : immediateEnd_),
      random_(options.random ? *options.random : clockRandom_),
      timers_([this] { sync(); }),
      sockets_([this] { sync(); }) {}

Program::~Program() {
    // The sides hold the fields' network links and the lobbies hold sockets; they go
    // before the windows they refer to.
    chatS_.reset();
    chatC_.reset();
    form1Game_.reset();
    form2Game_.reset();
}

void Program::start() {
    Form1().show();
    sync();
}

void Program::adopt(ui::Window& window) {
    for (ui::Timer* t : window.timers()) timers_.attach(*t);
    if (view_) view_->add(window);
}

field::FieldWindow& Program::Form1() {
    if (!form1_) {
        form1_ = std::make_unique<field::FieldWindow>(
            field::Role::Host, field::FieldServices{boxes_, random_, processEnd_});
        form1Game_ = std::make_unique<net::HostSide>(*form1_, sockets_, options_.gamePort, boxes_);
        form1Game_->onGameEnded = [this] { frmChatS().GameEnded(); };
        form1Game_->expectedPeer = [this] { return chatS_ ? chatS_->peerAddress() : std::string(); };
        form1_->showNetGame = [this] { frmNetgame().show(); };
        adopt(*form1_);
    }
    return *form1_;
}

field::FieldWindow& Program::Form2() {
    if (!form2_) {
        form2_ = std::make_unique<field::FieldWindow>(
            field::Role::Client, field::FieldServices{boxes_, random_, processEnd_});
        form2Game_ = std::make_unique<net::ClientSide>(*form2_, sockets_, options_.gamePort, boxes_);
        form2Game_->onGameEnded = [this] { frmChatC().GameEnded(); };
        adopt(*form2_);
    }
    return *form2_;
}

net::HostSide& Program::Form1Game() {
    Form1();
    return *form1Game_;
}

net::ClientSide& Program::Form2Game() {
    Form2();
    return *form2Game_;
}

lobby::NetGameDialog& Program::frmNetgame() {
    if (!netgame_) {
        netgame_ = std::make_unique<lobby::NetGameDialog>(*this);
        adopt(*netgame_);
    }
    return *netgame_;
}

lobby::ChatLobby& Program::frmChatS() {
    if (!chatS_) {
        chatS_ = std::make_unique<lobby::ChatLobby>(lobby::LobbyRole::Server, *this, sockets_,
                                                    options_.chatPort, boxes_);
        adopt(*chatS_);
    }
    return *chatS_;
}

lobby::ChatLobby& Program::frmChatC() {
    if (!chatC_) {
        chatC_ = std::make_unique<lobby::ChatLobby>(lobby::LobbyRole::Client, *this, sockets_,
                                                    options_.chatPort, boxes_);
        adopt(*chatC_);
    }
    return *chatC_;
}

void Program::sync() {
    if (view_) view_->sync();
}

}  // namespace app
