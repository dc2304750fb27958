/*
 * Builds JSON values, writes them out with dump() and compares the text byte for byte with fixed
 * strings or with printf's result. Two tables drive the number and string cases, so a new case
 * there is one more row. The remaining tests build their values in place, and two of them feed the
 * dumped text back through Json::parse to show that it reads as JSON again. The tests share only
 * constant tables and can run in any order.
 */
#include "json98.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

using json98::Json;

namespace {

// A double to dump and the exact text expected, which differs from the double's own digits
// wherever float cannot hold it.
struct NumberText {
    double in;
    const char* text;
};

// Near 1234567 adjacent floats are 0.125 apart, so .891 becomes .875; near 123456789 they are 8
// apart, so the result ends in 792. 1e39 is finite as a double but exceeds the float range, hence
// null.
const NumberText number_texts[] = {
    {2.5, "2.500000"},
    {-0.0, "-0.000000"},
    {0.0, "0.000000"},
    {100.0, "100.000000"},
    {0.1, "0.100000"},
    {3.14159265358979, "3.141593"},
    {1234567.891, "1234567.875000"},
    {123456789.0, "123456792.000000"},
    {1e20, "100000002004087734272.000000"},
    {1e-7, "0.000000"},
    {-1e-7, "-0.000000"},
    {-2.5, "-2.500000"},
    // Ties at the sixth decimal go to the even digit, as printf rounds them.
    {0.0078125, "0.007812"},
    {0.0234375, "0.023438"},
    {5e-7, "0.000000"},
    {5.1e-7, "0.000001"},
    {0.9999999, "1.000000"},
    {static_cast<double>(std::numeric_limits<float>::denorm_min()), "0.000000"},
    {-static_cast<double>(std::numeric_limits<float>::max()),
     "-340282346638528859811704183484516925440.000000"},
    {16777216.0, "16777216.000000"},
    {4294967296.0, "4294967296.000000"},
    {1e30, "1000000015047466219876688855040.000000"},
    // Non-finite numbers have no JSON text.
    {1e39, "null"},
    {-1e39, "null"},
    {std::numeric_limits<double>::infinity(), "null"},
    {-std::numeric_limits<double>::infinity(), "null"},
    {std::numeric_limits<double>::quiet_NaN(), "null"},
};

TEST(DumpTest, NumbersAreFixedWithSixDecimalsAfterRoundingToFloat) {
    for (const NumberText& n : number_texts) {
        SCOPED_TRACE(n.text);
        EXPECT_EQ(Json(n.in).dump(), n.text);
    }
}

TEST(DumpTest, NumbersMatchTheCLibrarysPercentF) {
    // The fixed seed repeats the same bit patterns on every run, drawn from all 32 bits, so both
    // signs and subnormals can occur.
    std::mt19937 random(20240611);
    for (int i = 0; i < 200000; ++i) {
        const std::uint32_t bits = static_cast<std::uint32_t>(random());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // Infinity minus itself is NaN, as is NaN minus itself, so this skips both; printf would
        // spell them as words where dump() writes null.
        if (!(f - f == 0.0f)) {
            continue;
        }
        // The longest text, the negated largest float, takes 47 characters: sign, 39 digits, point
        // and six decimals.
        char expected[64];
        std::snprintf(expected, sizeof expected, "%f", static_cast<double>(f));
        ASSERT_EQ(Json(static_cast<double>(f)).dump(), expected) << "bits " << bits;
    }
}

TEST(DumpTest, ScalarsAndContainers) {
    EXPECT_EQ(Json().dump(), "null");
    EXPECT_EQ(Json(true).dump(), "true");
    EXPECT_EQ(Json(false).dump(), "false");
    EXPECT_EQ(Json(std::string()).dump(), "\"\"");
    EXPECT_EQ(Json(std::vector<Json>()).dump(), "[]");
    EXPECT_EQ(Json(std::map<std::string, Json>()).dump(), "{}");
    EXPECT_EQ(Json(std::vector<Json>{Json(1.0), Json(true), Json()}).dump(),
              "[1.000000,true,null]");
    const std::map<std::string, Json> inner{{"x", Json(std::vector<Json>{Json()})}};
    EXPECT_EQ(Json(std::vector<Json>{Json(inner), Json(std::vector<Json>())}).dump(),
              "[{\"x\":[null]},[]]");
}

TEST(DumpTest, ObjectKeysComeOutInAscendingUnsignedByteOrder) {
    Json v;
    v["b"] = Json(2.0);
    v["a"] = Json(1.0);
    // 0xC3 is 195 unsigned and sorts after 'z' (122); compared as signed char it would be negative
    // and come first.
    v["\xC3\xA9"] = Json(3.0);
    v["z"] = Json(4.0);
    v["ab"] = Json(5.0);
    EXPECT_EQ(v.dump(),
              "{\"a\":1.000000,\"ab\":5.000000,\"b\":2.000000,\"z\":4.000000,"
              "\"\xC3\xA9\":3.000000}");
}

TEST(DumpTest, EscapedKeyParsesBackAsTheSameKey) {
    Json v;
    v["say \"hi\"\\\n"] = Json(true);
    const std::string text = v.dump();
    EXPECT_EQ(text, "{\"say \\\"hi\\\"\\\\\\n\":true}");
    const Json back = Json::parse(text);
    EXPECT_TRUE(back.is_valid());
    EXPECT_TRUE(back["say \"hi\"\\\n"].bool_value());
}

TEST(DumpTest, LeftoverMembersNeverAppear) {
    // One variable is reused on purpose: each assignment changes the kind of value, and the
    // earlier contents must not show in the text.
    Json v(std::map<std::string, Json>{{"a", Json(1.0)}});
    v = Json(std::string("x"));
    EXPECT_EQ(v.dump(), "\"x\"");
    v = Json(std::vector<Json>{Json(false)});
    EXPECT_EQ(v.dump(), "[false]");
    v = Json();
    EXPECT_EQ(v.dump(), "null");
}

TEST(DumpTest, OutputIsValidJsonEvenWithNonFiniteNumbers) {
    const Json v(std::vector<Json>{Json(std::numeric_limits<double>::infinity()),
                                   Json(std::numeric_limits<double>::quiet_NaN()), Json(1.0)});
    EXPECT_EQ(v.dump(), "[null,null,1.000000]");
    EXPECT_TRUE(Json::parse(v.dump()).is_valid());
}

struct EncodeCase {
    std::string in;
    std::string out;  // between the quotes
};

// Only the exact sequences E2 80 A8 and E2 80 A9 are escaped; cut-off or differing ones pass
// through unchanged, as do 0x7F and the invalid byte 0xFF. In the last row the first E2 matches
// nothing, and the scan must still find the sequence starting at the next byte. The embedded NUL
// needs the explicit length 3, or the string would end after "a".
const EncodeCase encode_cases[] = {
    {"", ""},
    {"\t\x01/", "\\t\\u0001/"},
    {"\b\f\n\r", "\\b\\f\\n\\r"},
    {"\x1f\x7f", "\\u001f\x7f"},
    {std::string("a\0b", 3), "a\\u0000b"},
    {"\"\\", "\\\"\\\\"},
    {"caf\xC3\xA9 \xFF", "caf\xC3\xA9 \xFF"},
    {"\xE2\x80\xA8", "\\u2028"},
    {"a\xE2\x80\xA9z", "a\\u2029z"},
    {"\xE2\x80\xA8\xE2\x80\xA9", "\\u2028\\u2029"},
    {"\xE2\x80\x41", "\xE2\x80\x41"},
    {"\xE2\x82\xAC", "\xE2\x82\xAC"},
    {"x\xE2", "x\xE2"},
    {"x\xE2\x80", "x\xE2\x80"},
    {"\xE2\xE2\x80\xA8", "\xE2\\u2028"},
};

TEST(DumpTest, EncodeEscapesControlBytesQuotesAndLineSeparators) {
    for (const EncodeCase& c : encode_cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(json98::encode(c.in), "\"" + c.out + "\"");
        // dump() must quote and escape a string value exactly as encode() does.
        EXPECT_EQ(Json(c.in).dump(), "\"" + c.out + "\"");
    }
}

}  // namespace
