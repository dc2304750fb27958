#pragma once
// IWYU pragma: private

// json98's number conversions, independent of the locale and of the C
// runtime's conversion of out-of-range values. Internal: for json98 and the
// units built on its reader, not for callers of json98.h.

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace json98 {
namespace numbers {

// Truncates toward zero. NaN and values whose truncation T cannot hold give
// T's minimum, the same answer the hardware conversion gives on x86.
template <typename T>
T truncate_to(double d) {
    const double lowest = static_cast<double>(std::numeric_limits<T>::min());
    // For a 64-bit T, lowest - 1.0 rounds to lowest; lowest itself maps to the
    // minimum on either branch.
    if (d > lowest - 1.0 && d < -lowest) {
        return static_cast<T>(d);
    }
    return std::numeric_limits<T>::min();
}

// The nearest float; beyond the float range an infinity of the same sign.
inline float to_float(double d) {
    // Halfway between the largest float and 2^128: from here on the nearest
    // float is an infinity (the tie goes to it, as its mantissa is even).
    const double overflow =
        static_cast<double>(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);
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

// Reads a validated number text to the nearest float, as sscanf's "%f" does.
// strtof honours the locale's decimal point, so the full stop is swapped for
// it: a game that sets a locale with a decimal comma still reads 0.99.
inline float read_float(const char* text, std::size_t length) {
    const char* point = std::localeconv()->decimal_point;
    if (point == nullptr || *point == '\0') {
        point = ".";
    }
    std::string buffer;
    buffer.reserve(length + 8);
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '.') {
            buffer += point;
        } else {
            buffer += text[i];
        }
    }
    // Overflow and underflow set ERANGE; that is no business of the caller.
    const int saved_errno = errno;
    const float value = std::strtof(buffer.c_str(), nullptr);
    errno = saved_errno;
    return value;
}

// The value of a validated JSON number text. Integers of at most 15 digits
// are exact in a double's 53-bit mantissa and read as such; every other
// number is read at single precision.
inline double read_number(const char* text, std::size_t length, bool integer) {
    if (integer && length <= 15) {
        std::size_t i = 0;
        const bool negative = text[0] == '-';
        if (negative) {
            ++i;
        }
        std::uint64_t magnitude = 0;
        for (; i < length; ++i) {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
        }
        const double value = static_cast<double>(magnitude);
        return negative ? -value : value;
    }
    return static_cast<double>(read_float(text, length));
}

}  // namespace numbers
}  // namespace json98
