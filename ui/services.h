// The narrow services through which the model reaches the platform.
#pragma once

#include <cmath>
#include <string>

#include "ui/boxes.h"

namespace ui {

class Window;

enum class BoxButtons { Ok, YesNo };
enum class BoxIcon { None, Information };
enum class BoxAnswer { Ok, Yes, No };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Modal: returns when the player has answered. The box opens over `over`, the window
    // it belongs to, while that window is shown.
    virtual BoxAnswer show(const Window& over, const std::string& text, const std::string& title,
                           BoxButtons buttons, BoxIcon icon = BoxIcon::None) = 0;
    // One box of the table, its placeholders filled from `values`.
    BoxAnswer raise(const Window& over, Box box, BoxButtons buttons, BoxIcon icon = BoxIcon::None,
                    const BoxValues& values = {}) {
        return show(over, BoxText(box, values), BoxTitle(box), buttons, icon);
    }
};

// The process's one random generator.
class Random {
public:
    virtual ~Random() = default;
    virtual double next() = 0;  // uniform in [0, 1)
    // The next draw as the rules use it, in single precision. Rounding a double just
    // below 1 to a float can give 1; the draw stays below it.
    float nextSingle() {
        const float r = static_cast<float>(next());
        return r < 1.0f ? r : std::nextafter(1.0f, 0.0f);
    }
    virtual void reseed() = 0;  // from the clock
};

// Input besides the keyboard (game pads), read as each field tick begins: what it reads
// reaches the field as key events of that very tick.
class TickInput {
public:
    virtual ~TickInput() = default;
    virtual void readNow() = 0;
};

class ProcessEnd {
public:
    virtual ~ProcessEnd() = default;
    // Ends the process at once. A stand-in may return; callers then run nothing more.
    virtual void endNow() = 0;
};

}  // namespace ui
