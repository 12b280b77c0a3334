// How the program presents itself to the desktop: the name of its desktop entry, which
// the desktop matches to its windows, and the icon every window carries.
#pragma once

#include <QIcon>
#include <QImage>
#include <array>

namespace app {

inline constexpr const char* kDesktopEntry = "io.github.zorbex.zorbex";

// The one source of the icon: a saucer over the ship, with a shot on its way up. The
// windows carry it, and the build draws the files that the desktop's menu shows from it.
inline constexpr std::array<int, 8> kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};
QImage DrawGameIcon(int size);
QIcon GameIcon();

// Names the application after its desktop entry and gives every window the icon.
void PresentApplication();

}  // namespace app
