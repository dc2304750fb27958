#pragma once

// Conversions between TCHAR text and UTF-8. Core does the work, so that the one
// place that knows TCHAR's width (16 or 32 bits) stays inside Core. Invalid input
// (malformed UTF-8, unpaired surrogates, values beyond U+10FFFF) becomes U+FFFD;
// nothing fails. Safe on any thread.

#include <string>

#include "CoreTypes.h"

namespace StringConv {
// Src may be null when SrcLen is 0. Zero units are converted like any other.
CORE_API std::basic_string<TCHAR> Utf8ToTChar(const ANSICHAR* Src, int32 SrcLen);
CORE_API std::string TCharToUtf8(const TCHAR* Src, int32 SrcLen);

// Units before the first zero unit; a null pointer has length 0.
CORE_API int32 Strlen(const ANSICHAR* Src);
CORE_API int32 Strlen(const TCHAR* Src);
}  // namespace StringConv

// TCHAR text as UTF-8, owned by the converter.
class FTCHARToUTF8 {
  public:
    // Up to the first zero TCHAR.
    explicit FTCHARToUTF8(const TCHAR* Src)
        : Converted(StringConv::TCharToUtf8(Src, StringConv::Strlen(Src))) {}
    FTCHARToUTF8(const TCHAR* Src, int32 SrcLen)
        : Converted(StringConv::TCharToUtf8(Src, SrcLen)) {}

    const ANSICHAR* Get() const { return Converted.c_str(); }
    // In bytes, without the terminating zero.
    int32 Length() const { return static_cast<int32>(Converted.size()); }

  private:
    std::string Converted;
};

// UTF-8 text as TCHARs, owned by the converter.
class FUTF8ToTCHAR {
  public:
    // Up to the first zero byte.
    explicit FUTF8ToTCHAR(const ANSICHAR* Src)
        : Converted(StringConv::Utf8ToTChar(Src, StringConv::Strlen(Src))) {}
    FUTF8ToTCHAR(const ANSICHAR* Src, int32 SrcLen)
        : Converted(StringConv::Utf8ToTChar(Src, SrcLen)) {}

    const TCHAR* Get() const { return Converted.c_str(); }
    // In TCHARs, without the terminating zero.
    int32 Length() const { return static_cast<int32>(Converted.size()); }

  private:
    std::basic_string<TCHAR> Converted;
};

// The pointers live until the end of the full expression that makes them.
#define TCHAR_TO_UTF8(Str) (FTCHARToUTF8(static_cast<const TCHAR*>(Str)).Get())
#define UTF8_TO_TCHAR(Str) (FUTF8ToTCHAR(static_cast<const ANSICHAR*>(Str)).Get())
