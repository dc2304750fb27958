#pragma once

// Allocation failure on demand, for the calling thread only. While an
// injector lives, it counts the thread's global operator new calls and, in
// the mode it was made with, makes some of them throw std::bad_alloc. Other
// threads are never affected. The binary that compiles allocation_injector.cpp
// replaces the global operator new and delete there, out of the callers'
// sight, so no inlining pairs them with the standard ones.

namespace velmora_test {

class AllocationInjector {
  public:
    enum class Mode {
        CountOnly,         // fails none
        FailTheNth,        // the n-th allocation (from 1) throws, once; the others succeed
        FailEveryOneAfter  // the first n succeed, every later one throws
    };

    explicit AllocationInjector(Mode mode = Mode::CountOnly, long n = 0);
    ~AllocationInjector();
    AllocationInjector(const AllocationInjector&) = delete;
    AllocationInjector& operator=(const AllocationInjector&) = delete;

    // The allocations asked for so far, the failed ones included.
    long count() const;
    // Whether one has been failed.
    bool failed() const;

    // False where a tool such as valgrind puts its own operators in place of ours.
    static bool takesEffect();
};

}  // namespace velmora_test
