// An X desktop of a test's own: an Xvfb on a display it chose free, with openbox as its
// window manager or none, and what a player does there: keys through XTEST, a window closed
// through its frame, the screen saved as a picture.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

// Starts a program, its output dropped; descriptors without FD_CLOEXEC are inherited.
// Returns its process id, or 0.
inline pid_t Spawn(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, quiet, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, quiet, STDERR_FILENO);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(quiet);
    return pid;
}

inline void EndProcess(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = 0;
}

// The key that the X server's keyboard map gives a key symbol (XK_Left is 0xff51).
inline xcb_keycode_t KeycodeOf(xcb_connection_t* c, uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
    xcb_keycode_t found = 0;
    if (r) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
        for (int i = 0; i < count * r->keysyms_per_keycode && !found; ++i)
            if (syms[i] == keysym) found = static_cast<xcb_keycode_t>(setup->min_keycode + i / r->keysyms_per_keycode);
        std::free(r);
    }
    return found;
}

class XDesktop {
public:
    enum class Start { Up, NoServer, NoWindowManager };
    // Starts Xvfb with a screen of `size` ("WIDTHxHEIGHT"), and openbox when
    // `windowManager`; sets DISPLAY for this process.
    Start start(bool windowManager, const std::string& size = "1280x800") {
        if (!startServer(size)) return Start::NoServer;
        if (!windowManager) return Start::Up;
        wm_ = Spawn({"openbox", "--sm-disable"});
        // Ready once it holds the screen's window manager selection; a loaded machine may
        // take its time, one that cannot run it never gets there.
        const xcb_atom_t selection = atom("WM_S0");
        for (int i = 0; i < 1200 && wm_; ++i) {
            xcb_get_selection_owner_reply_t* r =
                xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr);
            const bool owned = r && r->owner != XCB_NONE;
            std::free(r);
            if (owned) return Start::Up;
            int status = 0;
            if (::waitpid(wm_, &status, WNOHANG) == wm_) {  // it gave up
                wm_ = 0;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EndProcess(wm_);
        return Start::NoWindowManager;
    }
    bool startServer(const std::string& size) {
        int fds[2];
        if (::pipe2(fds, 0) != 0) return false;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        xvfb_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size + "x24",
                       "-nolisten", "tcp"});
        ::close(fds[1]);
        std::string display;
        char c = 0;
        while (xvfb_ && ::read(fds[0], &c, 1) == 1 && c != '\n') display += c;
        ::close(fds[0]);
        if (display.empty()) return false;
        setenv("DISPLAY", (":" + display).c_str(), 1);
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) return false;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        return true;
    }
    ~XDesktop() {
        if (c_) xcb_disconnect(c_);
        EndProcess(wm_);
        EndProcess(xvfb_);
    }
    bool windowManager() const { return wm_ > 0; }

    // A key pressed and let go, as a player's keyboard does it.
    void key(uint32_t keysym, bool press) {
        xcb_test_fake_input(c_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, KeycodeOf(c_, keysym), XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }
    void tap(uint32_t keysym) {
        key(keysym, true);
        key(keysym, false);
    }
    // The pointer goes to a place on the screen, and the left button is pressed and let go
    // there, as a player's mouse does it.
    void moveTo(int x, int y) {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                            static_cast<int16_t>(y), 0);
        xcb_flush(c_);
    }
    void click(int x, int y) {
        moveTo(x, y);
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }

    // The player clicks the frame's close button: a window manager is asked to close the
    // window and sends it WM_DELETE_WINDOW; without one, nobody but the test can send it.
    void closeThroughFrame(uint32_t window) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        if (windowManager()) {
            e.window = window;
            e.type = atom("_NET_CLOSE_WINDOW");
            e.data.data32[0] = XCB_CURRENT_TIME;
            e.data.data32[1] = 2;  // from a pager or a frame: the user's wish
            xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&e));
        } else {
            e.window = window;
            e.type = atom("WM_PROTOCOLS");
            e.data.data32[0] = atom("WM_DELETE_WINDOW");
            e.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        }
        xcb_flush(c_);
    }

    // The width of the window manager's frame around a window, or 0 where there is none.
    int frameWidth(uint32_t window) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
        int extra = 0;
        if (r && xcb_get_property_value_length(r) == 16) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            extra = static_cast<int>(v[0] + v[1]);
        }
        std::free(r);
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        const int width = g ? g->width : 0;
        std::free(g);
        return extra ? width + extra : 0;
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        return a;
    }
    pid_t xvfb_ = 0, wm_ = 0;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
};

}  // namespace testing_support
