#pragma once

// Counts the heap allocations of the benchmark binary: global operator new
// and delete are replaced in allocation_counter.cpp, and the peers' own
// allocators are routed through countedMalloc, so every library is measured
// the same way. Counts are process-wide and cumulative; take differences.

#include <cstddef>

namespace velmora_bench {

struct AllocationCount {
    std::size_t calls;
    std::size_t bytes;
};

AllocationCount allocationsSoFar();

// malloc/realloc/free that count like operator new; for allocators that
// cannot use operator new (they realloc).
void* countedMalloc(std::size_t size);
void* countedRealloc(void* pointer, std::size_t size);
void countedFree(void* pointer);

}  // namespace velmora_bench
