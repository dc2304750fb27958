/*
 * Replaces the global operator new and delete with malloc and free plus two process-wide relaxed
 * atomic totals. The plain and nothrow forms of new and the malloc-style functions all add to the
 * same totals, while frees leave them alone, so they only grow. A caller takes a snapshot before
 * and after the work it measures and subtracts the two.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace velmora_bench {

namespace {

std::atomic<std::size_t> callCount{0};
std::atomic<std::size_t> byteCount{0};

void count(std::size_t size) {
    callCount.fetch_add(1, std::memory_order_relaxed);
    byteCount.fetch_add(size, std::memory_order_relaxed);
}

// malloc(0) may return null, which would look like exhaustion here, so an empty request asks for
// one byte while the count still records 0.
void* allocate(std::size_t size) {
    count(size);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

AllocationCount allocationsSoFar() {
    return AllocationCount{callCount.load(std::memory_order_relaxed),
                           byteCount.load(std::memory_order_relaxed)};
}

void* countedMalloc(std::size_t size) {
    count(size);
    return std::malloc(size);
}

void* countedRealloc(void* pointer, std::size_t size) {
    count(size);
    return std::realloc(pointer, size);
}

void countedFree(void* pointer) {
    std::free(pointer);
}

}  // namespace velmora_bench

void* operator new(std::size_t size) {
    return velmora_bench::allocate(size);
}

void* operator new[](std::size_t size) {
    return velmora_bench::allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    velmora_bench::count(size);
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    velmora_bench::count(size);
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
