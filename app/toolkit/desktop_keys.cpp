/*
 * Asks the X server about the keyboard over the connection Qt already holds, so nothing here opens
 * or closes one. Each query waits for its reply; without X11 or an answer, the caller gets default
 * timing or no value. The pads' device is made on first use.
 */
#include "app/toolkit/desktop_keys.h"

#include <QGuiApplication>
#include <QInputDevice>
#include <QPointer>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>
// The XKB header names a field `explicit`, which C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace app {

RepeatTiming DesktopKeyRepeat() {
    RepeatTiming timing;  // X's defaults: 660 ms, then 25 a second
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return timing;
    // The server expects this handshake before other XKB requests. xcb hands replies over as
    // malloc'd memory, hence the free() calls.
    auto* use = xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr);
    const bool xkb = use && use->supported;
    std::free(use);
    if (!xkb) return timing;
    auto* controls = xcb_xkb_get_controls_reply(
        connection, xcb_xkb_get_controls(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    if (!controls) return timing;
    if (controls->repeatDelay > 0 && controls->repeatInterval > 0) {
        timing.delayMs = controls->repeatDelay;
        // Milliseconds between repeats become whole repeats a second: 40 gives 25, 30 gives 33,
        // and anything over 1000 would give 0 but for the floor of 1.
        timing.rate = std::max(1, 1000 / controls->repeatInterval);
        timing.on = (controls->enabledControls & XCB_XKB_BOOL_CTRL_REPEAT_KEYS) != 0;
        timing.source = "the X server";
    }
    std::free(controls);
    return timing;
}

std::optional<bool> DesktopHoldsKey(uint32_t keycode) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || keycode == 0 || keycode > 255) return std::nullopt;
    auto* keys = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (!keys) return std::nullopt;
    // The keymap is 32 bytes, one bit for each keycode, so a code over 255 would read past it.
    // Keycode 38 is bit 6 of byte 4.
    const bool down = (keys->keys[keycode / 8] >> (keycode % 8)) & 1;
    std::free(keys);
    return down;
}

const QInputDevice* PadKeyboard() {
    // Made again should a test's application object have taken the last one with it.
    static QPointer<QInputDevice> device;
    if (!device && qGuiApp)
        device = new QInputDevice(QStringLiteral("Zorbex game pads"), 0x5a6f7262, QInputDevice::DeviceType::Keyboard,
                                  QString(), qGuiApp);
    return device;
}

}  // namespace app
