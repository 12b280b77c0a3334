// From an arrow key to the ship moving on screen, as a player sees it: the key is pressed
// with XTEST on the X server the game runs on, and the ships' row of the window is read
// back from the server until its pixels change.
//   bench_key_to_pixel ZORBEX GAME_PEER [PRESSES [PAD_GAME]]
// Own ship: the key goes to a `zorbex` in single play and its own ship is watched. The
// other player's ship: the key goes to the joining side of a game over loopback and ship 1
// of the hosting side is watched. The game's own CPU is read from the scheduler's count
// in /proc, over the presses and over as long a time without keys.
// A pad's D-pad: with PAD_GAME (bench_pad_game), its virtual pad is pressed through its
// standard input instead of a key, and its own ship is watched.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "x_desktop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void SleepMs(double ms) { std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms)); }

// The designed rows and places of the ships, in pixels of the client area.
// At zoom 1; the game under measure draws them times its factor.
constexpr int kShipTop = 2880 / 15, kShipHeight = 255 / 15, kShipWidth = 495 / 15;
constexpr int kHostShip0Left = 2160 / 15, kHostShip1Left = 2880 / 15;
int Zoom = 1;

class Screen {
public:
    Screen() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) {
            std::fprintf(stderr, "no X display\n");
            std::exit(1);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        left_ = testing_support::KeycodeOf(c_, 0xff51);
        right_ = testing_support::KeycodeOf(c_, 0xff53);
    }
    ~Screen() { xcb_disconnect(c_); }

    // The top-level window with this title, once it is mapped.
    xcb_window_t waitForWindow(const std::string& title, double timeoutMs = 15000) {
        const auto start = Clock::now();
        while (MsSince(start) < timeoutMs) {
            if (xcb_window_t w = find(root_, title, 2)) return w;
            SleepMs(50);
        }
        return 0;
    }

    void moveTo(xcb_window_t w, int x, int y) {
        const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
        xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        xcb_flush(c_);
    }
    void focus(xcb_window_t w) {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        xcb_flush(c_);
    }
    void key(bool press, bool left) {
        xcb_test_fake_input(c_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, left ? left_ : right_,
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }
    // The pixels of a rectangle of the window, as the server has them now.
    std::vector<uint8_t> grab(xcb_window_t w, int x, int y, int width, int height) {
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, static_cast<int16_t>(x), static_cast<int16_t>(y),
                          static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
            nullptr);
        std::vector<uint8_t> pixels;
        if (r) {
            const uint8_t* data = xcb_get_image_data(r);
            pixels.assign(data, data + xcb_get_image_data_length(r));
            std::free(r);
        }
        return pixels;
    }

private:
    std::string titleOf(xcb_window_t w) {
        std::string title;
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        if (r) {
            title.assign(static_cast<const char*>(xcb_get_property_value(r)),
                         static_cast<size_t>(xcb_get_property_value_length(r)));
            std::free(r);
        }
        return title;
    }
    xcb_window_t find(xcb_window_t parent, const std::string& title, int depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, parent), nullptr);
        if (!tree) return 0;
        xcb_window_t found = 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr);
            const bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            if (mapped && titleOf(children[i]) == title) found = children[i];
            else if (depth > 1) found = find(children[i], title, depth - 1);
        }
        std::free(tree);
        return found;
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_keycode_t left_ = 0, right_ = 0;
};

// `input`: where set, the write end of a pipe that is the program's standard input.
pid_t Start(const std::vector<std::string>& command, int* input = nullptr) {
    int fds[2] = {-1, -1};
    if (input && pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (input) {
            dup2(fds[0], 0);
            close(fds[0]);
            close(fds[1]);
        }
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (input) {
        close(fds[0]);
        *input = fds[1];
    }
    return pid;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Nanoseconds the process has run on a CPU, as the scheduler counts them.
double CpuNs(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    schedstat >> ns;
    return ns;
}

// The left edge of the ship's text in a grabbed band: the first column with a pixel well
// apart from the window's background.
int ShipEdge(const std::vector<uint8_t>& band, int width, int height, const uint8_t* back) {
    if (band.size() < static_cast<size_t>(width * height * 4)) return -1;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const uint8_t* p = &band[static_cast<size_t>((y * width + x) * 4)];
            if (std::abs(p[0] - back[0]) + std::abs(p[1] - back[1]) + std::abs(p[2] - back[2]) > 150) return x;
        }
    return -1;
}

struct Figures {
    std::vector<double> ms;
    int setAside = 0;  // the band changed, but not by the ship's step (a badge falling through)
    double cpuPressing = 0, cpuIdle = 0;
};

// Presses Left and Right in turn on `keys`, at a random phase of the tick, and times each
// until the ship in `watched` has stepped the way of the key on screen.
Figures Measure(Screen& screen, xcb_window_t keys, xcb_window_t watched, int shipLeft, int presses,
                pid_t game, const std::function<void(bool press, bool left)>& press = {}) {
    const auto key = [&](bool down, bool left) { press ? press(down, left) : screen.key(down, left); };
    Figures f;
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> phase(0.0, 10.0);
    const int kMargin = 6 * Zoom;  // the ships of one window stand 15 pixels apart at 1
    const int kShipTop = ::kShipTop * Zoom, kShipHeight = ::kShipHeight * Zoom;
    int x = shipLeft * Zoom - kMargin;
    const int width = kShipWidth * Zoom + 2 * kMargin;
    screen.focus(keys);
    SleepMs(300);
    // The background, from the band's corner while the ship stands in its designed place.
    const std::vector<uint8_t> first = screen.grab(watched, x, kShipTop, width, kShipHeight);
    if (first.size() < 4) return f;
    const uint8_t back[3] = {first[0], first[1], first[2]};
    const auto edgeOf = [&](const std::vector<uint8_t>& band) { return ShipEdge(band, width, kShipHeight, back); };
    const int home = x + edgeOf(first);
    const double cpu0 = CpuNs(game);
    const auto start = Clock::now();
    for (int i = 0; i < presses + f.setAside && i < 4 * presses; ++i) {
        const std::vector<uint8_t> before = screen.grab(watched, x, kShipTop, width, kShipHeight);
        const int edge = edgeOf(before);
        // Towards where the ship started, so that it stays there.
        const int from = x + edge - home;
        const bool left = from > 0 || (from == 0 && i % 2 == 0);
        SleepMs(phase(random));
        const auto pressed = Clock::now();
        key(true, left);
        std::vector<uint8_t> now;
        double ms = 0;
        do {
            now = screen.grab(watched, x, kShipTop, width, kShipHeight);
            ms = MsSince(pressed);
        } while (now == before && ms < 500);
        key(false, left);
        const int moved = edgeOf(now) - edge;
        if (std::getenv("KTP_DEBUG")) std::fprintf(stderr, "x %d edge %d moved %d ms %.1f\n", x, edge, moved, ms);
        if (ms < 500 && edge >= 0 && (left ? moved < 0 && moved >= -3 * Zoom : moved > 0 && moved <= 3 * Zoom))
            f.ms.push_back(ms);
        else
            ++f.setAside;
        SleepMs(60);  // the ship stops, the last frame is drawn
        // Follow the ship should it drift, so that the band stays around it; a badge falling
        // through the band is no ship to follow.
        const int settled = edgeOf(screen.grab(watched, x, kShipTop, width, kShipHeight));
        if (std::abs(settled - kMargin) <= 4 * Zoom) x += settled - kMargin;
    }
    f.cpuPressing = (CpuNs(game) - cpu0) / (MsSince(start) * 1e6) * 100;
    const double idle0 = CpuNs(game);
    const auto idleStart = Clock::now();
    SleepMs(MsSince(start) < 10000 ? MsSince(start) : 10000);
    f.cpuIdle = (CpuNs(game) - idle0) / (MsSince(idleStart) * 1e6) * 100;
    return f;
}

void Report(const char* what, Figures f) {
    if (f.ms.empty()) {
        std::printf("%s: no sample\n", what);
        return;
    }
    std::sort(f.ms.begin(), f.ms.end());
    const auto at = [&](double q) { return f.ms[std::min(f.ms.size() - 1, static_cast<size_t>(q * f.ms.size()))]; };
    std::printf("%s (%zu presses, %d set aside): median %.1f ms, p95 %.1f ms, max %.1f ms "
                "(target median <= 8 ms, p95 <= 12 ms); CPU of the watched game %.1f %% of one core "
                "while pressing, %.1f %% without keys (target < 3 %%)\n",
                what, f.ms.size(), f.setAside, at(0.5), at(0.95), f.ms.back(), f.cpuPressing, f.cpuIdle);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: [ZOOM=N] %s ZORBEX GAME_PEER [PRESSES [PAD_GAME]]\n", argv[0]);
        return 2;
    }
    const int presses = argc > 3 ? std::atoi(argv[3]) : 120;
    Zoom = std::getenv("ZOOM") ? std::max(1, std::atoi(std::getenv("ZOOM"))) : 1;
    const std::string zoom = std::to_string(Zoom);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Screen screen;

    // The pad game draws at zoom 1.
    if (argc > 4 && Zoom == 1) {
        int input = -1;
        const pid_t padGame = Start({argv[4]}, &input);
        const xcb_window_t field = screen.waitForWindow("Zorbex - Player 1");
        if (!field || input < 0) {
            Stop(padGame);
            std::printf("pad to own ship: no window\n");
            return 1;
        }
        SleepMs(1000);
        const auto pad = [input](bool down, bool left) {
            const char line[] = {left ? 'L' : 'R', down ? '1' : '0', '\n'};
            if (write(input, line, sizeof line) != static_cast<ssize_t>(sizeof line)) std::perror("pad_game");
        };
        Report("pad's D-pad to own ship on screen", Measure(screen, field, field, kHostShip0Left, presses, padGame, pad));
        close(input);
        Stop(padGame);
    }

    const pid_t single = Start({argv[1], "--zoom", zoom});
    const xcb_window_t field = screen.waitForWindow("Zorbex - Player 1");
    if (!field) {
        Stop(single);
        std::printf("key to own ship: no window\n");
        return 1;
    }
    SleepMs(1000);
    std::printf("at zoom %d:\n", Zoom);
    Report("key to own ship on screen", Measure(screen, field, field, kHostShip0Left, presses, single));
    Stop(single);

    const std::string port = std::to_string(20000 + getpid() % 20000);
    const pid_t host = Start({argv[2], "host", port, zoom});
    const xcb_window_t hostField = screen.waitForWindow("Zorbex - Player 1");
    const pid_t join = Start({argv[2], "join", port, zoom});
    const xcb_window_t joinField = screen.waitForWindow("Zorbex - player2");
    if (!hostField || !joinField) {
        Stop(join);
        Stop(host);
        std::printf("key to the other player's ship: no windows\n");
        return 1;
    }
    screen.moveTo(joinField, 400 * Zoom, 0);
    SleepMs(1500);
    Report("key to the other player's ship on screen, over loopback",
           Measure(screen, joinField, hostField, kHostShip1Left, presses, host));
    Stop(join);
    Stop(host);
    return 0;
}
