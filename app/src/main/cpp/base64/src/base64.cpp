#include "base64.h"

#include <cstddef>

namespace {

// Constant-initialised, so it is ready before any dynamic initialiser of the
// process could call the codec.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static_assert(sizeof(kAlphabet) == 64 + 1, "the Base64 alphabet has 64 characters");

constexpr char kPad = '=';

// Position of `c` in the alphabet, or -1 when `c` is not part of it.
constexpr int sextetOf(unsigned char c) {
    return (c >= 'A' && c <= 'Z')   ? c - 'A'
           : (c >= 'a' && c <= 'z') ? c - 'a' + 26
           : (c >= '0' && c <= '9') ? c - '0' + 52
           : c == '+'               ? 62
           : c == '/'               ? 63
                                    : -1;
}

// The decoder's ranges and the encoder's alphabet must be the same table.
constexpr bool decoderMatchesAlphabet() {
    for (int i = 0; i < 64; ++i) {
        if (sextetOf(static_cast<unsigned char>(kAlphabet[i])) != i) {
            return false;
        }
    }
    return true;
}
static_assert(decoderMatchesAlphabet(), "decoder and alphabet disagree");

}  // namespace

std::string base64_encode(const unsigned char* bytes, unsigned int length) {
    std::string out;
    const std::size_t n = length;
    out.reserve((n + 2) / 3 * 4);

    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned long group = (static_cast<unsigned long>(bytes[i]) << 16) |
                                    (static_cast<unsigned long>(bytes[i + 1]) << 8) | bytes[i + 2];
        out += kAlphabet[(group >> 18) & 0x3F];
        out += kAlphabet[(group >> 12) & 0x3F];
        out += kAlphabet[(group >> 6) & 0x3F];
        out += kAlphabet[group & 0x3F];
    }

    const std::size_t rest = n - i;
    if (rest > 0) {
        unsigned long group = static_cast<unsigned long>(bytes[i]) << 16;
        if (rest == 2) {
            group |= static_cast<unsigned long>(bytes[i + 1]) << 8;
        }
        out += kAlphabet[(group >> 18) & 0x3F];
        out += kAlphabet[(group >> 12) & 0x3F];
        out += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : kPad;
        out += kPad;
    }
    return out;
}

std::string base64_decode(const std::string& text) {
    return base64_decode(text.data(), text.size());
}

std::string base64_decode(const char* text, std::size_t length) {
    std::string out;
    out.reserve(length / 4 * 3 + 2);

    unsigned long group = 0;
    int count = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char ch = text[i];
        // "=" is outside the alphabet too, so padding ends the scan like any
        // foreign character and whatever follows it is never looked at.
        const int sextet = sextetOf(static_cast<unsigned char>(ch));
        if (sextet < 0) {
            break;
        }
        group = (group << 6) | static_cast<unsigned long>(sextet);
        if (++count == 4) {
            out += static_cast<char>((group >> 16) & 0xFF);
            out += static_cast<char>((group >> 8) & 0xFF);
            out += static_cast<char>(group & 0xFF);
            group = 0;
            count = 0;
        }
    }

    // A partial group of k characters carries k - 1 whole bytes in its leading
    // bits; the low bits left over are dropped whatever they hold.
    if (count >= 2) {
        group <<= 6 * (4 - count);
        out += static_cast<char>((group >> 16) & 0xFF);
        if (count == 3) {
            out += static_cast<char>((group >> 8) & 0xFF);
        }
    }
    return out;
}
