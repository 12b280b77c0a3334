/*
 * Reads arbitrary bytes as a number, narrows it, and traps if a whole single changes when written
 * and read back.
 */
#include <cmath>
#include <string_view>

#include "number/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double value = number::NumberValue(text);
    const int16_t whole = number::RoundToInt16(value);
    const float single = number::ToSingle(value);
    // Whatever was read writes and reads back without trouble.
    const std::string written = number::NumberText(single);
    const double again = number::NumberValue(written);
    // Below 1e7 a whole value has at most seven digits, which a float holds exactly.
    if (std::isfinite(single) && std::fabs(single) < 1e7f && single == std::trunc(single) &&
        again != single)
        __builtin_trap();
    (void)number::NumberText(whole);
    return 0;
}
