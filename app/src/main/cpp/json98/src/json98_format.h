#pragma once

// Writing numbers: the serializer's text of a number, exactly and without
// the C runtime or the locale, beside their reading (json98_numbers.h,
// json98_decimal.h). Standard C++ only; the engine module compiles it with
// json98.cpp.

#include <cstdint>
#include <cstring>
#include <string>

namespace json98 {
namespace numbers {

// The decimal digits of v.
inline void append_decimal(std::uint64_t v, std::string& out) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) {
        out += digits[--n];
    }
}

// The decimal digits of mantissa * 2^exponent, at most 2^128.
inline void append_big_decimal(std::uint32_t mantissa, int exponent, std::string& out) {
    std::uint32_t limbs[5] = {0, 0, 0, 0, 0};
    const std::uint64_t shifted = static_cast<std::uint64_t>(mantissa) << (exponent % 32);
    limbs[exponent / 32] = static_cast<std::uint32_t>(shifted);
    limbs[exponent / 32 + 1] = static_cast<std::uint32_t>(shifted >> 32);

    std::uint32_t groups[6];
    int count = 0;
    int top = 4;
    for (;;) {
        std::uint64_t rem = 0;
        for (int i = top; i >= 0; --i) {
            const std::uint64_t cur = (rem << 32) | limbs[i];
            limbs[i] = static_cast<std::uint32_t>(cur / 1000000000);
            rem = cur % 1000000000;
        }
        groups[count++] = static_cast<std::uint32_t>(rem);
        while (top > 0 && limbs[top] == 0) {
            --top;
        }
        if (top == 0 && limbs[0] == 0) {
            break;
        }
    }
    append_decimal(groups[--count], out);
    while (count > 0) {
        const std::uint32_t group = groups[--count];
        for (std::uint32_t scale = 100000000; scale != 0; scale /= 10) {
            out += static_cast<char>('0' + group / scale % 10);
        }
    }
}

// printf's "%f" of a float widened to double, done exactly here so that the
// text is the same on every C runtime and in every locale: fixed notation,
// six decimals, ties rounded to even, a sign for negative zero.
inline void append_number(float f, std::string& out) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const int exponent_field = static_cast<int>((bits >> 23) & 0xFF);
    std::uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent_field == 0xFF) {
        // Infinity and NaN have no JSON text.
        out += "null";
        return;
    }
    int exponent = -149;
    if (exponent_field != 0) {
        mantissa |= 0x800000;
        exponent = exponent_field - 150;
    }
    if (bits >> 31) {
        out += '-';
    }
    if (exponent >= 0) {
        append_big_decimal(mantissa, exponent, out);
        out += ".000000";
        return;
    }
    // mantissa * 10^6 / 2^shift, rounded; mantissa * 10^6 is below 2^44.
    const int shift = -exponent;
    const std::uint64_t scaled = static_cast<std::uint64_t>(mantissa) * 1000000;
    std::uint64_t micros = 0;
    if (shift < 64) {
        micros = scaled >> shift;
        const std::uint64_t rem = scaled & ((std::uint64_t(1) << shift) - 1);
        const std::uint64_t half = std::uint64_t(1) << (shift - 1);
        if (rem > half || (rem == half && (micros & 1) != 0)) {
            ++micros;
        }
    }
    append_decimal(micros / 1000000, out);
    out += '.';
    const std::uint64_t fraction = micros % 1000000;
    for (std::uint64_t scale = 100000; scale != 0; scale /= 10) {
        out += static_cast<char>('0' + fraction / scale % 10);
    }
}

}  // namespace numbers
}  // namespace json98
