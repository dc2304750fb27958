#include "Utf16ToUtf8.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VELMORA_UTF16_SSE2 1
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#define VELMORA_UTF16_NEON 1
#endif

namespace velmora {

namespace {

inline bool isLowSurrogate(std::uint16_t unit) {
    return (unit & 0xFC00) == 0xDC00;
}

// A character of the Basic Multilingual Plane outside the surrogates, in one,
// two or three bytes, without a branch: three bytes are always written (the
// bound leaves room for them) and `out` moves on by the character's length.
// Text that mixes scripts with ASCII spaces and signs would mispredict
// every branch on the length.
inline char* encodeBmp(std::uint32_t c, char* out) {
    const std::uint32_t two = c >= 0x80;
    const std::uint32_t three = c >= 0x800;
    const std::uint32_t first = three ? 0xE0 | (c >> 12) : two ? 0xC0 | (c >> 6) : c;
    const std::uint32_t second = three ? 0x80 | ((c >> 6) & 0x3F) : 0x80 | (c & 0x3F);
    out[0] = static_cast<char>(first);
    out[1] = static_cast<char>(second);
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return out + 1 + two + three;
}

// One character at units[i], which is not ASCII; returns the units it took.
inline std::size_t encodeOne(const std::uint16_t* units, std::size_t i, std::size_t length,
                             char*& out) {
    const std::uint32_t c = units[i];
    if ((c & 0xF800) != 0xD800) {
        out = encodeBmp(c, out);
        return 1;
    }
    if (isHighSurrogate(static_cast<std::uint16_t>(c)) && i + 1 < length &&
        isLowSurrogate(units[i + 1])) {
        const std::uint32_t point = 0x10000 + (((c & 0x3FF) << 10) | (units[i + 1] & 0x3FFu));
        out[0] = static_cast<char>(0xF0 | (point >> 18));
        out[1] = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (point & 0x3F));
        out += 4;
        return 2;
    }
    // A surrogate outside a pair is no character; a decoder of the VM's
    // modified UTF-8 replaces it so.
    out[0] = '\xEF';
    out[1] = '\xBF';
    out[2] = '\xBD';
    out += 3;
    return 1;
}

// Units from i on, four at a time while they are ASCII (U+0000 included,
// which is a zero byte in both forms), then one character.
inline std::size_t scalarStep(const std::uint16_t* units, std::size_t i, std::size_t length,
                              char*& out) {
    while (i + 4 <= length) {
        std::uint64_t word;
        std::memcpy(&word, units + i, sizeof word);
        if ((word & 0xFF80FF80FF80FF80ULL) != 0) {
            break;
        }
        out[0] = static_cast<char>(units[i]);
        out[1] = static_cast<char>(units[i + 1]);
        out[2] = static_cast<char>(units[i + 2]);
        out[3] = static_cast<char>(units[i + 3]);
        out += 4;
        i += 4;
    }
    if (i == length) {
        return i;
    }
    if (units[i] < 0x80) {
        *out++ = static_cast<char>(units[i]);
        return i + 1;
    }
    return i + encodeOne(units, i, length, out);
}

}  // namespace

char* utf16ToUtf8Scalar(const std::uint16_t* units, std::size_t length, char* out) {
    std::size_t i = 0;
    while (i < length) {
        i = scalarStep(units, i, length, out);
    }
    return out;
}

char* utf16ToUtf8(const std::uint16_t* units, std::size_t length, char* out) {
#if defined(VELMORA_UTF16_SSE2) || defined(VELMORA_UTF16_NEON)
    std::size_t i = 0;
    while (i + 16 <= length) {
#if defined(VELMORA_UTF16_SSE2)
        const auto firstHalfIsAscii = [](__m128i v) {
            const __m128i high = _mm_and_si128(v, _mm_set1_epi16(-0x80));
            return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
        };
        const auto storeHalf = [](__m128i v, char* to) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(v, v));
        };
        const auto hasSurrogate = [](__m128i x, __m128i y) {
            const __m128i mask = _mm_set1_epi16(static_cast<short>(0xF800));
            const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
            const __m128i either = _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(x, mask), surrogate),
                                                _mm_cmpeq_epi16(_mm_and_si128(y, mask), surrogate));
            return _mm_movemask_epi8(either) != 0;
        };
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
        const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(-0x80));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
            out += 16;
            i += 16;
            continue;
        }
#else
        const auto firstHalfIsAscii = [](uint16x8_t v) { return vmaxvq_u16(v) < 0x80; };
        const auto storeHalf = [](uint16x8_t v, char* to) {
            vst1_u8(reinterpret_cast<std::uint8_t*>(to), vmovn_u16(v));
        };
        const auto hasSurrogate = [](uint16x8_t x, uint16x8_t y) {
            const uint16x8_t mask = vdupq_n_u16(0xF800);
            const uint16x8_t surrogate = vdupq_n_u16(0xD800);
            return vmaxvq_u16(vorrq_u16(vceqq_u16(vandq_u16(x, mask), surrogate),
                                        vceqq_u16(vandq_u16(y, mask), surrogate))) != 0;
        };
        const uint16x8_t a = vld1q_u16(units + i);
        const uint16x8_t b = vld1q_u16(units + i + 8);
        if (vmaxvq_u16(vorrq_u16(a, b)) < 0x80) {
            vst1q_u8(reinterpret_cast<std::uint8_t*>(out), vcombine_u8(vmovn_u16(a), vmovn_u16(b)));
            out += 16;
            i += 16;
            continue;
        }
#endif
        // A block with a character beyond ASCII and no surrogate: every
        // unit without a branch.
        if (!hasSurrogate(a, b)) {
            for (std::size_t k = 0; k < 16; ++k) {
                out = encodeBmp(units[i + k], out);
            }
            i += 16;
            continue;
        }
        // One with a surrogate: its first half at once if that is ASCII, the
        // rest unit by unit to the half's end (a pair may reach one unit
        // past it).
        if (firstHalfIsAscii(a)) {
            storeHalf(a, out);
            out += 8;
            i += 8;
        }
        const std::size_t blockEnd = i + 8;
        while (i < blockEnd) {
            i = scalarStep(units, i, length, out);
        }
    }
    while (i < length) {
        i = scalarStep(units, i, length, out);
    }
    return out;
#else
    return utf16ToUtf8Scalar(units, length, out);
#endif
}

}  // namespace velmora
