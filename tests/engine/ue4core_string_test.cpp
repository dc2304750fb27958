// The engine stand-in's text conversions: FString, TCHAR_TO_UTF8, UTF8_TO_TCHAR
// and, beneath them, the codec for both TCHAR widths (UTF-16 where wchar_t has
// 16 bits, UTF-32 where it has 32).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Containers/UnrealString.h"
#include "TCharCodec.h"

namespace {

// Checks conversion between UTF-8 and TCHAR text, first through the engine's macros and FString,
// then through the codec beneath them. The macro tests see only the host's TCHAR width, so the
// typed codec tests run for both char16_t and char32_t on any host. Malformed input is not treated
// as a failure: the tests expect U+FFFD in its place.
struct TextCase {
    const char* utf8;
    const TCHAR* text;
};

class RoundTripTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(RoundTripTest, Utf8AndTCharTextConvertIntoEachOther) {
    const TextCase& c = GetParam();
    EXPECT_STREQ(UTF8_TO_TCHAR(c.utf8), c.text);
    EXPECT_EQ(std::string(TCHAR_TO_UTF8(c.text)), c.utf8);
    // The macro's result points into a temporary that ends with the statement, so the text is
    // copied into an FString for use on the next line.
    const FString text(UTF8_TO_TCHAR(c.utf8));
    EXPECT_EQ(std::string(TCHAR_TO_UTF8(*text)), c.utf8);
}

// The values sit at the edges of each encoded length: U+007F ends one byte, U+0080 and U+07FF
// bound two, U+0800 and U+FFFF three, U+10000 and U+10FFFF four. U+D7FF and U+E000 border the
// surrogate range.
INSTANTIATE_TEST_SUITE_P(
    EveryEncodedLength, RoundTripTest,
    ::testing::Values(TextCase{"", TEXT("")}, TextCase{"abc", TEXT("abc")},
                      TextCase{"\x7f", TEXT("\u007f")},
                      TextCase{"\xc2\x80\xc3\xa9\xdf\xbf", TEXT("\u0080\u00e9\u07ff")},
                      TextCase{"\xe0\xa0\x80\xe2\x82\xac\xef\xbf\xbf", TEXT("\u0800\u20ac\uffff")},
                      TextCase{"\xed\x9f\xbf\xee\x80\x80", TEXT("\ud7ff\ue000")},
                      TextCase{"\xf0\x90\x80\x80\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf",
                               TEXT("\U00010000\U0001F600\U0010FFFF")},
                      TextCase{"Caf\xc3\xa9 \xf0\x9f\x98\x80!", TEXT("Caf\u00e9 \U0001F600!")}));

class MalformedUtf8Test : public ::testing::TestWithParam<TextCase> {};

TEST_P(MalformedUtf8Test, EachIllFormedSubpartBecomesOneReplacementCharacter) {
    EXPECT_STREQ(UTF8_TO_TCHAR(GetParam().utf8), GetParam().text);
}

// The number of replacements depends on how far a sequence could still have been valid. E2 82 is a
// good start, so the two bytes give one U+FFFD and the A is read afresh. E0 must be followed by A0
// to BF, so in E0 80 AF each byte fails alone and gives its own.
INSTANTIATE_TEST_SUITE_P(
    Utf8Errors, MalformedUtf8Test,
    ::testing::Values(TextCase{"a\x80z", TEXT("a\ufffdz")},                  // stray continuation
                      TextCase{"\xc0\xaf", TEXT("\ufffd\ufffd")},            // overlong lead
                      TextCase{"\xe0\x80\xaf", TEXT("\ufffd\ufffd\ufffd")},  // overlong 3 bytes
                      TextCase{"\xe2\x82"
                               "A",
                               TEXT("\ufffdA")},                             // truncated
                      TextCase{"\xf0\x9f\x98", TEXT("\ufffd")},              // truncated at end
                      TextCase{"\xed\xa0\x80", TEXT("\ufffd\ufffd\ufffd")},  // encoded surrogate
                      TextCase{"\xf4\x90\x80\x80", TEXT("\ufffd\ufffd\ufffd\ufffd")},  // > U+10FFFF
                      TextCase{"\xfe\xff", TEXT("\ufffd\ufffd")}));

TEST(Utf8ToTCharTest, CStringFormStopsAtTheFirstZeroByteAndLengthFormKeepsIt) {
    const char bytes[] = "ab\0cd";
    EXPECT_STREQ(UTF8_TO_TCHAR(bytes), TEXT("ab"));
    // Five counts a, b, the zero, c and d, but not the literal's own terminator.
    const FUTF8ToTCHAR counted(bytes, 5);
    ASSERT_EQ(counted.Length(), 5);
    EXPECT_EQ(counted.Get()[2], TEXT('\0'));
    EXPECT_EQ(counted.Get()[4], TEXT('d'));
    EXPECT_STREQ(UTF8_TO_TCHAR(nullptr), TEXT(""));
}

TEST(FStringTest, HoldsTextUpToItsFirstZeroOrExactlyTheCountGiven) {
    const FString empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(*empty, TEXT(""));
    EXPECT_TRUE(FString(nullptr).IsEmpty());

    const FString text(TEXT("\u00e9\U0001F600"));
    // Len counts code units: U+1F600 needs a surrogate pair in 16 bits, giving 1 + 2 = 3, but a
    // single unit in 32 bits, giving 2.
    EXPECT_EQ(text.Len(), sizeof(TCHAR) == 2 ? 3 : 2);
    const FString counted(1, TEXT("xyz"));
    EXPECT_STREQ(*counted, TEXT("x"));
    EXPECT_TRUE(counted.Equals(FString(TEXT("x"))));
    EXPECT_FALSE(counted.Equals(FString(TEXT("X"))));
}

// Both widths of TCHAR, whichever this host has.
template <typename CharT>
class CodecTest : public ::testing::Test {};

using CodeUnits = ::testing::Types<char16_t, char32_t>;
TYPED_TEST_SUITE(CodecTest, CodeUnits);

TYPED_TEST(CodecTest, CharactersOutsideTheBasicPlaneRoundTrip) {
    const std::string utf8 = "A\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\xef\xbf\xbf";
    const auto units = CoreStandIn::Utf8ToUnits<TypeParam>(utf8.data(), utf8.size());
    std::basic_string<TypeParam> expected;
    if constexpr (sizeof(TypeParam) == 2) {
        // For U+1F600, subtracting 0x10000 leaves 0xF600. Its upper bits, 0x3D, give 0xD83D, and
        // its low ten bits, 0x200, give 0xDE00.
        expected = {0x41, 0xD83D, 0xDE00, 0xDBFF, 0xDFFF, 0xFFFF};
    } else {
        expected = {0x41, 0x1F600, 0x10FFFF, 0xFFFF};
    }
    EXPECT_EQ(units, expected);
    EXPECT_EQ(CoreStandIn::UnitsToUtf8(units.data(), units.size()), utf8);
}

TYPED_TEST(CodecTest, UnitsThatAreNoCharacterBecomeReplacementCharacters) {
    using Units = std::basic_string<TypeParam>;
    const std::string bad = "\xef\xbf\xbd";
    struct Case {
        Units units;
        std::string utf8;
    };
    // A lone surrogate may use up only itself: the 0x41 after it must still come out as A. These
    // cases hold for 32-bit units too, where a surrogate value is no character either.
    std::vector<Case> cases = {
        {Units{0xD800}, bad},                            // lone high surrogate at the end
        {Units{0xDC00}, bad},                            // lone low surrogate
        {Units{0xD800, 0x41}, bad + "A"},                // high surrogate before a non-surrogate
        {Units{0xDC00, 0xD800, 0x41}, bad + bad + "A"},  // pair in the wrong order
    };
    // 0x110000 is one past the last code point and does not fit in char16_t, so only the 32-bit
    // run can hold it.
    if constexpr (sizeof(TypeParam) == 4) {
        cases.push_back({Units{static_cast<TypeParam>(0x110000)}, bad});
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CoreStandIn::UnitsToUtf8(cases[i].units.data(), cases[i].units.size()),
                  cases[i].utf8);
    }
}

}  // namespace
