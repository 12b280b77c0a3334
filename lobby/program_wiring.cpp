#include "lobby/program_wiring.h"

#include <initializer_list>

namespace lobby {

ProgramWiring::ProgramWiring(Services services, std::function<void(ui::Window&)> created)
    : services_(services),
      created_(std::move(created)),
      form1_(field::Role::Host, fieldServices()),
      form2_(field::Role::Client, fieldServices()),
      netgame_(*this),
      chatS_(LobbyRole::Server, services_.boxes),
      chatC_(LobbyRole::Client, services_.boxes),
      hosting_(LobbyRole::Server, {chatS_, chatC_, form1_, form1_, netgame_}, services_.sockets,
               {services_.chatPort, services_.gamePort}, localNetwork(), services_.boxes, services_.program),
      joining_(LobbyRole::Client, {chatC_, chatS_, form2_, form1_, netgame_}, services_.sockets,
               {services_.chatPort, services_.gamePort}, localNetwork(), services_.boxes, services_.program) {
    form1_.showNetGame = [this] { netgame_.Open(); };
    // The dialog only goes, unless it is the last window shown: then the host field
    // comes back, so that the program always has a window to reach.
    netgame_.onCloseRequest = [this] {
        netgame_.hide();
        if (!AnyWindowShown()) form1_.show();
    };
    for (ui::Window* window : std::initializer_list<ui::Window*>{&form1_, &form2_, &netgame_, &chatS_, &chatC_})
        if (created_) created_(*window);
}

field::FieldServices ProgramWiring::fieldServices() const {
    return {services_.boxes, services_.random, services_.processEnd};
}

bool ProgramWiring::AnyWindowShown() const {
    for (const ui::Window* w : std::initializer_list<const ui::Window*>{&form1_, &form2_, &netgame_, &chatS_, &chatC_})
        if (w->shown()) return true;
    return false;
}

}  // namespace lobby
