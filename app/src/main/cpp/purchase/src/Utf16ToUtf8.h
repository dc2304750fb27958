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

// The room the UTF-8 form of `units` UTF-16 code units needs: three bytes per
// unit (a pair's four bytes are two per unit), and four more, which the
// vector form's last store of a block may write past its characters.
constexpr std::size_t utf8Bound(std::size_t units) {
    return 3 * units + 4;
}

// Writes the standard UTF-8 form of the `length` UTF-16 code units at `units`
// to `out`, which has room for utf8Bound(length) bytes, and returns the end
// of what it wrote. A surrogate pair becomes its character's four bytes, a
// surrogate outside a pair (lone, reversed, or a high one at the end) becomes
// U+FFFD, and U+0000 a zero byte: byte for byte what GetStringUTFChars gives
// once its modified UTF-8 is made standard. Uses the best form the processor
// has (see utf16ToUtf8Forms).
VELMORA_INTERNAL char* utf16ToUtf8(const std::uint16_t* units, std::size_t length, char* out);

// The same, without vector instructions: the form of processors without
// them, and the reference the vector forms are tested against.
VELMORA_INTERNAL char* utf16ToUtf8Scalar(const std::uint16_t* units, std::size_t length, char* out);

using Utf16ToUtf8Form = char* (*)(const std::uint16_t*, std::size_t, char*);

struct NamedUtf16ToUtf8Form {
    const char* name;
    Utf16ToUtf8Form convert;
};

// Every form this build has that the running processor can execute, the
// scalar one first and utf16ToUtf8's choice last: "scalar"; on x86 with SSE2
// "sse2" (ASCII blocks at once, the rest a unit at a time) and "ssse3"
// (blocks of two- and three-byte characters through a byte shuffle); on
// arm64 "neon" (the same through a table lookup). For the tests, which hold
// each to the scalar form.
VELMORA_INTERNAL const NamedUtf16ToUtf8Form* utf16ToUtf8Forms(std::size_t& count);

inline bool isHighSurrogate(std::uint16_t unit) {
    return (unit & 0xFC00) == 0xD800;
}

}  // namespace velmora
