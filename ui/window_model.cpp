#include "ui/window_model.h"

#include <cmath>

namespace ui {

float WholeTwips(double value) {
    // Far beyond any window, yet exact in single precision and safe to convert.
    constexpr double kLimit = 1e9;
    if (std::isnan(value)) return 0.0f;
    if (value > kLimit) value = kLimit;
    if (value < -kLimit) value = -kLimit;
    return static_cast<float>(std::nearbyint(value));
}

void TextBox::setText(std::string text) {
    text_ = std::move(text);
    ++generation_;
}

void TextBox::append(const std::string& more) {
    text_ += more;
    if (limit != 0 && text_.size() > limit) {
        // Trim to half the limit, so that trimming (and a full redraw) is rare.
        text_.erase(0, text_.size() - limit / 2);
        ++generation_;
    }
}

void Timer::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (onChange) onChange();
}

Window::Window(std::string caption_, FrameKind frame_, int w, int h)
    : caption(std::move(caption_)), frame(frame_), clientWidth(w), clientHeight(h) {}

}  // namespace ui
