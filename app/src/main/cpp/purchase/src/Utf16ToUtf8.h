#pragma once

#include <cstddef>
#include <cstdint>

// Internal to the library: hidden from its exported symbols.
#if defined(__GNUC__)
#define VELMORA_INTERNAL __attribute__((visibility("hidden")))
#else
#define VELMORA_INTERNAL
#endif

namespace velmora {

// The most bytes the UTF-8 form of `units` UTF-16 code units takes: three per
// unit (a pair's four bytes are two per unit).
inline std::size_t utf8Bound(std::size_t units) {
    return 3 * units;
}

// Writes the standard UTF-8 form of the `length` UTF-16 code units at `units`
// to `out`, which has room for utf8Bound(length) bytes, and returns the end
// of what it wrote. A surrogate pair becomes its character's four bytes, a
// surrogate outside a pair (lone, reversed, or a high one at the end) becomes
// U+FFFD, and U+0000 a zero byte: byte for byte what GetStringUTFChars gives
// once its modified UTF-8 is made standard. Uses SSE2 or NEON where the
// build's processor has it.
VELMORA_INTERNAL char* utf16ToUtf8(const std::uint16_t* units, std::size_t length, char* out);

// The same, without vector instructions: the form of processors without
// them, and the reference the vector form is tested against.
VELMORA_INTERNAL char* utf16ToUtf8Scalar(const std::uint16_t* units, std::size_t length, char* out);

inline bool isHighSurrogate(std::uint16_t unit) {
    return (unit & 0xFC00) == 0xD800;
}

}  // namespace velmora
