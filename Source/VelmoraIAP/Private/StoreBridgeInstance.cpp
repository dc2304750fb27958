// The bridge's one instance and its memory, alike in both of its forms (the
// editor's StoreBridgeEditor.cpp, Android/StoreBridgeAndroid.cpp).
#include "StoreBridge.h"

namespace velmora {

StoreBridge* StoreBridge::getInstance() {
    // Thread-safe initialisation of the local static makes the instance exactly
    // once, also when a first call races another; it is never destroyed.
    static StoreBridge* const instance = new StoreBridge();
    return instance;
}

StoreBridge::StoreBridge() noexcept : listener(nullptr) {}

StoreBridge::~StoreBridge() {}

void* StoreBridge::operator new(SIZE_T Size) {
    return FMemory::Malloc(Size);
}

void StoreBridge::operator delete(void* Block) {
    FMemory::Free(Block);
}

}  // namespace velmora
