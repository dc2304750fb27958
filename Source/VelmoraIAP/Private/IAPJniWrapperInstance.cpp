// The bridge's one instance and its memory, alike in both of its forms (the
// editor's IAPJniWrapper.cpp, Android/IAPJniWrapperAndroid.cpp).
#include "IAPJniWrapper.h"

namespace velmora {

IAPJniWrapper* IAPJniWrapper::getInstance() {
    // Thread-safe initialisation of the local static makes the instance exactly
    // once, also when a first call races another; it is never destroyed.
    static IAPJniWrapper* const instance = new IAPJniWrapper();
    return instance;
}

IAPJniWrapper::IAPJniWrapper() noexcept : listener(nullptr) {}

IAPJniWrapper::~IAPJniWrapper() {}

void* IAPJniWrapper::operator new(SIZE_T Size) {
    return FMemory::Malloc(Size);
}

void IAPJniWrapper::operator delete(void* Block) {
    FMemory::Free(Block);
}

}  // namespace velmora
