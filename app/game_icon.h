// How the program presents itself to the desktop: the name of its desktop entry, which
// the desktop matches to its windows, and the icon every window carries.
#pragma once

#include <QIcon>

namespace app {

inline constexpr const char* kDesktopEntry = "io.github.zorbex.zorbex";

// The picture of data/io.github.zorbex.zorbex.svg, drawn at the usual icon sizes.
QIcon GameIcon();

// Names the application after its desktop entry and gives every window the icon.
void PresentApplication();

}  // namespace app
