// The entry points' UTF-16 conversion, both forms, against the reference:
// the unit's modified UTF-8 as JNI defines it (each code unit on its own,
// U+0000 as C0 80), then made standard as the entry points once did.

#include "Utf16ToUtf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ModifiedUtf8.h"

namespace {

std::string modifiedUtf8(const std::vector<std::uint16_t>& units) {
    std::string out;
    for (const std::uint16_t u : units) {
        if (u != 0 && u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

using Form = char* (*)(const std::uint16_t*, std::size_t, char*);

struct NamedForm {
    const char* name;
    Form convert;
};

const NamedForm forms[] = {
    {"vector", &velmora::utf16ToUtf8},
    {"scalar", &velmora::utf16ToUtf8Scalar},
};

std::string converted(Form convert, const std::vector<std::uint16_t>& units) {
    // Guard bytes past the bound show a write beyond it.
    std::string out(velmora::utf8Bound(units.size()) + 8, '\x5A');
    char* const end = convert(units.data(), units.size(), &out[0]);
    const std::size_t written = static_cast<std::size_t>(end - out.data());
    EXPECT_LE(written, velmora::utf8Bound(units.size()));
    EXPECT_EQ(out.substr(velmora::utf8Bound(units.size())), std::string(8, '\x5A'));
    out.resize(written);
    return out;
}

std::string expected(const std::vector<std::uint16_t>& units) {
    return velmora::toStandardUtf8(modifiedUtf8(units));
}

// Every code unit, alone and at the places around the vector blocks of 16
// units (first, last of a block, first of the next) in ASCII text.
TEST(Utf16ToUtf8Test, EveryCodeUnitAtEveryPlaceAroundABlockGivesTheReferenceBytes) {
    for (const NamedForm& form : forms) {
        SCOPED_TRACE(form.name);
        int mismatches = 0;
        for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
            for (const std::size_t place : {0u, 1u, 15u, 16u, 17u, 31u}) {
                std::vector<std::uint16_t> units(place == 0 && unit % 2 == 0 ? 1 : 33, u'a');
                units[place] = static_cast<std::uint16_t>(unit);
                if (converted(form.convert, units) != expected(units) && ++mismatches < 5) {
                    ADD_FAILURE() << "unit " << std::hex << unit << " at " << std::dec << place;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// Random texts of every length from 0 to 64, from units that stress the
// conversion: ASCII, U+0000, two- and three-byte characters, high and low
// surrogates alone, and pairs.
TEST(Utf16ToUtf8Test, RandomTextsOfEveryLengthUpTo64GiveTheReferenceBytes) {
    std::mt19937 random(20270102);
    std::uniform_int_distribution<int> kind(0, 7);
    std::uniform_int_distribution<int> any(0, 0xFFFF);
    const auto unitOf = [&](int k) -> std::uint16_t {
        switch (k) {
            case 0:
            case 1:
                return static_cast<std::uint16_t>(any(random) % 0x80);
            case 2:
                return 0;
            case 3:
                return static_cast<std::uint16_t>(0x80 + any(random) % 0x780);
            case 4:
                return static_cast<std::uint16_t>(0xD800 + any(random) % 0x400);
            case 5:
                return static_cast<std::uint16_t>(0xDC00 + any(random) % 0x400);
            default:
                return static_cast<std::uint16_t>(any(random));
        }
    };
    for (const NamedForm& form : forms) {
        SCOPED_TRACE(form.name);
        for (std::size_t length = 0; length <= 64; ++length) {
            for (int n = 0; n < 300; ++n) {
                std::vector<std::uint16_t> units;
                while (units.size() < length) {
                    const int k = kind(random);
                    if (k == 7 && units.size() + 2 <= length) {
                        units.push_back(static_cast<std::uint16_t>(0xD800 + any(random) % 0x400));
                        units.push_back(static_cast<std::uint16_t>(0xDC00 + any(random) % 0x400));
                    } else {
                        units.push_back(unitOf(k));
                    }
                }
                ASSERT_EQ(converted(form.convert, units), expected(units))
                    << "length " << length << ", text " << n;
            }
        }
    }
}

}  // namespace
