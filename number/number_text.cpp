/*
 * Turns numbers into text and back, and narrows doubles. Writing puts a blank or a minus before
 * the digits of the magnitude; reading skips blanks, so " 7" comes back as 7. Reading yields a
 * double, which the last two functions bring into 16-bit or single range without an undefined
 * cast.
 */
#include "number/number_text.h"

#include <cmath>
#include <cstdio>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace number {

std::string NumberText(int16_t value) {
    std::string digits = std::to_string(value < 0 ? -static_cast<int>(value) : value);
    return (value < 0 ? "-" : " ") + digits;
}

std::string NumberText(float value) {
    // The bound keeps the cast to long in range: 9999999 is written whole, 10000000 as 1E+07.
    // Minus zero passes here too and comes out as " 0".
    if (std::isfinite(value) && std::fabs(value) < 1e7f && value == std::trunc(value)) {
        const long whole = static_cast<long>(value);
        return (whole < 0 ? "-" : " ") + std::to_string(std::labs(whole));
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(std::fabs(value)));
    return (std::signbit(value) ? "-" : " ") + std::string(buffer);
}

double NumberValue(std::string_view text) {
    std::string number;
    bool haveSign = false, haveDigit = false, havePoint = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n') continue;
        if ((c == '-' || c == '+') && !haveSign && !haveDigit && !havePoint) {
            haveSign = true;
            number += c;
        } else if (c >= '0' && c <= '9') {
            // A digit or point also ends the chance of a sign, so "5-3" stops at the minus and
            // gives 5.
            haveSign = true;
            haveDigit = true;
            number += c;
        } else if (c == '.' && !havePoint) {
            haveSign = true;
            havePoint = true;
            number += c;
        } else {
            break;
        }
    }
    if (!haveDigit) return 0.0;
    // from_chars: correctly rounded and, unlike strtod, blind to the process locale.
    const char* first = number.data();
    const char* last = first + number.size();
    const bool negative = *first == '-';
    // from_chars accepts no leading plus, so the sign is taken off here and a minus is applied at
    // the end.
    if (*first == '+' || *first == '-') ++first;
    double value = 0.0;
    if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range) {
        // Too large, or a fraction too small to tell from zero.
        const std::string_view whole(first, static_cast<size_t>(last - first));
        // A nonzero digit before the point means the number was too large, since from_chars leaves
        // value unchanged in both cases.
        value = whole.substr(0, whole.find('.')).find_first_not_of('0') != std::string_view::npos
                    ? HUGE_VAL
                    : 0.0;
    }
    return negative ? -value : value;
}

int16_t RoundToInt16(double value) {
    // NaN fails both range checks below and would reach the cast.
    if (std::isnan(value)) return 0;
    const double rounded = std::nearbyint(value);
    if (rounded >= 32767.0) return 32767;
    if (rounded <= -32768.0) return -32768;
    return static_cast<int16_t>(rounded);
}

float ToSingle(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace number
