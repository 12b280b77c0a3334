/*
 * Builds a box's text in one left-to-right pass over its row's template, putting values in place
 * of the placeholder names and copying every other character as it stands.
 */
#include "ui/boxes.h"

#include <string_view>
#include <utility>

namespace ui {

std::string BoxText(Box box, const BoxValues& values) {
    const std::string chatPort = std::to_string(values.chatPort), gamePort = std::to_string(values.gamePort),
                      seconds = std::to_string(values.seconds);
    const std::pair<std::string_view, const std::string*> placeholders[] = {
        {"ADDRESS", &values.address}, {"DESCRIPTION", &values.description}, {"FILE", &values.file},
        {"CHAT_PORT", &chatPort},     {"GAME_PORT", &gamePort},             {"SECONDS", &seconds},
    };
    const std::string_view text = RowOf(box).text;
    std::string filled;
    for (size_t at = 0; at < text.size();) {
        bool found = false;
        // No name here begins another, so their order does not matter.
        for (const auto& [name, value] : placeholders) {
            // Near the end substr gives a shorter piece, which simply fails to match.
            if (text.substr(at, name.size()) == name) {
                filled += *value;
                at += name.size();
                found = true;
                break;
            }
        }
        if (!found) filled += text[at++];
    }
    return filled;
}

}  // namespace ui
