/*
 * Turns a caption into the text to be drawn, looking each character up in one small table, which
 * also supplies the symbols for a coverage check.
 */
#include "app/view/symbol_font.h"

namespace app {
namespace {

struct Mapping {
    char symbolChar;
    char32_t unicode;
};
// From the published Wingdings-to-Unicode tables.
constexpr Mapping kTable[] = {
    {'a', 0x264B}, {'b', 0x264C}, {'d', 0x264E}, {'h', 0x2652}, {'i', 0x2653},
    {'l', 0x25CF}, {'t', 0x29EB}, {'u', 0x25C6}, {'^', 0x2648}, {'(', 0x260E},
};

}  // namespace

QString SymbolText(const std::string& caption) {
    QString text;
    for (char c : caption) {
        // Unsigned first: a negative char would widen to a huge code point. Unmapped bytes keep
        // their value.
        char32_t shown = static_cast<unsigned char>(c);
        for (const Mapping& m : kTable)
            if (m.symbolChar == c) shown = m.unicode;
        text += QString::fromUcs4(&shown, 1);
    }
    return text;
}

QString MappedSymbols() {
    QString all;
    for (const Mapping& m : kTable) all += QString::fromUcs4(&m.unicode, 1);
    return all;
}

}  // namespace app
