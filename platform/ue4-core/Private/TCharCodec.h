#pragma once

// UTF-8 to and from TCHAR text: the one place that knows how wide a TCHAR is.
// A TCHAR is a UTF-16 code unit where wchar_t has 16 bits (Windows) and a
// UTF-32 code unit where it has 32 (Linux). The templates take the code unit
// type, so both widths can be checked on any host.
//
// Malformed input never fails: each maximal ill-formed UTF-8 subpart, unpaired
// surrogate and out-of-range value becomes U+FFFD.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace CoreStandIn {

constexpr char32_t ReplacementCharacter = 0xFFFD;

inline bool IsScalarValue(char32_t CodePoint) {
    return CodePoint < 0xD800 || (CodePoint > 0xDFFF && CodePoint <= 0x10FFFF);
}

// One code point from UTF-8 at [It, End), It before End; It moves past what was read.
inline char32_t DecodeUtf8(const unsigned char*& It, const unsigned char* End) {
    const unsigned char Lead = *It++;
    if (Lead < 0x80) {
        return Lead;
    }
    int Trail = 0;
    unsigned char Low = 0x80;
    unsigned char High = 0xBF;
    // The bounds on the second byte exclude overlong forms, surrogates and values
    // beyond U+10FFFF.
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        Trail = 1;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Trail = 2;
        Low = Lead == 0xE0 ? 0xA0 : 0x80;
        High = Lead == 0xED ? 0x9F : 0xBF;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Trail = 3;
        Low = Lead == 0xF0 ? 0x90 : 0x80;
        High = Lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return ReplacementCharacter;
    }
    char32_t CodePoint = Lead & (0x3F >> Trail);
    for (int Index = 0; Index < Trail; ++Index) {
        if (It == End || *It < Low || *It > High) {
            return ReplacementCharacter;
        }
        CodePoint = (CodePoint << 6) | (*It++ & 0x3F);
        Low = 0x80;
        High = 0xBF;
    }
    return CodePoint;
}

// CodePoint must be a scalar value.
inline void AppendUtf8(std::string& Out, char32_t CodePoint) {
    if (CodePoint < 0x80) {
        Out.push_back(static_cast<char>(CodePoint));
    } else if (CodePoint < 0x800) {
        Out.push_back(static_cast<char>(0xC0 | (CodePoint >> 6)));
        Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
    } else if (CodePoint < 0x10000) {
        Out.push_back(static_cast<char>(0xE0 | (CodePoint >> 12)));
        Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
    } else {
        Out.push_back(static_cast<char>(0xF0 | (CodePoint >> 18)));
        Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
    }
}

template <typename CharT, std::size_t Width = sizeof(CharT)>
struct TUtfUnits;

template <typename CharT>
struct TUtfUnits<CharT, 4> {
    static void Append(std::basic_string<CharT>& Out, char32_t CodePoint) {
        Out.push_back(static_cast<CharT>(CodePoint));
    }
    static char32_t Next(const CharT*& It, const CharT*) {
        // wchar_t is signed on Linux: take the unit's bits, not its value.
        const char32_t Unit = static_cast<typename std::make_unsigned<CharT>::type>(*It++);
        return IsScalarValue(Unit) ? Unit : ReplacementCharacter;
    }
};

template <typename CharT>
struct TUtfUnits<CharT, 2> {
    static void Append(std::basic_string<CharT>& Out, char32_t CodePoint) {
        if (CodePoint < 0x10000) {
            Out.push_back(static_cast<CharT>(CodePoint));
            return;
        }
        const char32_t Offset = CodePoint - 0x10000;
        Out.push_back(static_cast<CharT>(0xD800 + (Offset >> 10)));
        Out.push_back(static_cast<CharT>(0xDC00 + (Offset & 0x3FF)));
    }
    static char32_t Next(const CharT*& It, const CharT* End) {
        const char32_t Unit = static_cast<typename std::make_unsigned<CharT>::type>(*It++);
        if (Unit < 0xD800 || Unit > 0xDFFF) {
            return Unit;
        }
        if (Unit <= 0xDBFF && It != End) {
            const char32_t Trail = static_cast<typename std::make_unsigned<CharT>::type>(*It);
            if (Trail >= 0xDC00 && Trail <= 0xDFFF) {
                ++It;
                return 0x10000 + ((Unit - 0xD800) << 10) + (Trail - 0xDC00);
            }
        }
        return ReplacementCharacter;
    }
};

template <typename CharT>
std::basic_string<CharT> Utf8ToUnits(const char* Src, std::size_t Len) {
    std::basic_string<CharT> Out;
    Out.reserve(Len);
    const unsigned char* It = reinterpret_cast<const unsigned char*>(Src);
    const unsigned char* const End = It + Len;
    while (It != End) {
        TUtfUnits<CharT>::Append(Out, DecodeUtf8(It, End));
    }
    return Out;
}

template <typename CharT>
std::string UnitsToUtf8(const CharT* Src, std::size_t Len) {
    std::string Out;
    Out.reserve(Len);
    const CharT* It = Src;
    const CharT* const End = Src + Len;
    while (It != End) {
        AppendUtf8(Out, TUtfUnits<CharT>::Next(It, End));
    }
    return Out;
}

}  // namespace CoreStandIn
