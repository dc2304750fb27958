// The entry points' UTF-16 conversion, both forms, against the reference:
// the unit's modified UTF-8 as JNI defines it (each code unit on its own,
// U+0000 as C0 80), then made standard as the entry points once did.

#include "Utf16ToUtf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

using Form = velmora::Utf16ToUtf8Form;
using NamedForm = velmora::NamedUtf16ToUtf8Form;

// Every form the processor runs, and the dispatching entry.
std::vector<NamedForm> allForms() {
    std::size_t count = 0;
    const NamedForm* const forms = velmora::utf16ToUtf8Forms(count);
    std::vector<NamedForm> all(forms, forms + count);
    all.push_back({"dispatched", &velmora::utf16ToUtf8});
    return all;
}

const std::vector<NamedForm> forms = allForms();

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

// Every code unit; under memcheck (tools/run-valgrind.sh sets
// VELMORA_UTF16_UNIT_STRIDE) every STRIDE-th one and those beside each edge
// of the encodings: the tests prove bytes, which the native run does whole.
std::vector<std::uint32_t> unitsToTry() {
    const char* const setting = std::getenv("VELMORA_UTF16_UNIT_STRIDE");
    const long stride = setting != nullptr ? std::strtol(setting, nullptr, 10) : 1;
    std::vector<std::uint32_t> units;
    for (std::uint32_t unit = 0; unit <= 0xFFFF; unit += stride > 1 ? stride : 1) {
        units.push_back(unit);
    }
    if (stride > 1) {
        for (const std::uint32_t edge :
             {0x0u, 0x80u, 0x800u, 0xD800u, 0xDC00u, 0xE000u, 0x10000u}) {
            for (std::uint32_t unit = edge >= 2 ? edge - 2 : 0; unit < edge + 2 && unit <= 0xFFFF;
                 ++unit) {
                units.push_back(unit);
            }
        }
    }
    return units;
}

const std::vector<std::uint32_t> codeUnits = unitsToTry();

// Every code unit, alone and at the places around the vector blocks of 16
// units (first, last of a block, first of the next) in ASCII text.
TEST(Utf16ToUtf8Test, EveryCodeUnitAtEveryPlaceAroundABlockGivesTheReferenceBytes) {
    for (const NamedForm& form : forms) {
        SCOPED_TRACE(form.name);
        int mismatches = 0;
        for (const std::uint32_t unit : codeUnits) {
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

TEST(Utf16ToUtf8Test, TheProcessorsVectorFormsAreAllTested) {
    std::vector<std::string> names;
    for (const NamedForm& form : forms) {
        names.push_back(form.name);
    }
#if defined(__SSE2__)
    EXPECT_NE(std::find(names.begin(), names.end(), "sse2"), names.end());
#if defined(__SSSE3__)
    EXPECT_NE(std::find(names.begin(), names.end(), "ssse3"), names.end());
#endif
#endif
#if defined(__ARM_NEON) && defined(__aarch64__)
    EXPECT_NE(std::find(names.begin(), names.end(), "neon"), names.end());
#endif
    EXPECT_EQ(names.front(), "scalar");
}

// Every code unit at every place of a block of 16 and of the tail of 8,
// among neighbours of each kind the vector forms tell apart: one-, two- and
// three-byte characters (the block's own form differs for each mix), so a
// wrong slot or length in a shuffle shows.
TEST(Utf16ToUtf8Test, EveryCodeUnitAtEveryPlaceAmongEachKindOfNeighbourGivesTheReferenceBytes) {
    const std::uint16_t neighbours[] = {u'a', 0x00E9, 0x65E5, 0x0000, 0x07FF, 0x0800, 0xFFFF};
    for (const NamedForm& form : forms) {
        SCOPED_TRACE(form.name);
        int mismatches = 0;
        for (const std::uint16_t neighbour : neighbours) {
            for (const std::uint32_t unit : codeUnits) {
                // 16 + 8 + 3: a block, a tail half and a scalar rest.
                for (const std::size_t place : {0u, 3u, 4u, 7u, 8u, 12u, 15u, 16u, 20u, 23u, 24u}) {
                    std::vector<std::uint16_t> units(27, neighbour);
                    units[place] = static_cast<std::uint16_t>(unit);
                    if (converted(form.convert, units) != expected(units) && ++mismatches < 5) {
                        ADD_FAILURE() << "unit " << std::hex << unit << " at " << std::dec << place
                                      << " among " << std::hex << neighbour;
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// Surrogates, lone and paired, at every place from 0 to 40 in texts of the
// three widths: a pair across the halves of a block, across blocks, into the
// tail, a high one last, a low one first.
TEST(Utf16ToUtf8Test, SurrogatesAtEveryPlaceInTextsOfEachWidthGiveTheReferenceBytes) {
    const std::uint16_t fillers[] = {u'a', 0x00E9, 0x65E5};
    const std::vector<std::vector<std::uint16_t>> insertions = {
        {0xD83D, 0xDE00},
        {0xD800},
        {0xDC00},
        {0xDBFF},
        {0xDFFF},
        {0xDE00, 0xD83D},
        {0xD83D, 0xD83D, 0xDE00},
        {0xD83D, 0xDE00, 0xDE00},
    };
    for (const NamedForm& form : forms) {
        SCOPED_TRACE(form.name);
        for (const std::uint16_t filler : fillers) {
            for (const std::vector<std::uint16_t>& insertion : insertions) {
                for (std::size_t length = insertion.size(); length <= 40; ++length) {
                    for (std::size_t place = 0; place + insertion.size() <= length; ++place) {
                        std::vector<std::uint16_t> units(length, filler);
                        std::copy(insertion.begin(), insertion.end(), units.begin() + place);
                        ASSERT_EQ(converted(form.convert, units), expected(units))
                            << "length " << length << ", place " << place << ", filler " << std::hex
                            << filler << ", first " << insertion[0];
                    }
                }
            }
        }
    }
}

// Random texts of every length from 0 to 64, from units that stress the
// conversion: ASCII, U+0000, two- and three-byte characters, high and low
// surrogates alone, and pairs; and texts with a surrogate only now and then,
// whose blocks take the vector forms' paths for characters beyond ASCII.
TEST(Utf16ToUtf8Test, RandomTextsOfEveryLengthUpTo64GiveTheReferenceBytes) {
    std::mt19937 random(20270102);
    std::uniform_int_distribution<int> kind(0, 7);
    std::uniform_int_distribution<int> rarely(0, 63);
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
            default: {
                // Any unit; outside the surrogates when drawn for a text
                // with few of them.
                std::uint16_t unit = static_cast<std::uint16_t>(any(random));
                while (k == 6 && (unit & 0xF800) == 0xD800) {
                    unit = static_cast<std::uint16_t>(any(random));
                }
                return unit;
            }
        }
    };
    for (const NamedForm& form : forms) {
        SCOPED_TRACE(form.name);
        for (std::size_t length = 0; length <= 64; ++length) {
            for (int n = 0; n < 600; ++n) {
                const bool fewSurrogates = n % 2 == 1;
                std::vector<std::uint16_t> units;
                while (units.size() < length) {
                    int k = kind(random);
                    if (fewSurrogates && (k == 4 || k == 5 || k == 7) && rarely(random) != 0) {
                        k = 6;
                    }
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
