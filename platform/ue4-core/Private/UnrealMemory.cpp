#include "HAL/UnrealMemory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "StandIn/CoreStandIn.h"

namespace {

// Kept just below each block: where the C runtime's allocation starts and how
// many bytes the caller asked for (Realloc copies that many).
struct FBlockHeader {
    void* Base;
    SIZE_T Size;
};

std::atomic<int64> LiveBlocks{0};

[[noreturn]] void OutOfMemory(SIZE_T Count) {
    std::fprintf(stderr, "FMemory: out of memory allocating %zu bytes\n", Count);
    std::abort();
}

FBlockHeader ReadHeader(void* Block) {
    FBlockHeader Header;
    std::memcpy(&Header, static_cast<unsigned char*>(Block) - sizeof(Header), sizeof(Header));
    return Header;
}

}  // namespace

void* FMemory::Malloc(SIZE_T Count, uint32 Alignment) {
    SIZE_T Align = alignof(std::max_align_t);
    if (Alignment > Align) {
        Align = Alignment;
    }
    const SIZE_T Extra = sizeof(FBlockHeader) + Align;
    if (Count > SIZE_MAX - Extra) {
        OutOfMemory(Count);
    }
    void* Base = std::malloc(Count + Extra);
    if (Base == nullptr) {
        OutOfMemory(Count);
    }
    const std::uintptr_t First = reinterpret_cast<std::uintptr_t>(Base) + sizeof(FBlockHeader);
    unsigned char* Block =
        static_cast<unsigned char*>(Base) +
        (((First + Align - 1) & ~(Align - 1)) - reinterpret_cast<std::uintptr_t>(Base));
    const FBlockHeader Header{Base, Count};
    std::memcpy(Block - sizeof(Header), &Header, sizeof(Header));
    LiveBlocks.fetch_add(1, std::memory_order_relaxed);
    return Block;
}

void* FMemory::Realloc(void* Original, SIZE_T Count, uint32 Alignment) {
    if (Original == nullptr) {
        return Malloc(Count, Alignment);
    }
    if (Count == 0) {
        Free(Original);
        return nullptr;
    }
    void* Block = Malloc(Count, Alignment);
    const SIZE_T Kept = ReadHeader(Original).Size;
    std::memcpy(Block, Original, Kept < Count ? Kept : Count);
    Free(Original);
    return Block;
}

void FMemory::Free(void* Original) {
    if (Original == nullptr) {
        return;
    }
    std::free(ReadHeader(Original).Base);
    LiveBlocks.fetch_sub(1, std::memory_order_relaxed);
}

int64 CoreStandIn::LiveAllocationCount() {
    return LiveBlocks.load(std::memory_order_relaxed);
}
