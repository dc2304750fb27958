#pragma once
// IWYU pragma: private

// Finding the end of a run of plain string bytes many bytes at a time: the
// first '"', '\\' or control byte (below 0x20). Internal to json98's reader.
//
// The vector unit is chosen at compile time: SSE2 on x86 and x86-64 (the
// Linux, Android and MinGW builds alike), NEON on arm64 and on 32-bit ARM
// built with NEON, and eight bytes at a time in a 64-bit word anywhere else.
// Every form gives the same answer; the word form is built on every target
// so that the tests can hold each vector form to it.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define JSON98_SCAN_SSE2 1
#include <emmintrin.h>
#elif defined(__ARM_NEON) || defined(__ARM_NEON__)
#define JSON98_SCAN_NEON 1
#include <arm_neon.h>
#endif

// The reader's hottest steps, kept inline in its loops whatever the
// compiler's own weighing of their size.
#if defined(__GNUC__)
#define JSON98_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define JSON98_ALWAYS_INLINE inline
#endif

namespace json98 {
namespace scan {

inline bool ends_plain_run(unsigned char c) {
    return c == '"' || c == '\\' || c < 0x20;
}

// One byte at a time from p: the first byte in [p, end) that ends the run,
// or end.
inline const char* plain_run_end_bytes(const char* p, const char* end) {
    while (p != end && !ends_plain_run(static_cast<unsigned char>(*p))) {
        ++p;
    }
    return p;
}

// Eight bytes at a time in a word. The word test can flag a byte after a
// true match, never miss one, so a flagged word is finished byte by byte;
// this also keeps the answer independent of the byte order.
inline const char* plain_run_end_words(const char* p, const char* end) {
    const std::uint64_t ones = 0x0101010101010101ull;
    const std::uint64_t highs = 0x8080808080808080ull;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t quotes = word ^ (ones * '"');
        const std::uint64_t backslashes = word ^ (ones * '\\');
        // A byte is flagged where it is zero (after the xor) or below 0x20.
        const std::uint64_t flagged = ((quotes - ones) & ~quotes) |
                                      ((backslashes - ones) & ~backslashes) |
                                      ((word - ones * 0x20) & ~word);
        if ((flagged & highs) != 0) {
            return plain_run_end_bytes(p, p + 8);
        }
        p += 8;
    }
    return plain_run_end_bytes(p, end);
}

#if JSON98_SCAN_SSE2
JSON98_ALWAYS_INLINE const char* plain_run_end_vector(const char* p, const char* end) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control_max = _mm_set1_epi8(0x1f);
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Unsigned "at most 0x1f": the byte is its own minimum with 0x1f.
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, control_max), bytes);
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), control);
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) {
            return p + __builtin_ctz(mask);
        }
        p += 16;
    }
    return plain_run_end_words(p, end);
}
#elif JSON98_SCAN_NEON
JSON98_ALWAYS_INLINE const char* plain_run_end_vector(const char* p, const char* end) {
    const uint8x16_t quote = vdupq_n_u8('"');
    const uint8x16_t backslash = vdupq_n_u8('\\');
    const uint8x16_t control_end = vdupq_n_u8(0x20);
    while (end - p >= 16) {
        const uint8x16_t bytes = vld1q_u8(reinterpret_cast<const std::uint8_t*>(p));
        const uint8x16_t hits =
            vorrq_u8(vorrq_u8(vceqq_u8(bytes, quote), vceqq_u8(bytes, backslash)),
                     vcltq_u8(bytes, control_end));
        // Narrowed to four bits a byte, the 16 answers fit one 64-bit word,
        // in memory order from its low end on either ARM.
        const uint8x8_t nibbles = vshrn_n_u16(vreinterpretq_u16_u8(hits), 4);
        const std::uint64_t mask = vget_lane_u64(vreinterpret_u64_u8(nibbles), 0);
        if (mask != 0) {
            return p + (__builtin_ctzll(mask) >> 2);
        }
        p += 16;
    }
    return plain_run_end_words(p, end);
}
#else
inline const char* plain_run_end_vector(const char* p, const char* end) {
    return plain_run_end_words(p, end);
}
#endif

// The reader's entry: the best form for the target.
JSON98_ALWAYS_INLINE const char* plain_run_end(const char* p, const char* end) {
    return plain_run_end_vector(p, end);
}

}  // namespace scan
}  // namespace json98
