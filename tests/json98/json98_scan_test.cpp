// The plain-run scan in each of its forms (the target's vector unit, eight
// bytes in a word, one byte at a time) against the definition: the first
// '"', '\\' or byte below 0x20, wherever it stands, among bytes of every
// other value, including the high half that is negative as a signed char.
#include "json98_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

typedef const char* (*Scan)(const char*, const char*);

struct Form {
    const char* name;
    Scan scan;
};

const Form forms[] = {
    {"vector", json98::scan::plain_run_end_vector},
    {"words", json98::scan::plain_run_end_words},
    {"reader's", json98::scan::plain_run_end},
};

std::size_t definition(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\' || c < 0x20) {
            return i;
        }
    }
    return text.size();
}

// Every byte value at every position of runs up to 40 bytes long, with
// plain fillers on either side, and the run cut at every length.
TEST(Json98Scan, FindsTheFirstStopByteOfEveryValueAtEveryPosition) {
    const char fillers[] = {'a', ' ', '\x7f', '\x80', '\xe9', '\xff', '!', '#', '[', ']'};
    for (const Form& form : forms) {
        for (std::size_t length = 0; length <= 40; ++length) {
            for (int value = 0; value < 256; ++value) {
                for (std::size_t at = 0; at < length; ++at) {
                    std::string text(length, fillers[(length + at) % sizeof fillers]);
                    text[at] = static_cast<char>(value);
                    const char* const end = text.data() + text.size();
                    const std::size_t got =
                        static_cast<std::size_t>(form.scan(text.data(), end) - text.data());
                    ASSERT_EQ(got, definition(text))
                        << form.name << " form, byte " << value << " at " << at << " of " << length;
                }
            }
        }
    }
}

// Two stop bytes in one block: the earlier one is the answer, whichever
// kind each is; and the scan never reads past the end it is given.
TEST(Json98Scan, TheEarlierOfTwoStopsWinsAndTheEndIsRespected) {
    const char stops[] = {'"', '\\', '\0', '\n', '\x1f'};
    for (const Form& form : forms) {
        for (std::size_t first = 0; first < 33; ++first) {
            for (std::size_t second = first + 1; second < 34; ++second) {
                for (char a : stops) {
                    for (char b : stops) {
                        std::string text(34, 'x');
                        text[first] = a;
                        text[second] = b;
                        ASSERT_EQ(form.scan(text.data(), text.data() + 34), text.data() + first)
                            << form.name << " form, stops at " << first << " and " << second;
                    }
                }
            }
        }
        // A stop right after the given end is not seen.
        for (std::size_t length = 0; length < 34; ++length) {
            std::string text(length, 'y');
            text += '"';
            EXPECT_EQ(form.scan(text.data(), text.data() + length), text.data() + length)
                << form.name << " form, " << length << " bytes";
        }
    }
}

}  // namespace
