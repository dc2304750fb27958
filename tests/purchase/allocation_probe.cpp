/*
 * Sends global new and delete through malloc and free, while a Scope arms a per-thread probe that
 * allocate consults to count requests or make a chosen one throw.
 */
#include "allocation_probe.h"

#include <cstdlib>
#include <new>

namespace {

struct ThreadProbe {
    bool active;
    long count;
    long failAt;
    bool failed;
};

thread_local ThreadProbe probe = {false, 0, 0, false};

void* allocate(std::size_t size) {
    if (probe.active) {
        ++probe.count;
        // The count is already at least 1 here, so failAt 0 never matches, and equality lets later
        // requests succeed.
        if (probe.count == probe.failAt) {
            probe.failed = true;
            throw std::bad_alloc();
        }
    }
    // malloc(0) may return null, which would be mistaken for exhausted memory.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace allocation_probe {

Scope::Scope(long failAt) {
    probe = {true, 0, failAt, false};
}

Scope::~Scope() {
    probe.active = false;
}

long Scope::count() const {
    return probe.count;
}

bool Scope::failed() const {
    return probe.failed;
}

}  // namespace allocation_probe
