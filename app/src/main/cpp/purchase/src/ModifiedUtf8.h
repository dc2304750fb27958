#pragma once

#include <cstddef>
#include <string>

// Internal to the library: hidden from its exported symbols.
#if defined(__GNUC__)
#define VELMORA_INTERNAL __attribute__((visibility("hidden")))
#else
#define VELMORA_INTERNAL
#endif

namespace velmora {

// Turns JNI's modified UTF-8 (what GetStringUTFChars gives) into standard
// UTF-8: an encoded surrogate pair (ED A0-AF xx, ED B0-BF xx) becomes the
// character's 4-byte form, an encoded surrogate outside such a pair (a lone
// or reversed one, which a Java string may hold) becomes U+FFFD, and C0 80
// becomes a zero byte. So whatever Java string the VM gave, the result is
// valid UTF-8. Every other byte, malformed sequences the VM never writes
// included, is kept as it is.
VELMORA_INTERNAL std::string toStandardUtf8(const char* modifiedUtf8, std::size_t length);

VELMORA_INTERNAL inline std::string toStandardUtf8(const std::string& modifiedUtf8) {
    return toStandardUtf8(modifiedUtf8.data(), modifiedUtf8.size());
}

}  // namespace velmora
