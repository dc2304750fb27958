#include "jnicpp11/MethodSignature.h"

#include "jnicpp11/JavaObject.h"

namespace jnicpp11 {

std::string MethodSignature::descriptorOf(const JavaObject& handle) {
    return handle.getTypeSignature();
}

}  // namespace jnicpp11
