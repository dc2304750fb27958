#include "ModifiedUtf8.h"

#include <cstddef>

namespace velmora {

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// ED A0-AF xx encodes a high surrogate, ED B0-BF xx a low one.
bool isEncodedSurrogate(const std::string& text, std::size_t at, unsigned char lowBound) {
    return at + 2 < text.size() && static_cast<unsigned char>(text[at]) == 0xED &&
           (static_cast<unsigned char>(text[at + 1]) & 0xF0) == lowBound &&
           isContinuation(static_cast<unsigned char>(text[at + 2]));
}

// The ten payload bits of an encoded surrogate.
unsigned long surrogateBits(const std::string& text, std::size_t at) {
    const unsigned long second = static_cast<unsigned char>(text[at + 1]);
    const unsigned long third = static_cast<unsigned char>(text[at + 2]);
    return ((second & 0x0F) << 6) | (third & 0x3F);
}

}  // namespace

std::string toStandardUtf8(const std::string& modifiedUtf8) {
    std::string result;
    result.reserve(modifiedUtf8.size());
    std::size_t i = 0;
    while (i < modifiedUtf8.size()) {
        const unsigned char byte = static_cast<unsigned char>(modifiedUtf8[i]);
        if (byte == 0xC0 && i + 1 < modifiedUtf8.size() &&
            static_cast<unsigned char>(modifiedUtf8[i + 1]) == 0x80) {
            result.push_back('\0');
            i += 2;
        } else if (isEncodedSurrogate(modifiedUtf8, i, 0xA0) &&
                   isEncodedSurrogate(modifiedUtf8, i + 3, 0xB0)) {
            const unsigned long codePoint = 0x10000 + ((surrogateBits(modifiedUtf8, i) << 10) |
                                                       surrogateBits(modifiedUtf8, i + 3));
            result.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
            result.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
            i += 6;
        } else {
            result.push_back(static_cast<char>(byte));
            ++i;
        }
    }
    return result;
}

}  // namespace velmora
