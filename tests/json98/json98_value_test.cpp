/*
 * Pins down how a Json value is built, read, assigned and grown. A value has separate members for
 * text, elements and entries, and its kind says which one counts; assignment and writable lookups
 * can leave the others filled, and several tests read those leftovers on purpose. Lookups on const
 * values change nothing and answer a miss with the shared Json::nul_json, while lookups on
 * writable values insert. For that reason many tests compare addresses, and whether a variable is
 * const decides what is being tested.
 */
#include "json98.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using json98::Json;

namespace {

const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double inf_value = std::numeric_limits<double>::infinity();
// digits leaves out the sign bit, so a 64-bit long reports 63 and a 32-bit one 31. This picks the
// column of the truncation table.
const bool wide_long = std::numeric_limits<long>::digits >= 63;

// Fixes the argument to a map, so a braced list of pairs can be passed without the compiler having
// to choose among the Json constructors.
Json object_of(const std::map<std::string, Json>& o) {
    return Json(o);
}

TEST(ValueTest, NullGivesTheCallersDefault) {
    const Json null;
    const std::string d = "d";
    EXPECT_TRUE(null.is_null());
    EXPECT_EQ(null.int_value(7), 7);
    EXPECT_EQ(null.long_value(8L), 8L);
    EXPECT_TRUE(null.bool_value(true));
    EXPECT_EQ(null.float_value(1.5f), 1.5f);
    EXPECT_EQ(null.double_value(2.5), 2.5);
    // The default comes back by reference and not as a copy, so it has to outlive the use of the
    // result. That is why d is a named variable.
    EXPECT_EQ(&null.string_value(d), &d);
}

TEST(ValueTest, OtherKindsIgnoreTheDefaultAndReadTheirOwnMember) {
    EXPECT_EQ(Json(true).string_value("x"), "");
    // Text is not converted to a number. The check only shows that the default is ignored, since a
    // string value is not null.
    const Json s(std::string("5"));
    EXPECT_EQ(s.int_value(7), s.int_value());
    EXPECT_NE(s.int_value(7), 7);
    EXPECT_EQ(Json(2.5).double_value(9.0), 2.5);
    EXPECT_EQ(Json(std::string("t")).string_value("d"), "t");
    EXPECT_FALSE(Json(false).bool_value(true));
}

TEST(ValueTest, EveryMissReturnsTheSharedNullValue) {
    // These are const so that the read-only operator[] is chosen; on a writable value the same
    // lookups would add entries.
    const Json object = object_of({{"a", Json(1.0)}});
    const Json array(std::vector<Json>{Json(1.0)});
    const Json text(std::string("x"));
    EXPECT_EQ(&object["missing"], &Json::nul_json);
    EXPECT_EQ(&array["a"], &Json::nul_json);
    EXPECT_EQ(&text["a"], &Json::nul_json);
    EXPECT_EQ(&array[1], &Json::nul_json);
    // The largest index: a bounds check written as index + 1 <= size would wrap to 0 and let it
    // through.
    EXPECT_EQ(&array[size_t(-1)], &Json::nul_json);
    EXPECT_EQ(&object.JsonAtPath(""), &Json::nul_json);

    const Json& nul = Json::nul_json;
    EXPECT_TRUE(nul.is_null());
    EXPECT_TRUE(nul.is_valid());
    EXPECT_EQ(nul.int_value(), 0);
    EXPECT_EQ(nul.long_value(), 0L);
    EXPECT_EQ(nul.double_value(), 0.0);
    EXPECT_FALSE(nul.bool_value());
    EXPECT_TRUE(nul.string_value().empty());
    EXPECT_TRUE(nul.array_items().empty());
    EXPECT_TRUE(nul.object_items().empty());
}

struct Truncation {
    double in;
    long long as_int;
    long long as_long_wide;    // where long has 64 bits
    long long as_long_narrow;  // where long has 32 bits
};

// Serves both as a true result and as the answer for out of range: -2147483648.9 truncates to it,
// and 2147483648.0 is mapped to it.
const long long int_min = std::numeric_limits<int>::min();
const long long long64_min = std::numeric_limits<long long>::min();

// The fraction is cut before the range counts, so 2147483647.9 still fits an int.
// 9223372036854774784 is the largest double below 2^63 and -9223372036854777856 the first one
// below -2^63, so the rows stand on both sides of each limit. C++ leaves the cast of an
// out-of-range double or a NaN undefined, so these results cannot rest on a plain cast.
const Truncation truncations[] = {
    {3.99, 3, 3, 3},
    {-3.99, -3, -3, -3},
    {-0.5, 0, 0, 0},
    {2147483647.9, 2147483647, 2147483647, 2147483647},
    {-2147483648.9, int_min, -2147483648LL, int_min},
    {2147483648.0, int_min, 2147483648LL, int_min},
    {-2147483649.0, int_min, -2147483649LL, int_min},
    {3e10, int_min, 30000000000LL, int_min},
    // A purchase date in milliseconds.
    {1700000000123.0, int_min, 1700000000123LL, int_min},
    {-1700000000123.9, int_min, -1700000000123LL, int_min},
    {9223372036854774784.0, int_min, 9223372036854774784LL, int_min},
    {9223372036854775808.0, int_min, long64_min, int_min},
    {-9223372036854775808.0, int_min, long64_min, int_min},
    {-9223372036854777856.0, int_min, long64_min, int_min},
    {1e300, int_min, long64_min, int_min},
    {inf_value, int_min, long64_min, int_min},
    {-inf_value, int_min, long64_min, int_min},
    {nan_value, int_min, long64_min, int_min},
};

TEST(ValueTest, IntegerAccessorsTruncateAndMapOutOfRangeToTheMinimum) {
    for (const Truncation& t : truncations) {
        SCOPED_TRACE(t.in);
        const Json v(t.in);
        const long long expected_long = wide_long ? t.as_long_wide : t.as_long_narrow;
        EXPECT_EQ(v.int_value(), t.as_int);
        EXPECT_EQ(v.int_value(5), t.as_int);
        EXPECT_EQ(static_cast<long long>(v.long_value()), expected_long);
        EXPECT_EQ(static_cast<long long>(v.long_value(5L)), expected_long);
    }
}

TEST(ValueTest, FloatValueRoundsToNearestAndOverflowsToInfinity) {
    EXPECT_EQ(Json(0.1).float_value(), 0.1f);
    EXPECT_EQ(Json(-2.5).float_value(), -2.5f);
    const double float_max = std::numeric_limits<float>::max();
    // float_max is 2^128 - 2^104, and adding 2^103 lands midway to 2^128. The tie rounds to
    // infinity, while the next double below it still rounds down to float_max.
    const double halfway_to_overflow = float_max + std::ldexp(1.0, 103);
    EXPECT_EQ(Json(float_max).float_value(), std::numeric_limits<float>::max());
    EXPECT_EQ(Json(std::nextafter(halfway_to_overflow, 0.0)).float_value(),
              std::numeric_limits<float>::max());
    EXPECT_EQ(Json(halfway_to_overflow).float_value(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Json(1e39).float_value(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Json(-1e39).float_value(), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(Json(1e-50).float_value(), 0.0f);
    EXPECT_TRUE(std::isnan(Json(nan_value).float_value()));
}

TEST(ValueTest, BooleanOccupiesOnlyTheFirstByteOfTheNumberSlot) {
    EXPECT_TRUE(Json(true).bool_value());
    EXPECT_FALSE(Json(false).bool_value());

    Json v(-1234.5678);
    const double before = v.double_value();
    // Writes one byte of the number's storage and leaves the others, so double_value() on this
    // boolean gives neither 0 nor 1 but a mix with the old number.
    v = Json(true);
    EXPECT_EQ(v.type(), Json::TYPE_BOOL);
    EXPECT_TRUE(v.bool_value());
    const double after = v.double_value();
    unsigned char before_bytes[sizeof(double)];
    unsigned char after_bytes[sizeof(double)];
    std::memcpy(before_bytes, &before, sizeof before);
    std::memcpy(after_bytes, &after, sizeof after);
    EXPECT_EQ(after_bytes[0], 1);
    EXPECT_EQ(std::memcmp(before_bytes + 1, after_bytes + 1, sizeof(double) - 1), 0);

    v = Json(false);
    EXPECT_FALSE(v.bool_value());
}

TEST(ValueTest, ConstructorsSetKindAndPayload) {
    EXPECT_EQ(Json().type(), Json::TYPE_NULL);
    EXPECT_EQ(Json(true).type(), Json::TYPE_BOOL);
    EXPECT_EQ(Json(1.5).type(), Json::TYPE_NUMBER);
    EXPECT_EQ(Json(std::string("s")).type(), Json::TYPE_STRING);
    EXPECT_EQ(Json(std::vector<Json>()).type(), Json::TYPE_ARRAY);
    EXPECT_EQ(Json(std::map<std::string, Json>()).type(), Json::TYPE_OBJECT);
    EXPECT_EQ(Json(1.5).double_value(), 1.5);
    EXPECT_EQ(Json(std::string("s")).string_value(), "s");
    EXPECT_EQ(Json(std::vector<Json>{Json(1.0), Json()}).array_items().size(), 2u);
    EXPECT_EQ(object_of({{"k", Json(true)}})["k"].bool_value(), true);
    EXPECT_TRUE(Json(1.5).string_value().empty());
    EXPECT_TRUE(Json(std::string("s")).object_items().empty());
}

TEST(ValueTest, CharacterPointersBuildStrings) {
    struct Case {
        const char* name;
        Json value;
        std::string text;
    };
    // Typed as const char* to reach the character pointer constructor. A null pointer gives an
    // empty string, not a null value.
    const char* const none = nullptr;
    // A pointer carries no length, so the text ends at the first zero byte and b is never read.
    const char bytes[] = {'a', '\0', 'b', '\0'};
    const Case cases[] = {
        {"literal", Json("mItemId"), "mItemId"},
        {"empty literal", Json(""), ""},
        {"non-ASCII literal", Json("\xE2\x82\xA9"), "\xE2\x82\xA9"},
        {"ends at the first zero byte", Json(bytes), "a"},
        {"null pointer", Json(none), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.type(), Json::TYPE_STRING);
        EXPECT_EQ(c.value.string_value(), c.text);
        // A pointer converts to bool more readily than to std::string, so without a constructor
        // for character pointers a literal would become the boolean true.
        EXPECT_FALSE(c.value.bool_value());
        EXPECT_TRUE(c.value.is_valid());
    }
    // The bare "v" can stand as a mapped value only because that constructor is implicit.
    EXPECT_EQ(object_of({{"k", "v"}})["k"].dump(), "\"v\"");
}

TEST(ValueTest, WritableKeyLookupTurnsNullIntoObject) {
    Json v;
    // Inserts a null entry and returns a reference to it. Map entries do not move, so the
    // reference stays good when other keys are added.
    Json& entry = v["k"];
    EXPECT_EQ(v.type(), Json::TYPE_OBJECT);
    EXPECT_TRUE(entry.is_null());
    ASSERT_EQ(v.object_items().size(), 1u);
    EXPECT_EQ(&v.object_items().at("k"), &entry);

    entry = Json(2.0);
    EXPECT_EQ(&v["k"], &entry);
    EXPECT_EQ(v.object_items().size(), 1u);
    EXPECT_EQ(v["k"].double_value(), 2.0);
}

TEST(ValueTest, WritableKeyLookupOnOtherKindsAddsAHiddenEntry) {
    Json v(std::string("text"));
    v["k"] = Json(1.0);
    EXPECT_EQ(v.type(), Json::TYPE_STRING);
    EXPECT_EQ(v.string_value(), "text");
    // The const view selects the read-only lookup, which finds the entry although the kind is
    // string. dump() follows the kind and does not show it.
    const Json& view = v;
    EXPECT_EQ(view["k"].double_value(), 1.0);
    EXPECT_EQ(v.dump(), "\"text\"");
}

class AssignmentTest : public ::testing::Test {
  protected:
    // A variable that held an object and was then assigned a string.
    AssignmentTest() : v(object_of({{"a", Json(1.0)}, {"b", Json(true)}})) {
        // Has to be an assignment in the body: a string built directly would have no old members.
        // GoogleTest makes a new fixture for each test, so tests may change v freely.
        v = Json(std::string("x"));
    }
    Json v;
};

TEST_F(AssignmentTest, LeavesTheMembersOfOtherKindsBehind) {
    EXPECT_EQ(v.type(), Json::TYPE_STRING);
    EXPECT_EQ(v.string_value(), "x");
    EXPECT_EQ(v.object_items().size(), 2u);
    const Json& view = v;
    EXPECT_EQ(view["a"].double_value(), 1.0);
    EXPECT_EQ(v.JsonAtPath("b").type(), Json::TYPE_BOOL);
}

TEST_F(AssignmentTest, CopyConstructionCarriesNoLeftovers) {
    // Copy construction takes only what belongs to the current kind, unlike assignment, which
    // leaves the target's other members in place.
    const Json copy(v);
    EXPECT_EQ(copy.type(), Json::TYPE_STRING);
    EXPECT_EQ(copy.string_value(), "x");
    EXPECT_TRUE(copy.object_items().empty());
    EXPECT_EQ(&copy["a"], &Json::nul_json);

    // Putting a value into a container copies it, so the leftovers are dropped there too.
    const Json in_array(std::vector<Json>{v});
    EXPECT_TRUE(in_array[0].object_items().empty());
}

TEST_F(AssignmentTest, NullAssignmentChangesOnlyTheKind) {
    v = Json();
    EXPECT_TRUE(v.is_null());
    EXPECT_EQ(v.string_value(), "x");
    // The old text is still stored, but the null kind makes the overload with a default return
    // that default.
    EXPECT_EQ(v.string_value("d"), "d");
}

TEST(ValueTest, AssignmentKeepsTheTargetsValidityFlag) {
    Json invalid;
    invalid.set_valid(false);
    Json target(1.0);
    // Kind and content are taken over, the flag is not. Code that needs the validity of a parse
    // must ask the parse result itself.
    target = invalid;
    EXPECT_TRUE(target.is_valid());

    Json flagged;
    flagged.set_valid(false);
    flagged = Json(2.0);
    EXPECT_FALSE(flagged.is_valid());
    EXPECT_EQ(flagged.double_value(), 2.0);

    // A copy starts out valid even when its source is not.
    EXPECT_TRUE(Json(invalid).is_valid());
}

TEST(ValueTest, SelfAndChildAssignmentAreHarmless) {
    Json v = object_of({{"inner", object_of({{"x", Json(std::vector<Json>{Json(1.0)})}})}});
    const Json& self = v;
    v = self;
    EXPECT_EQ(v.JsonAtPath("inner/x")[0].double_value(), 1.0);

    // The source lives inside the target, so its content must be secured before the target's old
    // entries are destroyed.
    v = v["inner"];
    EXPECT_EQ(v["x"][0].double_value(), 1.0);
    v = v["x"];
    EXPECT_EQ(v.type(), Json::TYPE_ARRAY);
    v = v[0];
    EXPECT_EQ(v.type(), Json::TYPE_NUMBER);
    EXPECT_EQ(v.double_value(), 1.0);

    Json s(std::string("abc"));
    const Json& same = s;
    s = same;
    EXPECT_EQ(s.string_value(), "abc");
}

TEST(ValueTest, WritableIndexGrowsTheArrayWithNulls) {
    Json v(std::vector<Json>{Json(std::string("first"))});
    v[3] = Json(4.0);
    ASSERT_EQ(v.array_items().size(), 4u);
    EXPECT_EQ(v[0].string_value(), "first");
    EXPECT_TRUE(v[1].is_null());
    EXPECT_TRUE(v[2].is_null());
    EXPECT_EQ(v[3].double_value(), 4.0);
    EXPECT_EQ(v.type(), Json::TYPE_ARRAY);

    // Growth relocates elements without losing anything nested in them.
    for (size_t i = 4; i < 100; ++i) {
        // Each new index may move the whole array, so a reference taken from v[i] earlier must not
        // be used after growth, unlike a reference to a map entry.
        v[i] = Json(std::vector<Json>{Json(static_cast<double>(i))});
    }
    EXPECT_EQ(v[0].string_value(), "first");
    EXPECT_EQ(v[99][0].double_value(), 99.0);

    // No vector holds that many elements: the standard length error, and the
    // array is left as it was.
    EXPECT_THROW(v[std::numeric_limits<size_t>::max()], std::length_error);
    // Growing to index + 1 would wrap to 0 for the largest size_t and empty the array; the
    // unchanged count rules that out.
    EXPECT_EQ(v.array_items().size(), 100u);

    Json null;
    null[1] = Json(true);
    // Unlike a key lookup, an index on a null value adds elements without changing the kind to
    // array.
    EXPECT_EQ(null.type(), Json::TYPE_NULL);
    EXPECT_EQ(null.array_items().size(), 2u);
}

struct PathCase {
    const char* path;
    const char* dump;  // nullptr: the result is nul_json itself
};

// Digits are looked up as a key and never as an index, so l/0 misses although l has an element. An
// extra slash asks for the empty key, which this document does not have.
const PathCase path_cases[] = {
    {"a/b", "1.000000"}, {"a", "{\"b\":1.000000}"}, {"n", "null"},          {"s", "\"x\""},
    {"a/c", nullptr},    {"n/b", nullptr},          {"s/b", nullptr},       {"l/0/c", nullptr},
    {"l/c", nullptr},    {"l/0", nullptr},          {"", nullptr},          {"a/", nullptr},
    {"/a", nullptr},     {"a//b", nullptr},         {"missing/b", nullptr},
};

TEST(ValueTest, JsonAtPathFollowsObjectKeysOnly) {
    const Json v = Json::parse(R"({"a":{"b":1},"n":null,"s":"x","l":[{"c":2}]})");
    ASSERT_TRUE(v.is_valid());
    for (const PathCase& c : path_cases) {
        SCOPED_TRACE(c.path);
        const Json& found = v.JsonAtPath(c.path);
        // n holds a stored null that dumps like the shared one, so only the address tells a found
        // null from a miss.
        if (c.dump == nullptr) {
            EXPECT_EQ(&found, &Json::nul_json);
        } else {
            EXPECT_NE(&found, &Json::nul_json);
            EXPECT_EQ(found.dump(), c.dump);
        }
    }
    EXPECT_EQ(&v.JsonAtPath("a"), &v["a"]);
}

TEST(ValueTest, JsonAtPathFindsTheEmptyKey) {
    const Json v = Json::parse(R"({"":{"":{"x":3}},"a":{"":5}})");
    EXPECT_EQ(v.JsonAtPath("a/").double_value(), 5.0);
    // The path splits into "", "" and "x", so two leading slashes step through two empty keys.
    EXPECT_EQ(v.JsonAtPath("//x").double_value(), 3.0);
    EXPECT_EQ(v.JsonAtPath("/").type(), Json::TYPE_OBJECT);
}

}  // namespace
