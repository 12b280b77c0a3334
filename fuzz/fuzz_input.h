// A fuzz input as a run of arrivals: a zero byte separates one arrival from the next,
// so that joined and split messages are explored alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::string> Arrivals(const uint8_t* data, size_t size) {
    std::vector<std::string> arrivals(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arrivals.emplace_back();
        else
            arrivals.back() += static_cast<char>(data[i]);
    }
    return arrivals;
}
