#include "base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string encodeText(const std::string& bytes) {
    return base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                         static_cast<unsigned int>(bytes.size()));
}

struct Case {
    std::string bytes;
    std::string text;
};

TEST(Base64EncodeTest, WritesPaddedGroupsOfFourCharacters) {
    const Case cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {"abcdef", "YWJjZGVm"},
        {std::string("\x00\xff", 2), "AP8="},
        {std::string("\x00\x00\x00", 3), "AAAA"},
        {"\xfb\xff\xbf", "+/+/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encodeText(c.bytes), c.text);
    }
}

TEST(Base64EncodeTest, EmptyInputMayComeWithoutBuffer) {
    EXPECT_EQ(base64_encode(nullptr, 0), "");
}

TEST(Base64DecodeTest, StopsAtPadForeignCharacterOrEnd) {
    const Case cases[] = {
        {"abcd", "YWJjZA=="},
        {"abcd", "YWJjZA"},
        {"abcdef", "YWJjZGVm"},
        {"abc", "YWJj\nZA=="},
        {"a", "YW Jj"},
        {"abc", "YWJjZ"},
        {"a", "YR=="},
        {"abcd", "YWJjZA=junk"},
        {"", "=YWJj"},
        {"", "-_"},
        {"", ""},
        {"", "Y"},
        {std::string("\x00\xff", 2), "AP8="},
        {"\xfb\xff\xbf", "+/+/"},
        {"abc", "YWJj\xc3\xa9ZA=="},
        {"abc", std::string("YWJj\0ZA==", 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64_decode(c.text), c.bytes);
    }
}

TEST(Base64RoundTripTest, EveryByteValueSurvives) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    const std::string text = encodeText(all);
    EXPECT_EQ(text.size(), (all.size() + 2) / 3 * 4);
    EXPECT_EQ(base64_decode(text), all);
}

TEST(Base64RoundTripTest, RandomDataOfEveryTailLengthSurvives) {
    std::mt19937 rng(20241221u);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t length = 0; length < 200; ++length) {
        SCOPED_TRACE(length);
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i) {
            bytes += static_cast<char>(byte(rng));
        }
        const std::string text = encodeText(bytes);
        ASSERT_EQ(text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(text.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(base64_decode(text), bytes);
    }
}

}  // namespace
