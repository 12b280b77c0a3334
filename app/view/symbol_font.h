// The symbol font "Wingdings" drawn with look-alike Unicode symbols. Captions keep the
// font's own characters ("a", "(", "^" ...); only what is drawn changes.
#pragma once

#include <QString>
#include <string>

namespace app {

inline constexpr const char* kSymbolFace = "Wingdings";
// A font from Debian's packages that has every symbol of the table; also the windows'
// default face.
inline constexpr const char* kSymbolStandIn = "DejaVu Sans";

QString SymbolText(const std::string& caption);
// The characters that the table maps, for checking a font's coverage.
QString MappedSymbols();

}  // namespace app
