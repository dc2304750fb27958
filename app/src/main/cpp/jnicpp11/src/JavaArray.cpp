#include "jnicpp11/JavaArray.h"

namespace jnicpp11 {

JavaArray<JavaObject>::JavaArray(jobject array) : JavaObject(array) {}

JavaArray<JavaObject>::JavaArray(jobject array, const std::string& elementPath)
    : JavaObject(array), elementClassPath(elementPath) {}

JavaArray<JavaObject> JavaArray<JavaObject>::null(const std::string& elementPath) {
    return JavaArray<JavaObject>(nullptr, elementPath);
}

std::string JavaArray<JavaObject>::getElementClassPath() const {
    return elementClassPath;
}

std::string JavaArray<JavaObject>::getTypeSignature() const {
    return "[L" + getElementClassPath() + ";";
}

}  // namespace jnicpp11
