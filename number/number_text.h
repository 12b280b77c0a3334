// Numbers as text: the level box and every number on the game channel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace number {

// " 7", "-15", " 0": a leading blank for zero and positive values.
std::string NumberText(int16_t value);
// Whole values as the integer would be written; others with up to 7 significant digits.
std::string NumberText(float value);

// Reads a number, skipping blanks, tabs and line feeds anywhere; stops at the first
// character that cannot continue it; 0 when no digit was read.
double NumberValue(std::string_view text);

// Nearest 16-bit integer, an exact half to the even neighbour; saturates, NaN gives 0.
int16_t RoundToInt16(double value);

// Single precision, beyond its range as infinity instead of undefined behaviour.
float ToSingle(double value);

}  // namespace number
