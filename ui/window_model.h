// The toolkit-free window model: windows, labels, text boxes, buttons and timers.
// Places and sizes are twips (1/1440 inch, 15 to a pixel at 96 dpi).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ui {

// A store into a place or size rounds to whole twips; out-of-range and NaN values
// are clamped so that every later integer conversion stays defined.
float WholeTwips(double value);

struct Color {
    uint8_t r = 0, g = 0, b = 0;
    bool isDefault = true;  // the toolkit's default colour
    static Color Rgb(uint8_t r, uint8_t g, uint8_t b) { return Color{r, g, b, false}; }
    bool operator==(const Color&) const = default;
};

struct Font {
    std::string face;          // empty: the toolkit's default face
    float size = 0;            // points; 0: the toolkit's default size
    bool operator==(const Font&) const = default;
};

enum class Alignment { Left, Center };
enum class BackStyle { Opaque, Transparent };
enum class FrameKind { FixedSingle, Sizable };

// A place on a window's client area in twips.
class Placed {
public:
    float left() const { return left_; }
    float top() const { return top_; }
    float width() const { return width_; }
    float height() const { return height_; }
    void setLeft(double v) { left_ = WholeTwips(v); }
    void setTop(double v) { top_ = WholeTwips(v); }
    void setWidth(double v) { width_ = WholeTwips(v); }
    void setHeight(double v) { height_ = WholeTwips(v); }
    void place(double l, double t, double w, double h) {
        setLeft(l);
        setTop(t);
        setWidth(w);
        setHeight(h);
    }

private:
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

// Everything of a label that is seen, but its place: a property added here is compared,
// and drawn anew on a change, wherever a look is compared whole.
struct LabelLook {
    std::string caption;
    bool visible = true;
    Font font;
    Color foreColor;
    Color backColor;
    BackStyle backStyle = BackStyle::Opaque;
    Alignment alignment = Alignment::Left;
    bool border = false;
    bool operator==(const LabelLook&) const = default;
};

class Label : public Placed, public LabelLook {
public:
    const LabelLook& look() const { return *this; }
    std::function<void()> onClick;  // labels that act as commands

    // How the window's labels are drawn together, which any view reads alike: a label of a
    // higher layer lies over one of a lower layer, and within a layer the one made later
    // lies on top. Read when the window is first drawn.
    int layer = 0;
    // Only a player's key or a message moves it (a ship): its first step is drawn as soon
    // as it happens, where other labels wait for the next frame.
    bool drawnAtOnce = false;
    // Where it vanishes (shown, then hidden), its last place is marked for a moment (a hit).
    bool markedWhereGone = false;
    // While this holds, it is marked where it stands.
    std::function<bool()> markedWhile;
};

// One entry of a single-line box's completion list: what the list shows, and what
// picking it puts into the box.
struct Suggestion {
    std::string shown;
    std::string text;
    bool operator==(const Suggestion&) const = default;
};

class TextBox : public Placed {
public:
    const std::string& text() const { return text_; }
    void setText(std::string text);
    // Appends at the end; a bounded box drops its oldest text beyond its limit.
    void append(const std::string& more);
    // Bumped whenever the text changes other than by an append at its end.
    uint64_t generation() const { return generation_; }

    bool multiLine = false;
    bool readOnly = false;
    bool verticalScrollBar = false;
    Color foreColor;
    Color backColor;
    size_t limit = 0;  // 0: unbounded; else keep roughly the newest `limit` bytes
    // A single-line box with a drop-down list (an editable combo box): the list offers
    // `suggestions`, and opens only when the player asks for it, never by the program.
    bool dropDown = false;
    std::vector<Suggestion> suggestions;
    // The drop-down list is open: the platform says so as the player opens and closes it.
    bool listOpen = false;
    // The player picked entry `index` of the list: its text fills the box and the list
    // closes. An index the list no longer has changes nothing.
    void pick(size_t index);
    // The player changed the text (typing, or picking a suggestion).
    std::function<void()> onEdited;

private:
    std::string text_;
    uint64_t generation_ = 0;
};

class Button : public Placed {
public:
    std::string caption;
    bool visible = true;
    // The step a player takes next from this window (hidden for now or not): a window the
    // program places later leaves it in sight.
    bool keptInSight = false;
    std::function<void()> onClick;
    void click() {
        if (onClick) onClick();
    }
};

// A periodic timer. The platform layer drives it and listens to its changes.
class Timer {
public:
    explicit Timer(int intervalMs = 0) : interval_(intervalMs) {}
    int interval() const { return interval_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    void start() { setEnabled(true); }
    void stop() { setEnabled(false); }
    void fire() {
        if (onTick) onTick();
    }
    std::function<void()> onTick;
    std::function<void()> onChange;  // set by the platform layer

private:
    int interval_;
    bool enabled_ = false;
};

// One control of a window, in creation order, for the platform layer.
struct Control {
    enum class Kind { Label, TextBox, Button } kind;
    void* control;
    Label* label() const { return kind == Kind::Label ? static_cast<Label*>(control) : nullptr; }
    TextBox* textBox() const { return kind == Kind::TextBox ? static_cast<TextBox*>(control) : nullptr; }
    Button* button() const { return kind == Kind::Button ? static_cast<Button*>(control) : nullptr; }
};

// The virtual key codes of the four arrows, as a window's key events carry them.
inline constexpr int16_t kKeyLeft = 37;
inline constexpr int16_t kKeyUp = 38;
inline constexpr int16_t kKeyRight = 39;
inline constexpr int16_t kKeyDown = 40;

class Window {
public:
    Window(std::string caption, FrameKind frame, int clientWidth, int clientHeight);
    virtual ~Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    std::string caption;
    const FrameKind frame;
    const int clientWidth;   // twips
    const int clientHeight;  // twips
    // The designed frame around the client area, in twips: never the desktop's real one,
    // which differs from one desktop to the next.
    static constexpr int kFrameSide = 45, kFrameTop = 330, kFrameBottom = 45;
    int outerWidth() const { return clientWidth + 2 * kFrameSide; }
    int outerHeight() const { return clientHeight + kFrameTop + kFrameBottom; }

    bool shown() const { return shown_; }
    void show() { shown_ = true; }
    void hide() { shown_ = false; }
    void setShown(bool s) { shown_ = s; }
    // The window asks for the keyboard (a game starts in it): the platform brings it to
    // the front with the focus, also when it was shown already.
    void takeKeyboard() { ++keyboardRequests_; }
    uint64_t keyboardRequests() const { return keyboardRequests_; }

    const std::vector<Control>& controls() const { return controls_; }
    const std::vector<Timer*>& timers() const { return timers_; }
    // Keyboard focus order; the first takes the focus when the window opens.
    const std::vector<void*>& focusOrder() const { return focusOrder_; }
    Button* defaultButton() const { return defaultButton_; }
    // Esc closes the window as its frame's close button does (once no list is open).
    bool closesOnEscape = false;

    // The player closed the window through its frame. By default it only goes; a window
    // that holds a game or a connection says what closing it means.
    std::function<void()> onCloseRequest;
    // What the platform calls when the player closes the window through its frame.
    void CloseRequested() {
        if (onCloseRequest)
            onCloseRequest();
        else
            hide();
    }

    // Key codes as the rules know them: 37 Left, 38 Up, 39 Right, 40 Down.
    virtual void KeyDown(int16_t) {}
    virtual void KeyUp(int16_t) {}
    virtual bool takesKeys() const { return false; }

protected:
    Label& add(Label& l) { controls_.push_back({Control::Kind::Label, &l}); return l; }
    TextBox& add(TextBox& t) { controls_.push_back({Control::Kind::TextBox, &t}); return t; }
    Button& add(Button& b) { controls_.push_back({Control::Kind::Button, &b}); return b; }
    void addTimer(Timer& t) { timers_.push_back(&t); }
    void setFocusOrder(std::vector<void*> order) { focusOrder_ = std::move(order); }
    void setDefaultButton(Button& b) { defaultButton_ = &b; }

private:
    bool shown_ = false;
    uint64_t keyboardRequests_ = 0;
    std::vector<Control> controls_;
    std::vector<Timer*> timers_;
    std::vector<void*> focusOrder_;
    Button* defaultButton_ = nullptr;
};

}  // namespace ui
