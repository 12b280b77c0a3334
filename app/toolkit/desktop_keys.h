// The desktop's keyboard as the view and the pads share it: its key repeat, and the device
// that the pads' key events name as theirs, so that the view tells them from the keyboard's.
#pragma once

#include <cstdint>
#include <optional>

#include "app/toolkit/key_repeat.h"

class QInputDevice;

namespace app {

// The key repeat of the desktop: the X server's own where the program runs on one and it
// answers, else X's defaults (660 ms, 25 a second). Read once, when the program starts.
RepeatTiming DesktopKeyRepeat();

// Whether the X server holds the key down right now (`keycode`, as Qt's native scan code
// gives it on X11); nothing where the program runs on no X server. A desktop repeat's
// release leaves the key down there: a release that Qt could not pair with its repeat's
// press (the press was not in yet) is told from the player's own this way.
std::optional<bool> DesktopHoldsKey(uint32_t keycode);

// The keyboard that the game pads play as (one for them all); lives as long as the
// application object.
const QInputDevice* PadKeyboard();

}  // namespace app
