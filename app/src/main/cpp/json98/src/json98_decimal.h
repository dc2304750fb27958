#pragma once
// IWYU pragma: private

// json98's reading of number texts: an exact decimal-to-float conversion of
// its own, independent of the C library and its locale. Internal to json98's
// reader.
//
// A float is the nearest to the text's exact value, ties to the even
// mantissa, subnormals included, an infinity beyond the largest float: what
// strtof gives in the "C" locale. Short texts (digits below 2^24, a power of
// ten up to 10^10) take one correctly rounded float operation on exact
// operands; integers exact in a double round once, to the float. Any other
// text is settled by comparing its exact value with the midpoints between
// floats, in integers: no text is rounded twice.

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace json98 {
namespace numbers {
namespace decimal {

// An unsigned integer of fixed capacity, enough for every comparison below
// (the largest is under 600 bits).
class BigInteger {
  public:
    BigInteger() : size(0) {}

    explicit BigInteger(std::uint64_t value) : size(0) {
        while (value != 0) {
            limbs[size++] = static_cast<std::uint32_t>(value);
            value >>= 32;
        }
    }

    void multiply_add(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint64_t product = static_cast<std::uint64_t>(limbs[i]) * factor + carry;
            limbs[i] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            push(static_cast<std::uint32_t>(carry));
        }
    }

    void multiply_by_power_of_5(std::size_t exponent) {
        // 5^13 is the largest power of 5 in 32 bits.
        static const std::uint32_t powers[] = {1,       5,        25,        125,       625,
                                               3125,    15625,    78125,     390625,    1953125,
                                               9765625, 48828125, 244140625, 1220703125};
        while (exponent >= 13) {
            multiply_add(powers[13], 0);
            exponent -= 13;
        }
        if (exponent != 0) {
            multiply_add(powers[exponent], 0);
        }
    }

    void shift_left(std::size_t bits) {
        if (size == 0) {
            return;
        }
        const std::size_t words = bits / 32;
        const unsigned rest = static_cast<unsigned>(bits % 32);
        if (rest != 0) {
            std::uint32_t carry = 0;
            for (std::size_t i = 0; i < size; ++i) {
                const std::uint32_t limb = limbs[i];
                limbs[i] = (limb << rest) | carry;
                carry = limb >> (32 - rest);
            }
            if (carry != 0) {
                push(carry);
            }
        }
        if (words != 0) {
            if (size + words > capacity) {
                std::abort();
            }
            std::memmove(limbs + words, limbs, size * sizeof limbs[0]);
            std::memset(limbs, 0, words * sizeof limbs[0]);
            size += words;
        }
    }

    // -1, 0 or 1 as this is below, equal to or above other.
    int compare(const BigInteger& other) const {
        if (size != other.size) {
            return size < other.size ? -1 : 1;
        }
        for (std::size_t i = size; i-- > 0;) {
            if (limbs[i] != other.limbs[i]) {
                return limbs[i] < other.limbs[i] ? -1 : 1;
            }
        }
        return 0;
    }

  private:
    static const std::size_t capacity = 40;

    void push(std::uint32_t limb) {
        if (size == capacity) {
            std::abort();
        }
        limbs[size++] = limb;
    }

    std::uint32_t limbs[capacity];
    std::size_t size;
};

// The text's digits as they matter for rounding: up to max_digits
// significant digits, then one more digit 1 standing for any nonzero digits
// cut off. A midpoint between two floats has at most 113 significant digits,
// so the stand-in falls on the same side of every midpoint as the text.
struct Digits {
    static const std::size_t max_digits = 125;

    char digit[max_digits + 1];
    std::size_t count;
    // The value is digit[0..count) as an integer times 10^exponent.
    long long exponent;
};

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a validated JSON number's magnitude (the text after any '-').
inline void read_digits(const char* p, const char* end, Digits& out) {
    out.count = 0;
    long long exponent = 0;
    bool cut = false;
    // Digits before the point that were cut off raise the exponent; digits
    // after it that were kept lower it.
    for (; p != end && is_digit(*p); ++p) {
        if (out.count == 0 && *p == '0') {
            continue;
        }
        if (out.count < Digits::max_digits) {
            out.digit[out.count++] = *p;
        } else {
            cut = cut || *p != '0';
            ++exponent;
        }
    }
    if (p != end && *p == '.') {
        for (++p; p != end && is_digit(*p); ++p) {
            if (out.count == 0 && *p == '0') {
                --exponent;
                continue;
            }
            if (out.count < Digits::max_digits) {
                out.digit[out.count++] = *p;
                --exponent;
            } else {
                cut = cut || *p != '0';
            }
        }
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        // Far beyond any float either way; the bound keeps the sum exact.
        long long written = 0;
        for (; p != end && is_digit(*p); ++p) {
            if (written < 1000000000LL) {
                written = written * 10 + (*p - '0');
            }
        }
        exponent += negative ? -written : written;
    }
    if (cut) {
        out.digit[out.count++] = '1';
        --exponent;
    }
    out.exponent = exponent;
}

// The exact value of a float's bit pattern b (b up to the infinity's, read
// as 2^128) is mantissa * 2^binary_exponent.
inline void value_of_bits(std::uint32_t b, std::uint64_t& mantissa, int& binary_exponent) {
    const std::uint32_t field = b >> 23;
    mantissa = b & 0x7fffff;
    if (field == 0) {
        binary_exponent = -149;
    } else {
        mantissa |= 0x800000;
        binary_exponent = static_cast<int>(field) - 150;
    }
}

// -1, 0 or 1 as digits * 10^exponent is below, at or above the midpoint
// between the floats of bit patterns b and b + 1.
inline int compare_with_midpoint(const Digits& d, std::uint32_t b) {
    std::uint64_t mantissa;
    int binary_exponent;
    value_of_bits(b, mantissa, binary_exponent);
    // The midpoint is (2 * mantissa + 1) * 2^(binary_exponent - 1).
    const long long two = static_cast<long long>(binary_exponent) - 1;
    const long long ten = d.exponent;
    BigInteger text;
    for (std::size_t i = 0; i < d.count; ++i) {
        text.multiply_add(10, static_cast<std::uint32_t>(d.digit[i] - '0'));
    }
    BigInteger midpoint(2 * mantissa + 1);
    // text * 2^ten * 5^ten against midpoint * 2^two, both made integers.
    if (ten >= 0) {
        text.multiply_by_power_of_5(static_cast<std::size_t>(ten));
    } else {
        midpoint.multiply_by_power_of_5(static_cast<std::size_t>(-ten));
    }
    if (ten > two) {
        text.shift_left(static_cast<std::size_t>(ten - two));
    } else {
        midpoint.shift_left(static_cast<std::size_t>(two - ten));
    }
    return text.compare(midpoint);
}

inline float float_of_bits(std::uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

inline std::uint32_t bits_of_float(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

const std::uint32_t infinity_bits = 0x7f800000;

// The nearest float to a magnitude of 10^-46 to 10^39, starting from a
// guess near it: the guess moves until the value lies between the midpoints
// on either side, a midpoint itself going to the even pattern.
inline float settle(const Digits& d, std::uint32_t b) {
    for (;;) {
        if (b < infinity_bits) {
            const int above = compare_with_midpoint(d, b);
            if (above > 0 || (above == 0 && (b & 1) != 0)) {
                ++b;
                continue;
            }
        }
        if (b > 0) {
            const int below = compare_with_midpoint(d, b - 1);
            if (below < 0 || (below == 0 && (b & 1) != 0)) {
                --b;
                continue;
            }
        }
        return float_of_bits(b);
    }
}

// Exact powers of ten as doubles.
inline double power_of_ten(int n) {
    static const double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return exact[n];
}

// A guess within a few units of the double's last place, for settle().
inline double approximate(const Digits& d) {
    double value = 0.0;
    const std::size_t used = d.count < 19 ? d.count : 19;
    std::uint64_t leading = 0;
    for (std::size_t i = 0; i < used; ++i) {
        leading = leading * 10 + static_cast<std::uint64_t>(d.digit[i] - '0');
    }
    value = static_cast<double>(leading);
    long long exponent = d.exponent + static_cast<long long>(d.count - used);
    while (exponent > 22) {
        value *= 1e22;
        exponent -= 22;
    }
    while (exponent < -22) {
        value /= 1e22;
        exponent += 22;
    }
    return exponent >= 0 ? value * power_of_ten(static_cast<int>(exponent))
                         : value / power_of_ten(static_cast<int>(-exponent));
}

}  // namespace decimal

// The nearest float to a validated JSON number text.
inline float decimal_to_float(const char* text, std::size_t length) {
    using namespace decimal;
    const char* const end = text + length;
    const bool negative = length != 0 && text[0] == '-';
    Digits d;
    read_digits(negative ? text + 1 : text, end, d);
    float magnitude;
    // The decade of the value: it lies in [10^lead, 10^(lead + 1)).
    const long long lead = d.exponent + static_cast<long long>(d.count) - 1;
    if (d.count == 0 || lead < -46) {
        // Below half the smallest subnormal float (about 7.0e-46).
        magnitude = 0.0f;
    } else if (lead >= 39) {
        // Above the largest float's upper midpoint (about 3.4e38).
        magnitude = float_of_bits(infinity_bits);
    } else {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
        // Fast only where one rounding gives the float: digits below 2^24 and
        // a power of ten up to 10^10 are exact floats, and one correctly
        // rounded float operation on them is the nearest float. (A double
        // operation rounded to float again would round twice, one float step
        // off for texts near a midpoint.) Where floats are kept wider (x87),
        // every text goes the exact way instead.
        if (d.count <= 8 && d.exponent >= -10 && d.exponent <= 10) {
            std::uint32_t digits = 0;
            for (std::size_t i = 0; i < d.count; ++i) {
                digits = digits * 10 + static_cast<std::uint32_t>(d.digit[i] - '0');
            }
            if (digits < (1u << 24)) {
                const float value = static_cast<float>(digits);
                const float power = static_cast<float>(
                    power_of_ten(static_cast<int>(d.exponent >= 0 ? d.exponent : -d.exponent)));
                const float rounded = d.exponent >= 0 ? value * power : value / power;
                return negative ? -rounded : rounded;
            }
        }
        // An integer exact in a double: its one rounding is to the float.
        if (d.count <= 15 && d.exponent > 0 && d.exponent <= 22) {
            std::uint64_t digits = 0;
            for (std::size_t i = 0; i < d.count; ++i) {
                digits = digits * 10 + static_cast<std::uint64_t>(d.digit[i] - '0');
            }
            const double scaled =
                static_cast<double>(digits) * power_of_ten(static_cast<int>(d.exponent));
            if (scaled < 9007199254740992.0) {
                const float rounded = static_cast<float>(scaled);
                return negative ? -rounded : rounded;
            }
        }
#endif
        const double guess = approximate(d);
        std::uint32_t start = infinity_bits;
        if (guess < 3.5e38) {
            start = bits_of_float(static_cast<float>(guess));
        }
        magnitude = settle(d, start > infinity_bits ? infinity_bits : start);
    }
    return negative ? -magnitude : magnitude;
}

// The value of a validated JSON number text. Integers of at most 15
// characters are exact in a double's 53-bit mantissa and read as such;
// every other number is read at single precision.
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
    return static_cast<double>(decimal_to_float(text, length));
}

}  // namespace numbers
}  // namespace json98
