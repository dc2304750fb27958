/*
 * Feeds JSON texts to Json::parse and compares the kind, the content and the validity flag of what
 * comes back. Failures and plain values are rows of ParseCase that run through one parameterized
 * test; exact numbers and decoded strings have tables of their own, walked by a loop inside a
 * single test. The remaining tests build their texts on the spot to reach deep nesting, repeated
 * keys, a long list and the way back through dump(). The locale test changes a setting of the
 * whole process and puts it back before it checks.
 */
#include "json98.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using json98::Json;

namespace {

// nested_arrays(2, "1") gives [[1]]. levels must not be negative: it converts to an unsigned
// count, which would become huge and make std::string throw.
std::string nested_arrays(int levels, const std::string& inner) {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

// What parse returns for one text: the kind, then for a string result its
// text (the failure message for failures) and for any other kind its dump().
struct ParseCase {
    // A std::string and not a pointer, so that rows such as std::string("1\0", 2) can carry a zero
    // byte into the parser.
    std::string input;
    Json::ValueType kind;
    std::string shown;
    // The kind alone does not tell a failure from a value: both x and "a b" give a string, the
    // first holding a message, and only this flag separates them.
    bool valid;
};

// GoogleTest finds this by argument lookup and uses it to describe a row. The cut at 40 characters
// matters for the row of 100000 nested arrays, whose text is 200000 characters long.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << "parse of \"" << c.input.substr(0, 40) << "\"";
}

class ParseTableTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTableTest, GivesTheKindTheTextAndTheValidityFlag) {
    const ParseCase& c = GetParam();
    const Json v = Json::parse(c.input);
    EXPECT_EQ(v.type(), c.kind);
    // Strings are compared raw because dump() would add quotes and escapes, which would blur the
    // exact text of a message.
    if (c.kind == Json::TYPE_STRING) {
        EXPECT_EQ(v.string_value(), c.shown);
    } else {
        EXPECT_EQ(v.dump(), c.shown);
    }
    EXPECT_EQ(v.is_valid(), c.valid);
    // A failed parse is a fresh value: nothing half-built stays behind.
    if (!c.valid && c.kind != Json::TYPE_ARRAY) {
        // [1]] is invalid yet keeps its one element, so results of array kind are left out. [1 2]
        // ends as a string and must not show the 1 that was already read.
        EXPECT_TRUE(v.array_items().empty());
    }
    if (!c.valid && c.kind != Json::TYPE_OBJECT) {
        EXPECT_TRUE(v.object_items().empty());
    }
}

const Json::ValueType NUL = Json::TYPE_NULL;
const Json::ValueType STR = Json::TYPE_STRING;

// Every failure clears the validity flag. The message of a failure inside a
// nested value, a key, the nesting limit or a missing token never reaches the
// result: those give null.
const ParseCase failures[] = {
    // Nothing to read ("unexpected end of input").
    {"", NUL, "null", false},
    {" \t\r\n", NUL, "null", false},
    {"[", NUL, "null", false},
    {"[1,", NUL, "null", false},
    {"[1, ", NUL, "null", false},
    {"{\"a\":", NUL, "null", false},
    // "expected value, got "
    {"x", STR, "expected value, got 'x' (120)", false},
    {"xy", STR, "expected value, got 'x' (120)", false},
    {"\xEF\xBB\xBFnull", STR, "expected value, got (-17)", false},
    {"\x01", STR, "expected value, got (1)", false},
    {"\x7F", STR, "expected value, got '\x7F' (127)", false},
    {"\f1", STR, "expected value, got (12)", false},
    {"]", STR, "expected value, got ']' (93)", false},
    {"[1,]", NUL, "null", false},
    {"{\"a\":}", NUL, "null", false},
    {"+1", STR, "expected value, got '+' (43)", false},
    {".5", STR, "expected value, got '.' (46)", false},
    // "parse error: expected "
    {"tru", STR, "parse error: expected true, got tru", false},
    {"t", STR, "parse error: expected true, got t", false},
    {"trUe", STR, "parse error: expected true, got trUe", false},
    {"fals", STR, "parse error: expected false, got fals", false},
    {"falsy", STR, "parse error: expected false, got falsy", false},
    {"nul", STR, "parse error: expected null, got nul", false},
    {"[nil]", NUL, "null", false},
    // Numbers.
    {"01", STR, "leading 0s not permitted in numbers", false},
    {"-01", STR, "leading 0s not permitted in numbers", false},
    {"-", STR, "invalid (0) in number", false},
    {"-x", STR, "invalid 'x' (120) in number", false},
    {"- 1", STR, "invalid ' ' (32) in number", false},
    {"1.", STR, "at least one digit required in fractional part", false},
    {"1.e5", STR, "at least one digit required in fractional part", false},
    {"1e", STR, "at least one digit required in exponent", false},
    {"1E+", STR, "at least one digit required in exponent", false},
    {"1e-x", STR, "at least one digit required in exponent", false},
    {"1234567890123456e", STR, "at least one digit required in exponent", false},
    {"[01]", NUL, "null", false},
    // Strings.
    {"\"abc", STR, "unexpected end of input in string", false},
    {"\"abc\\", STR, "unexpected end of input in string", false},
    {"\"", STR, "unexpected end of input in string", false},
    {"\"a\x01\"", STR, "unescaped (1) in string", false},
    {"\"a\nb\"", STR, "unescaped (10) in string", false},
    {std::string("\"\0\"", 3), STR, "unescaped (0) in string", false},
    {"\"\\u12G4\"", STR, "bad \\u escape: 12G4", false},
    {"\"\\u12\"", STR, "bad \\u escape: 12\"", false},
    {"\"\\u1", STR, "bad \\u escape: 1", false},
    {"\"\\u", STR, "bad \\u escape: ", false},
    {"\"\\q\"", STR, "invalid escape character 'q' (113)", false},
    {"\"\\U0041\"", STR, "invalid escape character 'U' (85)", false},
    {"\"\\\x01\"", STR, "invalid escape character (1)", false},
    {"\"\\\xC3\xA9\"", STR, "invalid escape character (-61)", false},
    {"[\"\\q\"]", NUL, "null", false},
    // Objects.
    {"{", STR, "expected '\"' in object, got (0)", false},
    {"{1:2}", STR, "expected '\"' in object, got '1' (49)", false},
    {"{\"a\":1,}", STR, "expected '\"' in object, got '}' (125)", false},
    {"{\"a\":1,", STR, "expected '\"' in object, got (0)", false},
    {"{\"a\" 1}", STR, "expected ':' in object, got '1' (49)", false},
    {"{\"a\"", STR, "expected ':' in object, got (0)", false},
    {"{\"a\":1 \"b\":2}", STR, "expected ',' in object, got '\"' (34)", false},
    {"{\"a\":1", STR, "expected ',' in object, got (0)", false},
    {"{\"a\":1]", STR, "expected ',' in object, got ']' (93)", false},
    {"{\"a\\q\":1}", NUL, "null", false},
    {"{\"\\u12\":1}", NUL, "null", false},
    {"{\"a\":{\"b\" 1}}", NUL, "null", false},
    {"{\"a\":tru}", NUL, "null", false},
    // Lists.
    {"[1", STR, "expected ',' in list, got (0)", false},
    {"[1 2]", STR, "expected ',' in list, got '2' (50)", false},
    {"[1}", STR, "expected ',' in list, got '}' (125)", false},
    {"[[1 2]]", NUL, "null", false},
    // Nesting.
    {nested_arrays(101, "1"), NUL, "null", false},
    {nested_arrays(102, ""), NUL, "null", false},
    {nested_arrays(100000, ""), NUL, "null", false},
};

// Each row becomes a test named by its index, so a row inserted in the middle renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Failures, ParseTableTest, ::testing::ValuesIn(failures));

// Numbers dump with six decimals, and object keys come out sorted whatever their order in the
// text. The nesting rows sit right at the limit: 101 arrays pass when the innermost is empty, but
// only 100 when it holds a number, because that number counts as a level too. The failures table
// has the same two shapes one level deeper.
const ParseCase successes[] = {
    {"true", Json::TYPE_BOOL, "true", true},
    {" \t\r\ntrue \n", Json::TYPE_BOOL, "true", true},
    {"false", Json::TYPE_BOOL, "false", true},
    {"null", NUL, "null", true},
    {"\"a b\"", STR, "a b", true},
    {"[1,2]", Json::TYPE_ARRAY, "[1.000000,2.000000]", true},
    {" [ 1 , [ ] , { } ] ", Json::TYPE_ARRAY, "[1.000000,[],{}]", true},
    {"{}", Json::TYPE_OBJECT, "{}", true},
    {"{\"b\":[true,null],\"a\":{\"c\":\"d\"}}", Json::TYPE_OBJECT,
     "{\"a\":{\"c\":\"d\"},\"b\":[true,null]}", true},
    {"{\"a\":1,\"a\":2}", Json::TYPE_OBJECT, "{\"a\":2.000000}", true},
    {"-0", Json::TYPE_NUMBER, "-0.000000", true},
    {nested_arrays(100, "1"), Json::TYPE_ARRAY, nested_arrays(100, "1.000000"), true},
    {nested_arrays(101, ""), Json::TYPE_ARRAY, nested_arrays(101, ""), true},
    // Trailing text: the value read, flagged invalid.
    {"true x", Json::TYPE_BOOL, "true", false},
    {"0x10", Json::TYPE_NUMBER, "0.000000", false},
    {"1\f", Json::TYPE_NUMBER, "1.000000", false},
    {"1\v", Json::TYPE_NUMBER, "1.000000", false},
    {"[1]]", Json::TYPE_ARRAY, "[1.000000]", false},
    {"{} {}", Json::TYPE_OBJECT, "{}", false},
    {"\"a\"\"b\"", STR, "a", false},
    {std::string("1\0", 2), Json::TYPE_NUMBER, "1.000000", false},
    {"1 // comment", Json::TYPE_NUMBER, "1.000000", false},
};

// The rows with trailing text run here as well, although their flag is false: they keep the value
// read, where the failures give a message or null.
INSTANTIATE_TEST_SUITE_P(Values, ParseTableTest, ::testing::ValuesIn(successes));

TEST(ParseTest, DeepObjectNestingIsBoundedLikeArrays) {
    std::string opening;
    std::string path = "k";
    for (int i = 0; i < 100; ++i) {
        opening += "{\"k\":";
        // path starts with one key, so the first turn adds nothing and the loop ends with 100 keys
        // for 100 objects.
        path += i ? "/k" : "";
    }
    const std::string closing = std::string(100, '}');
    const Json deepest = Json::parse(opening + "1" + closing);
    EXPECT_TRUE(deepest.is_valid());
    EXPECT_EQ(deepest.JsonAtPath(path).double_value(), 1.0);

    // One more object around the same text makes 101 objects plus the number, one level past the
    // limit. The result is a plain null because the failure happens inside nested values.
    const Json too_deep = Json::parse("{\"k\":" + opening + "1" + closing + "}");
    EXPECT_TRUE(too_deep.is_null());
    EXPECT_FALSE(too_deep.is_valid());
}

// Exact doubles, compared bit for bit so that the sign of zero counts.
struct NumberCase {
    const char* input;
    double value;
};

// The integer rows put the limit for exact reading at 15 characters, with the minus sign counted:
// -12345678901234 has 15 and stays exact, -123456789012345 has 16 and is rounded to a float.
// 16777217 is 2^24 + 1, which no float can hold, so the same number written with .0 comes back as
// 16777216.
const NumberCase numbers[] = {
    {"0", 0.0},
    {"-0", -0.0},
    {"7", 7.0},
    {"123456789012345", 123456789012345.0},
    {"-12345678901234", -12345678901234.0},
    {"999999999999999", 999999999999999.0},
    // Longer integers, fractions and exponents are read at single precision.
    {"1234567890123456", static_cast<double>(1234567890123456.0f)},
    {"-123456789012345", static_cast<double>(-123456789012345.0f)},
    {"16777217", 16777217.0},
    {"16777217.0", 16777216.0},
    {"0.1", 0.100000001490116119384765625},
    {"-0.0", -0.0},
    {"1e5", 100000.0},
    {"1E+2", 100.0},
    {"25e-1", 2.5},
    {"0.99", static_cast<double>(0.99f)},
    {"3.14159265358979", static_cast<double>(3.14159265358979f)},
    {"1e39", std::numeric_limits<double>::infinity()},
    {"-1e39", -std::numeric_limits<double>::infinity()},
    {"3.4028235e38", static_cast<double>(std::numeric_limits<float>::max())},
    {"1e-45", static_cast<double>(std::numeric_limits<float>::denorm_min())},
    {"1e-50", 0.0},
    {"-1e-50", -0.0},
    {"0.000000000000000000000000000000000000000000000000000000000000000000000000000125e80",
     12500.0},
};

// In the last row the digits before the exponent are worth about 1.25e-76, far below the smallest
// float. The exponent must therefore be applied before the narrowing, or the result would be 0 and
// not 12500.
TEST(ParseTest, NumbersReadExactlyOrAtSinglePrecision) {
    for (const NumberCase& c : numbers) {
        // Names the input in any failure message, since all rows share one test.
        SCOPED_TRACE(c.input);
        const Json v = Json::parse(c.input);
        EXPECT_EQ(v.type(), Json::TYPE_NUMBER);
        EXPECT_TRUE(v.is_valid());
        const double got = v.double_value();
        EXPECT_EQ(std::memcmp(&got, &c.value, sizeof got), 0) << got << " != " << c.value;
    }
}

TEST(ParseTest, NumbersIgnoreTheDecimalCommaOfTheCurrentLocale) {
    // Systems spell the same locale differently, so the first name that is installed is taken.
    const char* const names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
    // A null second argument only asks for the current name. The answer is copied because a later
    // setlocale call may overwrite the storage it points to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* chosen = nullptr;
    for (const char* name : names) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    // A number reader that follows the locale would stop at the point here and give 0 and 1.
    const Json v = Json::parse("[0.99,1.5e1]");
    // Put back before the checks, because the locale is shared by the whole process and the tests
    // that follow would inherit it.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(v[0].double_value(), static_cast<double>(0.99f));
    EXPECT_EQ(v[1].double_value(), 15.0);
}

struct StringCase {
    const char* input;  // a JSON string literal
    std::string bytes;
};

// Raw literals leave the escapes for the parser; ordinary ones put the bytes in directly, and
// bytes that are not valid UTF-8 pass through unchanged. A surrogate pair joins into one
// character: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half without its
// partner becomes three bytes of its own, and even \n between the halves keeps them apart. Some
// expected literals are split before a letter because a C++ hex escape would take a or b as
// another digit.
const StringCase strings[] = {
    {R"("\u00e9")", "\xC3\xA9"},
    {R"("\u00E9")", "\xC3\xA9"},
    {"\"\xC3\"", "\xC3"},
    {"\"\xFF\x80\"", "\xFF\x80"},
    {R"("\u0041\u007f")", "A\x7F"},
    {R"("\u07FF\u0800\uFFFF")", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
    {R"("\u0000")", std::string("\0", 1)},
    {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
    {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
    {R"("\uD800a")",
     "\xED\xA0\x80"
     "a"},
    {R"("\uD800")", "\xED\xA0\x80"},
    {R"("\uDC00")", "\xED\xB0\x80"},
    {R"("\uDC00\uD800")", "\xED\xB0\x80\xED\xA0\x80"},
    {R"("\uD800\uD800\uDC00")", "\xED\xA0\x80\xF0\x90\x80\x80"},
    {R"("\uD800\n\uDC00")", "\xED\xA0\x80\n\xED\xB0\x80"},
    {R"("\b\f\n\r\t\"\\\/")", "\b\f\n\r\t\"\\/"},
    {R"("a\u00e9b")",
     "a\xC3\xA9"
     "b"},
    {"\"\xE2\x80\xA8\"", "\xE2\x80\xA8"},
};

TEST(ParseTest, StringEscapesDecodeToUtf8) {
    for (const StringCase& c : strings) {
        SCOPED_TRACE(c.input);
        const Json v = Json::parse(c.input);
        EXPECT_TRUE(v.is_valid());
        EXPECT_EQ(v.type(), Json::TYPE_STRING);
        EXPECT_EQ(v.string_value(), c.bytes);
    }
}

TEST(ParseTest, DuplicateKeyReplacesTheEarlierMemberWhole) {
    const Json v = Json::parse(R"({"a":{"x":1},"b":0,"a":"s"})");
    ASSERT_TRUE(v.is_valid());
    EXPECT_EQ(v.object_items().size(), 2u);
    EXPECT_EQ(v["a"].string_value(), "s");
    // Assigning a string over an object leaves the old members readable, so a parser that merely
    // assigned to the existing entry would still show x here.
    EXPECT_TRUE(v["a"].object_items().empty());
}

TEST(ParseTest, ReadsAProductListAnswer) {
    std::string text = "[";
    for (int i = 0; i < 300; ++i) {
        text += i ? "," : "";
        text += R"({"mItemId":"item_)" + std::to_string(i) +
                R"(","mItemPrice":0.99,"mConsumableYN":"Y","mItemDesc":"caf\u00e9 \"deluxe\""})";
    }
    text += "]";
    const Json v = Json::parse(text);
    ASSERT_TRUE(v.is_valid());
    ASSERT_EQ(v.array_items().size(), 300u);
    EXPECT_EQ(v[0]["mItemId"].string_value(), "item_0");
    EXPECT_EQ(v[299]["mItemId"].string_value(), "item_299");
    // 0.99 has a fraction and is read at single precision, so it equals the widened 0.99f and not
    // the double 0.99.
    EXPECT_EQ(v[150]["mItemPrice"].double_value(), static_cast<double>(0.99f));
    EXPECT_EQ(v[7]["mItemDesc"].string_value(), "caf\xC3\xA9 \"deluxe\"");
}

TEST(ParseTest, ResultRoundTripsThroughDump) {
    // The key holds a quote, so dump() must escape it or the second parse fails. 1.5 is exact both
    // as a float and in six decimals, so nothing is lost on the way.
    const Json first = Json::parse(R"({"k\"ey":["\u2028",1.5,{"":null}],"z":false})");
    ASSERT_TRUE(first.is_valid());
    const Json second = Json::parse(first.dump());
    EXPECT_TRUE(second.is_valid());
    EXPECT_EQ(second.dump(), first.dump());
    // Whichever form dump() writes for U+2028, the second parse must give its three UTF-8 bytes
    // again.
    EXPECT_EQ(second["k\"ey"][0].string_value(), "\xE2\x80\xA8");
}

}  // namespace
