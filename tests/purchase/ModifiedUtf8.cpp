#include "ModifiedUtf8.h"

#include <cstddef>

namespace velmora {

namespace {

const char replacementCharacter[3] = {'\xEF', '\xBF', '\xBD'};  // U+FFFD

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// ED A0-AF xx encodes a high surrogate, ED B0-BF xx a low one.
bool isEncodedSurrogate(const unsigned char* text, std::size_t length, std::size_t at,
                        unsigned char lowBound) {
    return at + 2 < length && text[at] == 0xED && (text[at + 1] & 0xF0) == lowBound &&
           isContinuation(text[at + 2]);
}

// The ten payload bits of an encoded surrogate.
unsigned long surrogateBits(const unsigned char* text, std::size_t at) {
    return ((text[at + 1] & 0x0FUL) << 6) | (text[at + 2] & 0x3FUL);
}

}  // namespace

std::string toStandardUtf8(const char* modifiedUtf8, std::size_t length) {
    const unsigned char* const text = reinterpret_cast<const unsigned char*>(modifiedUtf8);
    std::string result;
    result.reserve(length);
    // Bytes are copied in runs: only C0 and ED can start a sequence that
    // differs from standard UTF-8, and most answers hold neither.
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < length) {
        const unsigned char byte = text[i];
        if (byte == 0xC0 && i + 1 < length && text[i + 1] == 0x80) {
            result.append(modifiedUtf8 + runStart, i - runStart);
            result.push_back('\0');
            i += 2;
            runStart = i;
        } else if (byte == 0xED && isEncodedSurrogate(text, length, i, 0xA0) &&
                   isEncodedSurrogate(text, length, i + 3, 0xB0)) {
            const unsigned long codePoint =
                0x10000 + ((surrogateBits(text, i) << 10) | surrogateBits(text, i + 3));
            const char utf8[4] = {static_cast<char>(0xF0 | (codePoint >> 18)),
                                  static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)),
                                  static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)),
                                  static_cast<char>(0x80 | (codePoint & 0x3F))};
            result.append(modifiedUtf8 + runStart, i - runStart);
            result.append(utf8, sizeof utf8);
            i += 6;
            runStart = i;
        } else if (byte == 0xED && (isEncodedSurrogate(text, length, i, 0xA0) ||
                                    isEncodedSurrogate(text, length, i, 0xB0))) {
            // A surrogate outside a pair is no character: it is replaced,
            // as a decoder of standard UTF-8 would replace it.
            result.append(modifiedUtf8 + runStart, i - runStart);
            result.append(replacementCharacter, sizeof replacementCharacter);
            i += 3;
            runStart = i;
        } else {
            ++i;
        }
    }
    result.append(modifiedUtf8 + runStart, length - runStart);
    return result;
}

}  // namespace velmora
