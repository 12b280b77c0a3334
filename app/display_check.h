// Which display the game opens its windows on, decided before Qt starts: Qt aborts with
// words of its own when the platform it tries is not there.
#pragma once

#include <string>

namespace app {

// Chooses the platform (X11 or Wayland) where only one of them can open a window, and
// returns true; returns false with one plain line in `why` when there is none.
bool ChooseDisplay(std::string& why);

}  // namespace app
