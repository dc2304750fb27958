#pragma once

// The reference for the entry points' text conversion: GetStringUTFChars's
// modified UTF-8 made standard afterwards, as the entry points once read
// their strings. The UTF-16 conversion they use now must give the same bytes.

#include <cstddef>
#include <string>

namespace velmora {

// Turns JNI's modified UTF-8 (what GetStringUTFChars gives) into standard
// UTF-8: an encoded surrogate pair (ED A0-AF xx, ED B0-BF xx) becomes the
// character's 4-byte form, an encoded surrogate outside such a pair (a lone
// or reversed one, which a Java string may hold) becomes U+FFFD, and C0 80
// becomes a zero byte. So whatever Java string the VM gave, the result is
// valid UTF-8. Every other byte, malformed sequences the VM never writes
// included, is kept as it is.
std::string toStandardUtf8(const char* modifiedUtf8, std::size_t length);

inline std::string toStandardUtf8(const std::string& modifiedUtf8) {
    return toStandardUtf8(modifiedUtf8.data(), modifiedUtf8.size());
}

}  // namespace velmora
