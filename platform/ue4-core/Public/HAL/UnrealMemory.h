#pragma once

#include "CoreTypes.h"

// The engine allocator. Every block from Malloc/Realloc goes back through Free;
// blocks of the C runtime or of operator new must never be passed here.
// Malloc and Realloc never return null for a non-zero size: running out of memory
// ends the process, as it does in the engine. Safe on any thread.
struct CORE_API FMemory {
    enum { DEFAULT_ALIGNMENT = 0 };

    // Alignment 0 means the platform's fundamental alignment; others must be powers of two.
    static void* Malloc(SIZE_T Count, uint32 Alignment = DEFAULT_ALIGNMENT);
    static void* Realloc(void* Original, SIZE_T Count, uint32 Alignment = DEFAULT_ALIGNMENT);
    // Null is ignored.
    static void Free(void* Original);
};
