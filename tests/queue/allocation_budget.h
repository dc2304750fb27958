#pragma once

// Allocation failure on demand, for the calling thread only: while a budget
// of n is in scope, the thread's next n allocations succeed and the one after
// throws std::bad_alloc. The replaced global operators live in
// allocation_budget.cpp, out of the callers' sight, so no inlining pairs them
// with the standard ones.

namespace velmora {
namespace test {

class AllocationBudget {
  public:
    explicit AllocationBudget(int allocations);  // negative: no limit
    ~AllocationBudget();
    AllocationBudget(const AllocationBudget&) = delete;
    AllocationBudget& operator=(const AllocationBudget&) = delete;

    // False where a tool such as valgrind puts its own operators in place of ours.
    static bool takesEffect();
};

}  // namespace test
}  // namespace velmora
