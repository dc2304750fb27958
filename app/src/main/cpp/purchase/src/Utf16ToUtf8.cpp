#include "Utf16ToUtf8.h"

#include <cstring>

// x86 with SSE2: the SSE2 form, and the SSSE3 form where the processor has
// it: always on Android (its x86 and x86-64 ABIs require SSSE3), else as
// the processor tells at run time. arm64: the NEON form.
#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#define VELMORA_UTF16_SSE2 1
#if defined(__SSSE3__)
#define VELMORA_UTF16_SSSE3_TARGET
#elif defined(__GNUC__)
#define VELMORA_UTF16_SSSE3_TARGET __attribute__((target("ssse3")))
#define VELMORA_UTF16_SSSE3_AT_RUN_TIME 1
#endif
#if defined(VELMORA_UTF16_SSSE3_TARGET)
#define VELMORA_UTF16_SSSE3 1
#endif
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

#if defined(VELMORA_UTF16_SSSE3) || defined(VELMORA_UTF16_NEON)

// The byte shuffles that pack the UTF-8 of eight characters without
// surrogates, laid out a character to a fixed slot, to their lengths.
struct alignas(16) PackTable {
    std::uint8_t shuffle[256][16];
    std::uint8_t length[256];
};

// Eight characters below U+0800, each in a 16-bit slot as [first, second];
// index bit k: character k is beyond ASCII.
constexpr PackTable makeTwoByteTable() {
    PackTable table{};
    for (int index = 0; index < 256; ++index) {
        int at = 0;
        for (int k = 0; k < 8; ++k) {
            const int bytes = 1 + ((index >> k) & 1);
            for (int b = 0; b < bytes; ++b) {
                table.shuffle[index][at++] = static_cast<std::uint8_t>(2 * k + b);
            }
        }
        table.length[index] = static_cast<std::uint8_t>(at);
        while (at < 16) {
            table.shuffle[index][at++] = 0x80;
        }
    }
    return table;
}

// Four characters, each in a 32-bit slot as [first, second, third, 0];
// index bits 2k and 2k + 1: character k is beyond ASCII, beyond U+07FF.
constexpr PackTable makeThreeByteTable() {
    PackTable table{};
    for (int index = 0; index < 256; ++index) {
        int at = 0;
        for (int k = 0; k < 4; ++k) {
            const int bytes = 1 + ((index >> (2 * k)) & 1) + ((index >> (2 * k + 1)) & 1);
            for (int b = 0; b < bytes; ++b) {
                table.shuffle[index][at++] = static_cast<std::uint8_t>(4 * k + b);
            }
        }
        table.length[index] = static_cast<std::uint8_t>(at);
        while (at < 16) {
            table.shuffle[index][at++] = 0x80;
        }
    }
    return table;
}

constexpr PackTable twoByteTable = makeTwoByteTable();
constexpr PackTable threeByteTable = makeThreeByteTable();

#endif

#if defined(VELMORA_UTF16_SSE2)

inline bool isAscii(__m128i a, __m128i b) {
    const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(-0x80));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
}

inline bool hasSurrogate(__m128i a, __m128i b) {
    const __m128i mask = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
    const __m128i either = _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(a, mask), surrogate),
                                        _mm_cmpeq_epi16(_mm_and_si128(b, mask), surrogate));
    return _mm_movemask_epi8(either) != 0;
}

// A block of 16 units at i with a surrogate: its first half at once if that
// is ASCII, the rest unit by unit to the half's end (a pair may reach one
// unit past it). Returns where the next block starts.
inline std::size_t surrogateBlock(const std::uint16_t* units, std::size_t i, std::size_t length,
                                  __m128i a, char*& out) {
    if (isAscii(a, a)) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, a));
        out += 8;
        i += 8;
    }
    const std::size_t blockEnd = i + 8;
    while (i < blockEnd) {
        i = scalarStep(units, i, length, out);
    }
    return i;
}

char* utf16ToUtf8Sse2(const std::uint16_t* units, std::size_t length, char* out) {
    std::size_t i = 0;
    while (i + 16 <= length) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
        if (isAscii(a, b)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
            out += 16;
            i += 16;
        } else if (!hasSurrogate(a, b)) {
            // Every unit without a branch.
            for (std::size_t k = 0; k < 16; ++k) {
                out = encodeBmp(units[i + k], out);
            }
            i += 16;
        } else {
            i = surrogateBlock(units, i, length, a, out);
        }
    }
    while (i < length) {
        i = scalarStep(units, i, length, out);
    }
    return out;
}

#endif

#if defined(VELMORA_UTF16_SSSE3)

// `ifTrue` where `mask` is set, else `ifFalse`.
inline __m128i select(__m128i mask, __m128i ifTrue, __m128i ifFalse) {
    return _mm_or_si128(_mm_and_si128(mask, ifTrue), _mm_andnot_si128(mask, ifFalse));
}

// Eight characters without surrogates: each character's bytes computed in
// its own slot, then packed by a shuffle. Writes up to 16 bytes at `out`.
VELMORA_UTF16_SSSE3_TARGET inline char* encodeEightSsse3(__m128i v, char* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ascii =
        _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
    const __m128i belowThree =
        _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800))), zero);
    const __m128i low6 = _mm_set1_epi16(0x3F);
    const __m128i continuation = _mm_set1_epi16(0x80);
    const __m128i last = _mm_or_si128(_mm_and_si128(v, low6), continuation);
    const __m128i shifted = _mm_srli_epi16(v, 6);
    const __m128i lead2 = _mm_or_si128(shifted, _mm_set1_epi16(0xC0));
    if (_mm_movemask_epi8(belowThree) == 0xFFFF) {
        const __m128i pair = _mm_or_si128(select(ascii, v, lead2), _mm_slli_epi16(last, 8));
        const int index = ~_mm_movemask_epi8(_mm_packs_epi16(ascii, ascii)) & 0xFF;
        const __m128i shuffle =
            _mm_load_si128(reinterpret_cast<const __m128i*>(twoByteTable.shuffle[index]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(pair, shuffle));
        return out + twoByteTable.length[index];
    }
    const __m128i mid = _mm_or_si128(_mm_and_si128(shifted, low6), continuation);
    const __m128i lead3 = _mm_or_si128(_mm_srli_epi16(v, 12), _mm_set1_epi16(0xE0));
    const __m128i first = select(ascii, v, select(belowThree, lead2, lead3));
    const __m128i second = select(belowThree, last, mid);
    const __m128i pair = _mm_or_si128(first, _mm_slli_epi16(second, 8));
    const int index =
        (~_mm_movemask_epi8(ascii) & 0x5555) | (~_mm_movemask_epi8(belowThree) & 0xAAAA);
    const __m128i low = _mm_shuffle_epi8(
        _mm_unpacklo_epi16(pair, last),
        _mm_load_si128(reinterpret_cast<const __m128i*>(threeByteTable.shuffle[index & 0xFF])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
    out += threeByteTable.length[index & 0xFF];
    const __m128i high = _mm_shuffle_epi8(
        _mm_unpackhi_epi16(pair, last),
        _mm_load_si128(reinterpret_cast<const __m128i*>(threeByteTable.shuffle[index >> 8])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), high);
    return out + threeByteTable.length[index >> 8];
}

VELMORA_UTF16_SSSE3_TARGET char* utf16ToUtf8Ssse3(const std::uint16_t* units, std::size_t length,
                                                  char* out) {
    std::size_t i = 0;
    while (i + 16 <= length) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
        if (isAscii(a, b)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
            out += 16;
            i += 16;
        } else if (!hasSurrogate(a, b)) {
            out = encodeEightSsse3(a, out);
            out = encodeEightSsse3(b, out);
            i += 16;
        } else {
            i = surrogateBlock(units, i, length, a, out);
        }
    }
    // A tail of eight or more: one more half at once.
    if (i + 8 <= length) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        if (!hasSurrogate(a, a)) {
            out = encodeEightSsse3(a, out);
            i += 8;
        }
    }
    while (i < length) {
        i = scalarStep(units, i, length, out);
    }
    return out;
}

#endif

#if defined(VELMORA_UTF16_NEON)

inline uint16x8_t surrogates(uint16x8_t v) {
    return vceqq_u16(vandq_u16(v, vdupq_n_u16(0xF800)), vdupq_n_u16(0xD800));
}

// Eight characters without surrogates, as encodeEightSsse3 does them, with
// a table lookup for the shuffle. Writes up to 16 bytes at `out`.
inline char* encodeEightNeon(uint16x8_t v, char* out) {
    const uint16x8_t beyondAscii = vtstq_u16(v, vdupq_n_u16(0xFF80));
    const uint16x8_t beyondTwo = vtstq_u16(v, vdupq_n_u16(0xF800));
    const uint16x8_t low6 = vdupq_n_u16(0x3F);
    const uint16x8_t continuation = vdupq_n_u16(0x80);
    const uint16x8_t last = vorrq_u16(vandq_u16(v, low6), continuation);
    const uint16x8_t shifted = vshrq_n_u16(v, 6);
    const uint16x8_t lead2 = vorrq_u16(shifted, vdupq_n_u16(0xC0));
    std::uint8_t* const to = reinterpret_cast<std::uint8_t*>(out);
    if (vmaxvq_u16(beyondTwo) == 0) {
        static const std::uint16_t bits[8] = {1, 2, 4, 8, 16, 32, 64, 128};
        const uint16x8_t pair = vorrq_u16(vbslq_u16(beyondAscii, lead2, v), vshlq_n_u16(last, 8));
        const unsigned index = vaddvq_u16(vandq_u16(beyondAscii, vld1q_u16(bits)));
        vst1q_u8(to, vqtbl1q_u8(vreinterpretq_u8_u16(pair), vld1q_u8(twoByteTable.shuffle[index])));
        return out + twoByteTable.length[index];
    }
    static const std::uint16_t bits2[8] = {1, 4, 16, 64, 256, 1024, 4096, 16384};
    static const std::uint16_t bits3[8] = {2, 8, 32, 128, 512, 2048, 8192, 32768};
    const uint16x8_t mid = vorrq_u16(vandq_u16(shifted, low6), continuation);
    const uint16x8_t lead3 = vorrq_u16(vshrq_n_u16(v, 12), vdupq_n_u16(0xE0));
    const uint16x8_t first = vbslq_u16(beyondAscii, vbslq_u16(beyondTwo, lead3, lead2), v);
    const uint16x8_t second = vbslq_u16(beyondTwo, mid, last);
    const uint16x8_t pair = vorrq_u16(first, vshlq_n_u16(second, 8));
    const unsigned index = vaddvq_u16(vorrq_u16(vandq_u16(beyondAscii, vld1q_u16(bits2)),
                                                vandq_u16(beyondTwo, vld1q_u16(bits3))));
    const uint8x16_t low = vqtbl1q_u8(vreinterpretq_u8_u16(vzip1q_u16(pair, last)),
                                      vld1q_u8(threeByteTable.shuffle[index & 0xFF]));
    vst1q_u8(to, low);
    std::uint8_t* const next = to + threeByteTable.length[index & 0xFF];
    const uint8x16_t high = vqtbl1q_u8(vreinterpretq_u8_u16(vzip2q_u16(pair, last)),
                                       vld1q_u8(threeByteTable.shuffle[index >> 8]));
    vst1q_u8(next, high);
    return reinterpret_cast<char*>(next) + threeByteTable.length[index >> 8];
}

char* utf16ToUtf8Neon(const std::uint16_t* units, std::size_t length, char* out) {
    std::size_t i = 0;
    while (i + 16 <= length) {
        const uint16x8_t a = vld1q_u16(units + i);
        const uint16x8_t b = vld1q_u16(units + i + 8);
        if (vmaxvq_u16(vorrq_u16(a, b)) < 0x80) {
            vst1q_u8(reinterpret_cast<std::uint8_t*>(out), vcombine_u8(vmovn_u16(a), vmovn_u16(b)));
            out += 16;
            i += 16;
        } else if (vmaxvq_u16(vorrq_u16(surrogates(a), surrogates(b))) == 0) {
            out = encodeEightNeon(a, out);
            out = encodeEightNeon(b, out);
            i += 16;
        } else {
            // A block with a surrogate: its first half at once if that is
            // ASCII, the rest unit by unit to the half's end (a pair may
            // reach one unit past it).
            if (vmaxvq_u16(a) < 0x80) {
                vst1_u8(reinterpret_cast<std::uint8_t*>(out), vmovn_u16(a));
                out += 8;
                i += 8;
            }
            const std::size_t blockEnd = i + 8;
            while (i < blockEnd) {
                i = scalarStep(units, i, length, out);
            }
        }
    }
    if (i + 8 <= length) {
        const uint16x8_t a = vld1q_u16(units + i);
        if (vmaxvq_u16(surrogates(a)) == 0) {
            out = encodeEightNeon(a, out);
            i += 8;
        }
    }
    while (i < length) {
        i = scalarStep(units, i, length, out);
    }
    return out;
}

#endif

}  // namespace

char* utf16ToUtf8Scalar(const std::uint16_t* units, std::size_t length, char* out) {
    std::size_t i = 0;
    while (i < length) {
        i = scalarStep(units, i, length, out);
    }
    return out;
}

#if defined(VELMORA_UTF16_SSSE3_AT_RUN_TIME)
namespace {
bool processorHasSsse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}
}  // namespace
#endif

char* utf16ToUtf8(const std::uint16_t* units, std::size_t length, char* out) {
#if defined(VELMORA_UTF16_SSSE3_AT_RUN_TIME)
    static const bool ssse3 = processorHasSsse3();
    return ssse3 ? utf16ToUtf8Ssse3(units, length, out) : utf16ToUtf8Sse2(units, length, out);
#elif defined(VELMORA_UTF16_SSSE3)
    return utf16ToUtf8Ssse3(units, length, out);
#elif defined(VELMORA_UTF16_SSE2)
    return utf16ToUtf8Sse2(units, length, out);
#elif defined(VELMORA_UTF16_NEON)
    return utf16ToUtf8Neon(units, length, out);
#else
    return utf16ToUtf8Scalar(units, length, out);
#endif
}

const NamedUtf16ToUtf8Form* utf16ToUtf8Forms(std::size_t& count) {
    static const NamedUtf16ToUtf8Form forms[] = {
        {"scalar", &utf16ToUtf8Scalar},
#if defined(VELMORA_UTF16_SSE2)
        {"sse2", &utf16ToUtf8Sse2},
#endif
#if defined(VELMORA_UTF16_SSSE3)
        {"ssse3", &utf16ToUtf8Ssse3},
#endif
#if defined(VELMORA_UTF16_NEON)
        {"neon", &utf16ToUtf8Neon},
#endif
    };
    count = sizeof forms / sizeof forms[0];
#if defined(VELMORA_UTF16_SSSE3_AT_RUN_TIME)
    static const bool ssse3 = processorHasSsse3();
    if (!ssse3) {
        --count;
    }
#endif
    return forms;
}

}  // namespace velmora
