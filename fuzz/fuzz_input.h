// A fuzz input as a run of arrivals, so that joined and split messages are explored
// alike. A zero byte ends an arrival; two zero bytes stand for one zero byte inside it,
// so that every byte value can arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::string> Arrivals(const uint8_t* data, size_t size) {
    std::vector<std::string> arrivals(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0) {
            arrivals.back() += static_cast<char>(data[i]);
        } else if (i + 1 < size && data[i + 1] == 0) {
            arrivals.back() += '\0';
            ++i;
        } else {
            arrivals.emplace_back();
        }
    }
    return arrivals;
}
