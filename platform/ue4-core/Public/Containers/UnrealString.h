#pragma once

// FString: the engine's text type, a sequence of TCHARs. Zero-terminated for
// operator*, so conversions that take a C string stop at the first zero TCHAR.
// A value type: copies own their characters; one thread at a time per value.

#include <string>

#include "Containers/StringConv.h"
#include "CoreTypes.h"

class FString {
  public:
    FString() {}
    // Up to the first zero TCHAR; null gives the empty string.
    FString(const TCHAR* Src) : Data(Src ? Src : TEXT("")) {}
    // Exactly Count TCHARs from Src.
    FString(int32 Count, const TCHAR* Src) : Data(Src, Src + Count) {}

    // Never null; valid until the string is next modified or destroyed.
    const TCHAR* operator*() const { return Data.c_str(); }
    int32 Len() const { return static_cast<int32>(Data.size()); }
    bool IsEmpty() const { return Data.empty(); }
    TCHAR operator[](int32 Index) const { return Data[static_cast<SIZE_T>(Index)]; }
    // Exact, TCHAR by TCHAR comparison.
    bool Equals(const FString& Other) const { return Data == Other.Data; }

  private:
    std::basic_string<TCHAR> Data;
};
