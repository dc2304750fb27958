// The engine-form records as the Windows x64 module builds them: `long` has 32
// bits, but the date fields are 64-bit and keep whole milliseconds, and TCHAR has 16, so
// characters outside the Basic Multilingual Plane become surrogate pairs in
// their FStrings and UTF-8 again on the way out.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include "VelmoraIAPRecords.h"
#include "json98.h"

// Both tests build records from JSON objects and compare the fields with exact expected values.
// One sends a table of numbers through the date fields of two record types; the other sends UTF-8
// text through a string field and back. The build stops if either width differs, because the
// boundary cases and UTF-16 units below assume it.
static_assert(sizeof(long) == 4, "Windows x64 is LLP64");
static_assert(sizeof(TCHAR) == 2, "TCHAR is a UTF-16 code unit on Windows");

namespace {

using json98::Json;
using Object = std::map<std::string, Json>;
using Units = std::basic_string<TCHAR>;
using velmora::ConsumeVo;
using velmora::OwnedProductVo;
using velmora::PurchaseVo;

// Expected for NaN and for 2^63, which is one past the int64 maximum, as well as for the genuine
// minimum, so this result alone cannot tell them apart.
const std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

struct DateCase {
    const char* name;
    Json number;
    std::int64_t expected;
};

// Fractions are cut toward zero, so -3.7 gives -3, not -4. 2147483648 is the first value that a
// 32-bit long cannot hold.
TEST(Win64RecordsTest, DateFieldsTakeTheSixtyFourBitConversionDespiteThirtyTwoBitLong) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DateCase cases[] = {
        {"12.9", Json(12.9), 12},
        {"-3.7", Json(-3.7), -3},
        {"largest long", Json(2147483647.0), 2147483647},
        {"smallest long", Json(-2147483648.0), -2147483648LL},
        {"just above long", Json(2147483648.0), 2147483648LL},
        {"3e10", Json(3e10), 30000000000LL},
        {"-3e10", Json(-3e10), -30000000000LL},
        {"smallest int64", Json(-9223372036854775808.0), kInt64Min},
        {"2^63", Json(9223372036854775808.0), kInt64Min},
        {"NaN", Json(nan), kInt64Min},
        {"parsed milliseconds", Json::parse("1734567890123"), 1734567890123LL},
        {"parsed milliseconds of 2026", Json::parse("1797854393638"), 1797854393638LL},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys carry the same number, so one item serves both record types.
        const Json item(Object{{"mPurchaseDate", c.number}, {"mSubscriptionEndDate", c.number}});
        const OwnedProductVo owned(item);
        EXPECT_EQ(owned.mPurchaseDate, c.expected);
        EXPECT_EQ(owned.mSubscriptionEndDate, c.expected);
        EXPECT_EQ(PurchaseVo(item).mPurchaseDate, c.expected);
    }
}

struct TextCase {
    const char* utf8;
    Units units;
};

TEST(Win64RecordsTest, TextOutsideTheBasicPlaneIsHeldAsSurrogatePairs) {
    // For U+1F600, subtracting 0x10000 leaves 0xF600: its upper ten bits, 0x3D, give 0xD83D and
    // its lower ten, 0x200, give 0xDE00. U+FFFF still fits one unit.
    const TextCase cases[] = {
        {"\xf0\x90\x80\x80", Units{0xD800, 0xDC00}},  // U+10000
        {"\xf0\x9f\x98\x80", Units{0xD83D, 0xDE00}},  // U+1F600
        {"\xf4\x8f\xbf\xbf", Units{0xDBFF, 0xDFFF}},  // U+10FFFF
        {"a\xef\xbf\xbf\xf0\x9f\x98\x80z", Units{0x61, 0xFFFF, 0xD83D, 0xDE00, 0x7A}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.utf8);
        const ConsumeVo record(Json(Object{{"mStatusString", Json(std::string(c.utf8))}}));
        EXPECT_EQ(Units(*record.mStatusString), c.units);
        // The std::string copies the converted text while the temporary converter is alive, and
        // makes the comparison by content.
        EXPECT_EQ(std::string(TCHAR_TO_UTF8(*record.mStatusString)), c.utf8);
    }
}

}  // namespace
