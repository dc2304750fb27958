/*
 * Checks both directions of text conversion against a running VM. toJString takes UTF-8 and is
 * judged by the UTF-16 units that JNI reads back, while fromJString is fed Strings built from raw
 * units and judged by the bytes it returns. Using plain JNI on the far side keeps an error in one
 * direction from hiding one in the other. Input is UTF-8 but output is modified UTF-8, so zero and
 * characters beyond U+FFFF change on a round trip.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jnicpp11_test_util.h"

namespace {

using jnicpp11::fromJString;
using jnicpp11::JavaObject;
using jnicpp11::Jni;
using jnicpp11::toJString;

using Units = std::vector<jchar>;

// Copies by length and region, so embedded zeros and single surrogates are compared exactly. An
// empty String gives an empty vector.
Units unitsOf(const JavaObject& string) {
    JNIEnv* env = Jni::getEnv();
    const jstring s = static_cast<jstring>(string.getJObject());
    Units units(static_cast<size_t>(env->GetStringLength(s)));
    env->GetStringRegion(s, 0, static_cast<jsize>(units.size()), units.data());
    return units;
}

JavaObject javaStringOf(const Units& units) {
    return JavaObject(Jni::getEnv()->NewString(units.data(), static_cast<jsize>(units.size())));
}

TEST(ToJStringTest, BytesAreDecodedAsUtf8WhateverTheDefaultCharset) {
    // The bad-input rows fix how many U+FFFD come out: E2 82 is a valid beginning cut short and
    // gives one, while in E0 80 AF no byte can join another and each gives its own. In the
    // four-byte row, 0x1F600 - 0x10000 = 0xF600 splits into D83D and DE00.
    const struct {
        const char* what;
        std::string utf8;
        Units units;
    } cases[] = {
        {"ascii", "abc", {'a', 'b', 'c'}},
        {"embedded zero", std::string("a\0b", 3), {'a', 0, 'b'}},
        {"two-byte sequence", "\xC3\xA9", {0x00E9}},
        {"four-byte sequence", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"empty", "", {}},
        // Bytes that are no UTF-8 become U+FFFD as Java's decoder has them.
        {"byte that starts nothing", "\xFF", {0xFFFD}},
        {"stray continuation byte",
         "\x80"
         "b",
         {0xFFFD, 'b'}},
        {"sequence cut short at the end", "a\xC3", {'a', 0xFFFD}},
        {"three-byte sequence cut short",
         "\xE2\x82"
         "b",
         {0xFFFD, 'b'}},
        {"encoded surrogate", "\xED\xA0\x80", {0xFFFD}},
        {"overlong form", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"modified UTF-8's zero", "\xC0\x80", {0xFFFD, 0xFFFD}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const JavaObject string = toJString(row.utf8);
        ASSERT_TRUE(string);
        EXPECT_EQ(unitsOf(string), row.units);
        EXPECT_FALSE(Jni::getEnv()->ExceptionCheck());
    }
}

// Only a constructed String carries the java/lang/String class handle; the
// empty one from NewStringUTF has none, so its class path is asked of Java.
TEST(ToJStringTest, ConstructedStringCarriesItsClassAndTheEmptyOneDoesNot) {
    const struct {
        std::string text;
        size_t getNameLines;
    } cases[] = {{"abc", 0}, {"", 1}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const JavaObject string = toJString(row.text);
        // Starts after the conversion, so only lines logged by getClassPath are counted.
        android_log::LogCapture log;
        EXPECT_EQ(string.getClassPath(), "java/lang/String");
        EXPECT_EQ(velmora_test::messages(log, ANDROID_LOG_DEBUG).size(), row.getNameLines);
    }
}

TEST(FromJStringTest, TextComesOutInModifiedUtf8) {
    // Each surrogate is encoded by itself in three bytes: D83D becomes ED A0 BD and DE00 becomes
    // ED B8 80.
    const struct {
        const char* what;
        Units units;
        std::string bytes;
    } cases[] = {
        {"ascii", {'a', 'b'}, "ab"},
        {"U+0000", {0}, "\xC0\x80"},
        {"U+00E9", {0x00E9}, "\xC3\xA9"},
        {"U+20AC", {0x20AC}, "\xE2\x82\xAC"},
        {"U+1F600 as two surrogates", {0xD83D, 0xDE00}, "\xED\xA0\xBD\xED\xB8\x80"},
        {"empty", {}, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(fromJString(javaStringOf(row.units), "default"), row.bytes);
    }
}

TEST(FromJStringTest, CharacterBeyondTheBmpDoesNotSurviveTheRoundTrip) {
    const std::string emoji = "\xF0\x9F\x98\x80";
    EXPECT_EQ(fromJString(toJString(emoji), ""), "\xED\xA0\xBD\xED\xB8\x80");
    // The explicit length 4 keeps the zero and what follows it; without it the string would end
    // after the a.
    const std::string text("a\0\xC3\xA9", 4);
    EXPECT_EQ(fromJString(toJString(text), ""), std::string("a\xC0\x80\xC3\xA9"));
}

TEST(FromJStringTest, NullGivesTheDefaultAndAHandleKeepsItsReference) {
    EXPECT_EQ(fromJString(static_cast<jstring>(nullptr), "x", true), "x");
    EXPECT_EQ(fromJString(JavaObject::null("java/lang/String"), "y"), "y");

    const JavaObject string = toJString("kept");
    EXPECT_EQ(fromJString(string, ""), "kept");
    // A second read works only if the first left the handle's reference alone.
    EXPECT_EQ(fromJString(string, ""), "kept");
    EXPECT_EQ(Jni::getEnv()->GetObjectRefType(string.getJObject()), JNILocalRefType);
}

TEST(FromJStringTest, DeletingFormReadsAndReleasesABareReference) {
    JNIEnv* env = Jni::getEnv();
    jstring kept = env->NewStringUTF("kept");
    EXPECT_EQ(fromJString(kept, "", false), "kept");
    // This form deletes the reference, so it has to be the last use of kept.
    EXPECT_EQ(fromJString(kept, "", true), "kept");
}

}  // namespace
