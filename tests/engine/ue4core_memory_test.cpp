// The engine stand-in's allocator.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "HAL/UnrealMemory.h"
#include "StandIn/CoreStandIn.h"

namespace {

TEST(MemoryTest, BlocksHaveTheAlignmentAskedForAndAreCounted) {
    const int64 before = CoreStandIn::LiveAllocationCount();
    for (uint32 alignment : {0u, 8u, 16u, 64u, 4096u}) {
        SCOPED_TRACE(alignment);
        void* block = FMemory::Malloc(24, alignment);
        ASSERT_NE(block, nullptr);
        // Small requests are raised to the alignment of max_align_t: where that is 16, requests
        // for 0, 8 and 16 all expect 16, while 64 expects 64.
        const uint32 expected = alignment > alignof(std::max_align_t)
                                    ? alignment
                                    : static_cast<uint32>(alignof(std::max_align_t));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % expected, 0u);
        EXPECT_EQ(CoreStandIn::LiveAllocationCount(), before + 1);
        FMemory::Free(block);
    }
    void* empty = FMemory::Malloc(0);
    EXPECT_NE(empty, nullptr);
    FMemory::Free(empty);
    FMemory::Free(nullptr);
    EXPECT_EQ(CoreStandIn::LiveAllocationCount(), before);
}

TEST(MemoryTest, ReallocKeepsTheContentsThatFitAndZeroSizeFrees) {
    const int64 before = CoreStandIn::LiveAllocationCount();
    char* block = static_cast<char*>(FMemory::Realloc(nullptr, 4));
    std::memcpy(block, "abcd", 4);
    block = static_cast<char*>(FMemory::Realloc(block, 1000, 64));
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
    block = static_cast<char*>(FMemory::Realloc(block, 2));
    EXPECT_EQ(std::memcmp(block, "ab", 2), 0);
    // This call releases the block, so the count must balance without a Free.
    EXPECT_EQ(FMemory::Realloc(block, 0), nullptr);
    EXPECT_EQ(CoreStandIn::LiveAllocationCount(), before);
}

}  // namespace
