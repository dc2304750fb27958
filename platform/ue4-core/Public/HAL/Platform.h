#pragma once

// Basic types, character types and the import/export attributes of the engine
// stand-in. TCHAR is wchar_t everywhere: 16 bits (UTF-16) on Windows, 32 bits
// (UTF-32) on Linux. Code that must know the width goes through the one codec in
// Private/TCharCodec.h; nothing else branches on it.

#include <cstddef>
#include <cstdint>

// The platform the code is compiled for, 1 or 0, as the engine's build defines
// it. The stand-in itself is the same on every platform; a build that compiles
// a module in its Android form defines PLATFORM_ANDROID=1.
#ifndef PLATFORM_ANDROID
#define PLATFORM_ANDROID 0
#endif

typedef std::uint8_t uint8;
typedef std::uint16_t uint16;
typedef std::uint32_t uint32;
typedef std::uint64_t uint64;
typedef std::int8_t int8;
typedef std::int16_t int16;
typedef std::int32_t int32;
typedef std::int64_t int64;
typedef std::size_t SIZE_T;

typedef char ANSICHAR;
typedef wchar_t WIDECHAR;
typedef WIDECHAR TCHAR;
// A UTF-8 code unit; texts in UTF-8 are handed around as ANSICHAR pointers.
typedef uint8 UTF8CHAR;

static_assert(sizeof(TCHAR) == 2 || sizeof(TCHAR) == 4, "TCHAR holds UTF-16 or UTF-32 code units");

#define TEXT_PASTE(x) L##x
#define TEXT(x) TEXT_PASTE(x)

#if defined(_WIN32)
#define DLLEXPORT __declspec(dllexport)
#define DLLIMPORT __declspec(dllimport)
#else
#define DLLEXPORT __attribute__((visibility("default")))
#define DLLIMPORT __attribute__((visibility("default")))
#endif

// The engine's build defines <MODULE>_API for every module: DLLEXPORT while the
// module itself is compiled, DLLIMPORT for its users. Core's own CMake does the same.
#ifndef CORE_API
#define CORE_API DLLIMPORT
#endif
