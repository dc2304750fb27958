/*
 * Runs toStandardUtf8 over a table of byte strings and compares each result exactly. The rows
 * cover what modified UTF-8 writes differently, zero as C0 80 and characters above U+FFFF as two
 * three-byte surrogates, along with malformed input. Unpaired surrogates are expected to become
 * U+FFFD, while sequences cut short stay as they are.
 */
#include "ModifiedUtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Conversion {
    const char* name;
    std::string modified;
    std::string standard;
};

// These strings must stay above the table, which is built from them at start-up in order of
// definition.
const std::string emoji = "\xF0\x9F\x98\x80";              // U+1F600
// 0x1F600 less 0x10000 is 0xF600: its upper bits 0x3D give D83D, its lower ten bits 0x200 give
// DE00.
const std::string emojiPair = "\xED\xA0\xBD\xED\xB8\x80";  // its two encoded surrogates
const std::string replacement = "\xEF\xBF\xBD";            // U+FFFD

// Strings with a zero byte need an explicit length, or they would end there. Some literals are
// split because a hex escape would swallow a following "b" or "A" as another digit.
const Conversion conversions[] = {
    {"empty", "", ""},
    {"ascii", "mItemId", "mItemId"},
    {"two-byte and three-byte characters", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
    {"encoded zero", std::string("\xC0\x80"), std::string(1, '\0')},
    {"encoded zero inside text",
     "a\xC0\x80"
     "b",
     std::string("a\0b", 3)},
    {"emoji", emojiPair, emoji},
    {"emoji inside text", "x" + emojiPair + "y", "x" + emoji + "y"},
    {"two emoji in a row", emojiPair + emojiPair, emoji + emoji},
    {"first supplementary character", "\xED\xA0\x80\xED\xB0\x80", "\xF0\x90\x80\x80"},
    {"last supplementary character", "\xED\xAF\xBF\xED\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"emoji then encoded zero", emojiPair + "\xC0\x80", emoji + std::string(1, '\0')},
    {"lone high surrogate", "\xED\xA0\xBDx", replacement + "x"},
    {"lone high surrogate at the end", "x\xED\xAF\xBF", "x" + replacement},
    {"lone low surrogate", "\xED\xB8\x80", replacement},
    {"low before high", "\xED\xB8\x80\xED\xA0\xBD", replacement + replacement},
    {"two high surrogates", "\xED\xA0\xBD\xED\xA0\xBD", replacement + replacement},
    {"two low surrogates", "\xED\xB0\x80\xED\xBF\xBF", replacement + replacement},
    {"high surrogate before a pair", "\xED\xA0\xBD" + emojiPair, replacement + emoji},
    {"pair before a low surrogate", emojiPair + "\xED\xB8\x80", emoji + replacement},
    {"lone surrogate then encoded zero", "\xED\xB8\x80\xC0\x80",
     replacement + std::string(1, '\0')},
    {"high surrogate cut short", "\xED\xA0", "\xED\xA0"},
    {"low surrogate cut short", "\xED\xA0\xBD\xED\xB8", replacement + "\xED\xB8"},
    {"low surrogate without continuation byte",
     "\xED\xA0\xBD\xED\xB8"
     "A",
     replacement + "\xED\xB8"
                   "A"},
    {"character just below the surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
    {"lead byte C0 alone at the end", "a\xC0", "a\xC0"},
    {"C0 with another continuation byte", "\xC0\x81", "\xC0\x81"},
    {"standard four-byte form already", emoji, emoji},
};

TEST(ModifiedUtf8Test,
     SurrogatePairsLoneSurrogatesAndEncodedZerosBecomeStandardUtf8AndTheRestStays) {
    for (const Conversion& c : conversions) {
        // Names the failing row; EXPECT_EQ then lets the remaining rows run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velmora::toStandardUtf8(c.modified), c.standard);
    }
}

}  // namespace
