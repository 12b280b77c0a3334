// The narrow services through which the model reaches the platform.
#pragma once

#include <string>

namespace ui {

// The title of every message box that names none of its own.
inline constexpr const char* kProgramTitle = "zorbex";

enum class BoxButtons { Ok, YesNo };
enum class BoxIcon { None, Information };
enum class BoxAnswer { Ok, Yes, No };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Modal: returns when the player has answered.
    virtual BoxAnswer show(const std::string& text, const std::string& title, BoxButtons buttons,
                           BoxIcon icon = BoxIcon::None) = 0;
};

// The process's one random generator.
class Random {
public:
    virtual ~Random() = default;
    virtual double next() = 0;  // uniform in [0, 1)
    virtual void reseed() = 0;  // from the clock
};

class ProcessEnd {
public:
    virtual ~ProcessEnd() = default;
    // Ends the process at once. A stand-in may return; callers then run nothing more.
    virtual void endNow() = 0;
};

}  // namespace ui
