#include "allocation_budget.h"

#include <cstdlib>
#include <new>

namespace {
thread_local int remaining = -1;
}

// Kept out of line, so that the compiler never pairs malloc with the standard delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (remaining == 0) {
        throw std::bad_alloc();
    }
    if (remaining > 0) {
        --remaining;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace velmora {
namespace test {

AllocationBudget::AllocationBudget(int allocations) {
    remaining = allocations;
}
AllocationBudget::~AllocationBudget() {
    remaining = -1;
}

bool AllocationBudget::takesEffect() {
    AllocationBudget none(0);
    try {
        ::operator delete(::operator new(1));  // a new-expression could be elided
    } catch (const std::bad_alloc&) {
        return true;
    }
    return false;
}

}  // namespace test
}  // namespace velmora
