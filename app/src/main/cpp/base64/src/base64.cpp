#include "base64.h"

#include <cstddef>
#include <cstdint>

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

// Set in a table entry of a character outside the alphabet; above the 24
// bits that four sextets fill.
constexpr std::uint32_t kInvalid = 0x80000000u;

// For each place of a character in a group of four, the character's sextet
// already shifted to that place, or kInvalid.
struct DecodeTable {
    std::uint32_t shifted[4][256];

    constexpr DecodeTable() : shifted() {
        for (int place = 0; place < 4; ++place) {
            for (int c = 0; c < 256; ++c) {
                const int sextet = sextetOf(static_cast<unsigned char>(c));
                shifted[place][c] =
                    sextet < 0 ? kInvalid : static_cast<std::uint32_t>(sextet) << (18 - 6 * place);
            }
        }
    }
};
constexpr DecodeTable kDecode;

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
    std::string out(length / 4 * 3 + 3, '\0');
    const unsigned char* const in = reinterpret_cast<const unsigned char*>(text);
    char* o = &out[0];

    // Whole groups of four characters, each looked up in its position's
    // table and the three bytes written at once; a character outside the
    // alphabet ("=" among them) sets the invalid bit and ends the groups.
    std::size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        const std::uint32_t group = kDecode.shifted[0][in[i]] | kDecode.shifted[1][in[i + 1]] |
                                    kDecode.shifted[2][in[i + 2]] | kDecode.shifted[3][in[i + 3]];
        if ((group & kInvalid) != 0) {
            break;
        }
        o[0] = static_cast<char>((group >> 16) & 0xFF);
        o[1] = static_cast<char>((group >> 8) & 0xFF);
        o[2] = static_cast<char>(group & 0xFF);
        o += 3;
    }

    // A partial group of k characters, up to the end or the first foreign
    // character, carries k - 1 whole bytes in its leading bits; the low bits
    // left over are dropped whatever they hold.
    std::uint32_t group = 0;
    int count = 0;
    for (; count < 4 && i < length; ++i, ++count) {
        const std::uint32_t sextet = kDecode.shifted[3][in[i]];
        if ((sextet & kInvalid) != 0) {
            break;
        }
        group = (group << 6) | sextet;
    }
    if (count >= 2) {
        group <<= 6 * (4 - count);
        *o++ = static_cast<char>((group >> 16) & 0xFF);
        if (count == 3) {
            *o++ = static_cast<char>((group >> 8) & 0xFF);
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}
