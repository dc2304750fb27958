#pragma once
// IWYU pragma: private

// json98's conversions of its numbers to narrower types, independent of the
// C runtime's conversion of out-of-range values (json98_decimal.h reads the
// texts). Internal: for json98 and the units built on its reader, not for
// callers of json98.h.

#include <cmath>
#include <cstdint>
#include <limits>

namespace json98 {
namespace numbers {

// Truncates toward zero. NaN and values whose truncation T cannot hold give
// T's minimum, the same answer the hardware conversion gives on x86.
template <typename T>
T truncate_to(double d) {
    const double lowest = static_cast<double>((std::numeric_limits<T>::min)());
    // For a 64-bit T, lowest - 1.0 rounds to lowest; lowest itself maps to the
    // minimum on either branch.
    if (d > lowest - 1.0 && d < -lowest) {
        return static_cast<T>(d);
    }
    return (std::numeric_limits<T>::min)();
}

// The nearest float; beyond the float range an infinity of the same sign.
inline float to_float(double d) {
    // Halfway between the largest float and 2^128: from here on the nearest
    // float is an infinity (the tie goes to it, as its mantissa is even).
    const double overflow =
        static_cast<double>((std::numeric_limits<float>::max)()) + std::ldexp(1.0, 103);
    if (d >= overflow) {
        return std::numeric_limits<float>::infinity();
    }
    if (d <= -overflow) {
        return -std::numeric_limits<float>::infinity();
    }
    if (d != d) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return static_cast<float>(d);
}

}  // namespace numbers
}  // namespace json98
