#pragma once
// IWYU pragma: private, include "IAPQueuedListener.h"

// Whether this translation unit is compiled with C++ exceptions. The engine
// builds Android and game modules with -fno-exceptions, where a try block does
// not compile and there is nothing to catch: guards against a listener's
// exception exist only where one can be thrown. GCC and Clang say so with
// __cpp_exceptions (and the older __EXCEPTIONS), MSVC with _CPPUNWIND.
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS) || defined(_CPPUNWIND)
#define VELMORA_HAS_EXCEPTIONS 1
#else
#define VELMORA_HAS_EXCEPTIONS 0
#endif
