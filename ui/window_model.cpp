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

void TextBox::pick(size_t index) {
    if (index >= suggestions.size()) return;
    listOpen = false;
    setText(suggestions[index].text);
    if (onEdited) onEdited();
}

void TextBox::append(const std::string& more) {
    text_ += more;
    if (limit == 0 || text_.size() <= limit) return;
    // Keep about the newest half of the limit, so that trimming (and a full redraw) is
    // rare, and keep whole lines: from the first line that starts in that half, else from
    // the line that reaches into it if that line fits the limit. Only a line longer than
    // the limit is cut inside, and never between its CR and LF.
    size_t cut = text_.size() - limit / 2;
    const size_t nextEnd = text_.find('\n', cut - 1);
    if (nextEnd != std::string::npos && nextEnd + 1 < text_.size()) {
        cut = nextEnd + 1;
    } else {
        const size_t previousEnd = text_.rfind('\n', cut - 2);
        const size_t lineStart = previousEnd == std::string::npos ? 0 : previousEnd + 1;
        if (text_.size() - lineStart <= limit)
            cut = lineStart;
        else if (text_[cut - 1] == '\r' && text_[cut] == '\n')
            ++cut;
    }
    text_.erase(0, cut);
    ++generation_;
}

void Timer::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (onChange) onChange();
}

Window::Window(std::string caption_, FrameKind frame_, int w, int h)
    : caption(std::move(caption_)), frame(frame_), clientWidth(w), clientHeight(h) {}

}  // namespace ui
