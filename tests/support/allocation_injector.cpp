/*
 * Routes the global operator new and delete to malloc and free, with a thread-local record
 * deciding whether an allocation throws instead. The constructor resets and arms that record,
 * operator new consults it through failsNow, and the destructor disarms it but leaves the count in
 * place. A thread has one record, so injectors on the same thread share it and the latest
 * constructor wins.
 */
#include "support/allocation_injector.h"

#include <cstdlib>
#include <new>

namespace {

using Mode = velmora_test::AllocationInjector::Mode;

struct ThreadInjection {
    bool active;
    Mode mode;
    long n;
    long count;
    bool failed;
};

thread_local ThreadInjection injection = {false, Mode::CountOnly, 0, 0, false};

bool failsNow() {
    if (!injection.active) {
        return false;
    }
    ++injection.count;
    switch (injection.mode) {
        case Mode::CountOnly:
            return false;
        case Mode::FailTheNth:
            // With n = 3, calls 1 and 2 succeed, call 3 throws and call 4 succeeds again.
            return injection.count == injection.n;
        case Mode::FailEveryOneAfter:
            return injection.count > injection.n;
    }
    return false;
}

}  // namespace

// Kept out of line, so that the compiler never pairs malloc with the standard delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (failsNow()) {
        injection.failed = true;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would read as exhaustion here.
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

namespace velmora_test {

AllocationInjector::AllocationInjector(Mode mode, long n) {
    injection = {true, mode, n, 0, false};
}

AllocationInjector::~AllocationInjector() {
    injection.active = false;
}

long AllocationInjector::count() const {
    return injection.count;
}

bool AllocationInjector::failed() const {
    return injection.failed;
}

bool AllocationInjector::takesEffect() {
    const AllocationInjector none(Mode::FailEveryOneAfter, 0);
    try {
        ::operator delete(::operator new(1));  // a new-expression could be elided
    } catch (const std::bad_alloc&) {
        return true;
    }
    return false;
}

}  // namespace velmora_test
