// json98's own decimal-to-float reading against the C library's strtof in the
// "C" locale, bit for bit (signed zeros and infinities included), and the
// numbers and dates the reader gives against the conversion it replaced
// (strtof with the locale's decimal point swapped in). Inputs: a table of
// boundaries, then generated texts: random decimals, the exact midpoints
// between adjacent floats with their neighbours on either side (up to 200
// digits), midpoints with every count of significant digits from 9 to 20,
// shortest and longer round-trip forms, and integers as dates.
//
// VELMORA_DECIMAL_CASES sets the generated inputs per family (default
// 500000: some 1.5 million inputs, seconds on the host and under 30 s under
// an emulator); VELMORA_DECIMAL_SEED the seed. The long run, by hand:
//   VELMORA_DECIMAL_CASES=50000000 build/host/tests/json98/json98_decimal_test
#include "json98_decimal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "json98_numbers.h"

namespace {

std::uint32_t bitsOf(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

std::uint64_t bitsOf(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

float floatOf(std::uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

// The conversion the reader used before: strtof after the text's full stop
// is swapped for the locale's decimal point.
double previousReadNumber(const std::string& text, bool integer) {
    if (integer && text.size() <= 15) {
        std::size_t i = text[0] == '-' ? 1 : 0;
        std::uint64_t magnitude = 0;
        for (; i < text.size(); ++i) {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
        }
        const double value = static_cast<double>(magnitude);
        return text[0] == '-' ? -value : value;
    }
    const char* point = std::localeconv()->decimal_point;
    std::string swapped;
    for (char c : text) {
        if (c == '.') {
            swapped += point;
        } else {
            swapped += c;
        }
    }
    const int saved = errno;
    const float value = std::strtof(swapped.c_str(), nullptr);
    errno = saved;
    return value;
}

bool isInteger(const std::string& text) {
    return text.find_first_of(".eE") == std::string::npos;
}

std::size_t casesPerFamily() {
    const char* set = std::getenv("VELMORA_DECIMAL_CASES");
    return set != nullptr ? std::strtoull(set, nullptr, 10) : 500000;
}

std::uint64_t seed() {
    const char* set = std::getenv("VELMORA_DECIMAL_SEED");
    return set != nullptr ? std::strtoull(set, nullptr, 10) : 20261221;
}

// Counts the inputs and reports the first few that differ.
class Differential {
  public:
    void check(const std::string& text) {
        ++checked;
        const int saved = errno;
        const float want = std::strtof(text.c_str(), nullptr);
        errno = saved;
        const float got = json98::numbers::decimal_to_float(text.data(), text.size());
        if (bitsOf(got) != bitsOf(want)) {
            fail(text, "float", got, want);
            return;
        }
        const bool integer = isInteger(text);
        const double number = json98::numbers::read_number(text.data(), text.size(), integer);
        const double previous = previousReadNumber(text, integer);
        if (bitsOf(number) != bitsOf(previous)) {
            fail(text, "number", number, previous);
            return;
        }
        if (json98::numbers::truncate_to<std::int64_t>(number) !=
            json98::numbers::truncate_to<std::int64_t>(previous)) {
            fail(text, "date", number, previous);
        }
    }

    std::size_t checked = 0;
    std::size_t failures = 0;

  private:
    void fail(const std::string& text, const char* what, double got, double want) {
        if (++failures <= 10) {
            ADD_FAILURE() << what << " of \"" << text << "\": got " << got << " (" << std::hexfloat
                          << got << "), want " << want << " (" << want << ")" << std::defaultfloat;
        }
    }
};

// printf's exponent form ("1.5e+07") is a JSON number.
std::string printed(const char* format, double value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

TEST(Json98Decimal, BoundariesReadAsStrtofDoes) {
    const char* const cases[] = {
        "0",
        "-0",
        "0.0",
        "-0.0",
        "0e0",
        "-0E+7",
        "0.99",
        "4.99",
        "3.49",
        "1200",
        "160",
        "1",
        "-1",
        "0.1",
        "0.5",
        "1.5",
        "2.5",
        "16777216",
        "16777217",
        "16777218",
        "16777219",
        "33554431",
        "33554433",
        "0.000001",
        "123456789012",
        "1712345678901",
        "9007199254740993",
        "1234567890123456",
        "12345678901234567890",
        "-9223372036854775808",
        "18446744073709551616",
        "99999999999999999999999",
        // The largest float, the midpoint above it (ties to the infinity),
        // and both sides of that midpoint.
        "3.4028234663852886e38",
        "340282346638528859811704183484516925440",
        "340282356779733661637539395458142568448",
        "340282356779733661637539395458142568447.999",
        "340282356779733661637539395458142568448.001",
        "3.5e38",
        "1e39",
        "-1e39",
        "1e400",
        "1e99999999999999999999",
        // The smallest subnormal, half of it (ties to zero) and both sides.
        "1.401298464324817e-45",
        "1e-45",
        "1.4e-45",
        "7e-46",
        "7.1e-46",
        "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743"
        "319094181060791015625e-46",
        "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743"
        "319094181060791015626e-46",
        "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743"
        "319094181060791015624e-46",
        "1e-46",
        "1e-50",
        "-1e-99999999999999999999",
        // The smallest normal float and the largest subnormal around it.
        "1.17549435e-38",
        "1.1754942e-38",
        "1.17549421069244107548702944484928734882705242874589"
        "333385717453232840327e-38",
        // Many digits: far more than any midpoint needs, cut off after the
        // first that can matter.
        "0.1000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000001",
        "1.00000005960464477539062500000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
        "1.000000059604644775390625",
        "1.0000000596046447753906249999999999999999",
        "000",
        "1.0e-0000000000000000000000000001",
        "12.34E-2",
        "5e-324",
        "2.2250738585072014e-308",
    };
    Differential d;
    for (const char* text : cases) {
        d.check(text);
    }
    // A thousand zeros after the point before the digits, and long runs of
    // digits before it.
    d.check("0." + std::string(1000, '0') + "1e1000");
    d.check("0." + std::string(1000, '0') + "1e1001");
    d.check(std::string(1000, '9') + "e-1000");
    d.check("1" + std::string(38, '0'));
    d.check("3" + std::string(38, '4'));
    EXPECT_EQ(d.failures, 0u);
}

TEST(Json98Decimal, RandomDecimalsReadAsStrtofDoes) {
    std::mt19937_64 random(seed());
    Differential d;
    const std::size_t cases = casesPerFamily();
    for (std::size_t n = 0; n < cases; ++n) {
        std::string text;
        if (random() % 4 == 0) {
            text += '-';
        }
        const int integerDigits = static_cast<int>(random() % 22);
        if (integerDigits == 0) {
            text += '0';
        } else {
            text += static_cast<char>('1' + random() % 9);
            for (int i = 1; i < integerDigits; ++i) {
                text += static_cast<char>('0' + random() % 10);
            }
        }
        if (random() % 3 != 0) {
            text += '.';
            const int fractionDigits = 1 + static_cast<int>(random() % 30);
            for (int i = 0; i < fractionDigits; ++i) {
                // Runs of zeros and nines put values near the floats.
                const unsigned r = random() % 16;
                text += static_cast<char>(r < 10 ? '0' + r : r < 13 ? '0' : '9');
            }
        }
        if (random() % 2 == 0) {
            text += random() % 2 ? 'e' : 'E';
            const unsigned sign = random() % 3;
            if (sign != 0) {
                text += sign == 1 ? '+' : '-';
            }
            text += std::to_string(random() % 70);
        }
        d.check(text);
    }
    EXPECT_EQ(d.failures, 0u);
    EXPECT_EQ(d.checked, cases);
}

// Every float's upper midpoint is a double; printed with enough digits it
// is exact, and the doubles next to it sit just below and above it.
TEST(Json98Decimal, MidpointsAndTheirNeighboursReadAsStrtofDoes) {
    std::mt19937_64 random(seed() + 1);
    Differential d;
    const std::size_t cases = casesPerFamily() / 8;
    for (std::size_t n = 0; n < cases; ++n) {
        // Uniform over bit patterns: every binade and the subnormals alike.
        const std::uint32_t b = static_cast<std::uint32_t>(random() % 0x7f7fffffu);
        const double low = floatOf(b);
        const double high = floatOf(b + 1);
        const double midpoint = (low + high) / 2;
        const char* const exact = random() % 2 ? "%.120e" : "%.200e";
        d.check(printed(exact, midpoint));
        d.check(printed(exact, std::nextafter(midpoint, 0.0)));
        d.check(printed(exact, std::nextafter(midpoint, INFINITY)));
        d.check(printed("%.8e", low));
        d.check(printed("%.9e", low));
        d.check(printed("%.16e", midpoint));
        d.check(printed("%.10e", midpoint));
        d.check(printed("-%.17e", high));
    }
    EXPECT_EQ(d.failures, 0u);
}

// Midpoints printed with every count of significant digits from 9 to 20,
// the 12 to 15 digit ones first: texts that sit a hair off a midpoint, where
// rounding to a double and then to a float goes to the wrong side. Both
// printf forms, so that prices as a store writes them ("0.6358...") come too.
TEST(Json98Decimal, MidpointsWithNineToTwentyDigitsReadAsStrtofDoes) {
    static const int digitCounts[] = {12, 13, 14, 15, 9, 10, 11, 16, 17, 18, 19, 20};
    std::mt19937_64 random(seed() + 3);
    Differential d;
    const std::size_t cases = casesPerFamily() / 8;
    for (std::size_t n = 0; n < cases; ++n) {
        // Half of them in the range of prices, the rest over every binade.
        const std::uint32_t b =
            n % 2 == 0 ? static_cast<std::uint32_t>(random() % 0x7f7fffffu)
                       : bitsOf(1e-3f) +
                             static_cast<std::uint32_t>(random() % (bitsOf(1e6f) - bitsOf(1e-3f)));
        const double midpoint = (static_cast<double>(floatOf(b)) + floatOf(b + 1)) / 2;
        for (const int count : digitCounts) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.*e", count - 1, midpoint);
            d.check(buffer);
            std::snprintf(buffer, sizeof buffer, "%.*g", count, midpoint);
            d.check(buffer);
        }
    }
    EXPECT_EQ(d.failures, 0u) << "of " << d.checked;
    EXPECT_EQ(d.checked, cases * 24);
}

// Dates: integers of every length up to 20 digits and the forms a writer
// might give them (a fraction, an exponent).
TEST(Json98Decimal, DatesReadAsBefore) {
    std::mt19937_64 random(seed() + 2);
    Differential d;
    const std::size_t cases = casesPerFamily();
    for (std::size_t n = 0; n < cases; ++n) {
        const int digits = 1 + static_cast<int>(random() % 20);
        std::string text = random() % 8 == 0 ? "-" : "";
        text += static_cast<char>('1' + random() % 9);
        for (int i = 1; i < digits; ++i) {
            text += static_cast<char>('0' + random() % 10);
        }
        const unsigned form = random() % 8;
        if (form == 0) {
            text += "." + std::to_string(random() % 1000);
        } else if (form == 1) {
            text += "e" + std::to_string(random() % 8);
        }
        d.check(text);
    }
    EXPECT_EQ(d.failures, 0u);
}

}  // namespace
