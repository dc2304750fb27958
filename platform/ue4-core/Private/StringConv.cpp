/*
 * Guards the codec templates: a null pointer or a length of zero or less gives empty text, so a
 * negative length never reaches the cast to an unsigned size.
 */
#include "Containers/StringConv.h"

#include "TCharCodec.h"

namespace StringConv {

std::basic_string<TCHAR> Utf8ToTChar(const ANSICHAR* Src, int32 SrcLen) {
    if (Src == nullptr || SrcLen <= 0) {
        return std::basic_string<TCHAR>();
    }
    return CoreStandIn::Utf8ToUnits<TCHAR>(Src, static_cast<SIZE_T>(SrcLen));
}

std::string TCharToUtf8(const TCHAR* Src, int32 SrcLen) {
    if (Src == nullptr || SrcLen <= 0) {
        return std::string();
    }
    return CoreStandIn::UnitsToUtf8<TCHAR>(Src, static_cast<SIZE_T>(SrcLen));
}

int32 Strlen(const ANSICHAR* Src) {
    return Src == nullptr ? 0 : static_cast<int32>(std::char_traits<ANSICHAR>::length(Src));
}

// Counts code units, so a surrogate pair in 16-bit text counts as two.
int32 Strlen(const TCHAR* Src) {
    return Src == nullptr ? 0 : static_cast<int32>(std::char_traits<TCHAR>::length(Src));
}

}  // namespace StringConv
