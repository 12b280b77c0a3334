// The narrow services through which the model reaches the platform.
#pragma once

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "ui/boxes.h"

namespace ui {

class Window;

enum class BoxButtons { Ok, YesNo };
enum class BoxIcon { None, Information };
enum class BoxAnswer { Ok, Yes, No };

// The program's boxes, one open at a time over all its windows. A box is window-modal:
// `raise` returns at once, and the box's owner window takes no input until it is
// answered; `onAnswer` then runs. A box raised while another is open waits its turn, in
// order, and opens over its own window once the open one has been answered. `wanted`
// says whether the box still has its reason (its game on, the program not ending): a
// waiting box that has lost it never opens, and an answer that comes after it runs
// nothing.
class MessageBoxes {
public:
    using Answered = std::function<void(BoxAnswer)>;
    using Wanted = std::function<bool()>;
    virtual ~MessageBoxes() = default;

    // One box of the table, its placeholders filled from `values`.
    void raise(const Window& over, Box box, BoxButtons buttons, BoxIcon icon = BoxIcon::None,
               const BoxValues& values = {}, Answered onAnswer = {}, Wanted wanted = {}) {
        show(over, BoxText(box, values), BoxTitle(box), buttons, icon, std::move(onAnswer), std::move(wanted));
    }
    void raise(const Window& over, Box box, BoxButtons buttons, Answered onAnswer, Wanted wanted = {}) {
        raise(over, box, buttons, BoxIcon::None, {}, std::move(onAnswer), std::move(wanted));
    }
    // A box of any text: the program's boxes all come from the table.
    void show(const Window& over, std::string text, std::string title, BoxButtons buttons, BoxIcon icon,
              Answered onAnswer, Wanted wanted = {}) {
        waiting_.push_back({&over, std::move(text), std::move(title), buttons, icon, std::move(onAnswer),
                            std::move(wanted)});
        openNext();
    }
    // A box is open now, or one waits for its turn.
    bool busy() const { return isOpen_ || !waiting_.empty(); }

protected:
    // The platform's box: shown window-modal over `over` (while that window is shown), it
    // returns at once and calls `answered` once, when the player has answered.
    virtual void open(const Window& over, const std::string& text, const std::string& title, BoxButtons buttons,
                      BoxIcon icon, Answered answered) = 0;

private:
    struct Waiting {
        const Window* over;
        std::string text, title;
        BoxButtons buttons;
        BoxIcon icon;
        Answered onAnswer;
        Wanted wanted;
    };
    static bool stillWanted(const Waiting& box) { return !box.wanted || box.wanted(); }
    void openNext() {
        // A box answered at once (a stand-in's) comes back here from inside `open`: the
        // loop that is already running opens the next one.
        if (opening_) return;
        opening_ = true;
        while (!isOpen_ && !waiting_.empty()) {
            auto box = std::make_shared<Waiting>(std::move(waiting_.front()));
            waiting_.pop_front();
            if (!stillWanted(*box)) continue;
            isOpen_ = true;
            open(*box->over, box->text, box->title, box->buttons, box->icon, [this, box](BoxAnswer answer) {
                isOpen_ = false;
                if (box->onAnswer && stillWanted(*box)) box->onAnswer(answer);
                openNext();
            });
        }
        opening_ = false;
    }
    std::deque<Waiting> waiting_;
    bool isOpen_ = false;
    bool opening_ = false;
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
