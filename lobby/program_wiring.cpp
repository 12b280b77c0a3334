/*
 * Builds the windows and sessions, connects them to each other and to the platform's services, and
 * cuts the outside connections at the end. Member order matters: each lobby gets a link with the
 * address of a session built after it, so no link may be used before both sessions exist.
 */
#include "lobby/program_wiring.h"

#include <initializer_list>

namespace lobby {

ProgramWiring::ProgramWiring(Services services, std::function<void(ui::Window&)> created)
    : services_(services),
      created_(std::move(created)),
      form1_(field::Role::Host, fieldServices()),
      form2_(field::Role::Client, fieldServices()),
      netgame_(*this),
      chatS_(LobbyRole::Server, services_.boxes, hostingLink_),
      chatC_(LobbyRole::Client, services_.boxes, joiningLink_),
      hosting_(LobbyRole::Server, {chatS_, chatC_, form1_, form1_, scenes_}, services_.sockets,
               {services_.chatPort, services_.gamePort}, localNetwork(), services_.boxes, services_.program),
      joining_(LobbyRole::Client, {chatC_, chatS_, form2_, form1_, scenes_}, services_.sockets,
               {services_.chatPort, services_.gamePort}, localNetwork(), services_.boxes, services_.program) {
    // Every member is built by now, so created_ gets finished windows.
    for (ui::Window* window : std::initializer_list<ui::Window*>{&form1_, &form2_, &netgame_, &chatS_, &chatC_})
        if (created_) created_(*window);
    localNetwork().tell(this);
    hosting_.forwardWith(services_.portForwarding);
    if (services_.portForwarding) services_.portForwarding->tell(this);
}

ProgramWiring::~ProgramWiring() {
    // Both services can outlast this object, so they are told to forget it before its members go.
    localNetwork().tell(nullptr);
    if (services_.portForwarding) services_.portForwarding->tell(nullptr);
}

field::FieldServices ProgramWiring::fieldServices() {
    // Called while form1_ and form2_ are being built, so services_ must stay declared before them.
    return {services_.boxes, services_.random, services_.processEnd, this, services_.input};
}

void ProgramWiring::DialogClosed() { scenes_.show(LobbyRole::Server, Scene::NetGameClosed); }

bool ProgramWiring::AnyWindowShown() const {
    for (const ui::Window* w : std::initializer_list<const ui::Window*>{&form1_, &form2_, &netgame_, &chatS_, &chatC_})
        if (w->shown()) return true;
    return false;
}

}  // namespace lobby
