#include "app/display_check.h"

#include <QDir>
#include <QLibraryInfo>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace app {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool XServerAnswers() {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const bool ok = connection && xcb_connection_has_error(connection) == 0;
    if (connection) xcb_disconnect(connection);
    return ok;
}

// A compositor listens on $WAYLAND_DISPLAY: a socket name in $XDG_RUNTIME_DIR, or a path.
bool WaylandCompositorAnswers() {
    const std::string name = Environment("WAYLAND_DISPLAY");
    if (name.empty()) return false;
    const std::string path = name[0] == '/' ? name : Environment("XDG_RUNTIME_DIR") + "/" + name;
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Qt's Wayland platform comes in a package of its own (qt6-wayland).
bool QtWaylandInstalled() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty();
}

}  // namespace

bool ChooseDisplay(std::string& why) {
    const std::string asked = Environment("QT_QPA_PLATFORM");
    const bool wantsX = asked.empty() || asked.rfind("xcb", 0) == 0;
    const bool wantsWayland = asked.empty() || asked.rfind("wayland", 0) == 0;
    if (!wantsX && !wantsWayland) return true;  // the user's own platform (offscreen, vnc, ...): Qt's to judge
    const bool x = wantsX && XServerAnswers();
    const bool compositor = wantsWayland && WaylandCompositorAnswers();
    const bool wayland = compositor && QtWaylandInstalled();
    if (x || wayland) {
        // Where only one of them can open a window, Qt is told which, so that it does not
        // try the other first.
        if (asked.empty() && x != wayland) setenv("QT_QPA_PLATFORM", x ? "xcb" : "wayland", 1);
        return true;
    }
    why = compositor ? "zorbex: this desktop has only Wayland, and Qt's Wayland support is not installed "
                       "(install the package qt6-wayland)"
                     : "zorbex: no display to open its window on (neither DISPLAY nor WAYLAND_DISPLAY names "
                       "one that answers)";
    return false;
}

}  // namespace app
