// JNI method descriptors assembled from argument types and a result.
#pragma once

#include <sstream>
#include <string>
#include <type_traits>

#include "VelmoraIAPExport.h"
#include "jnicpp11/TypeSignature.h"

namespace jnicpp11 {

class JavaObject;

// "(" + the argument descriptors + ")" + the result descriptor. Plain native
// types give their TypeSignature; handles (JavaObject, JavaArray) give their
// own getTypeSignature. A std::string argument is described by its native
// type, before it is turned into a Java String.
struct VELMORA_IAP_API MethodSignature {
    template <typename... Args>
    static std::string getSigned(const std::string& resultDescriptor, const Args&... args) {
        std::ostringstream out;
        out << '(';
        build(out, args...);
        out << ')' << resultDescriptor;
        return out.str();
    }

    template <typename... Args>
    static std::string getVoid(const Args&... args) {
        return getSigned(TypeSignature::get<void>(), args...);
    }

    template <typename R, typename... Args>
    static std::string get(const R& resultPrototype, const Args&... args) {
        return getSigned(descriptorOf(resultPrototype), args...);
    }

    template <typename First, typename... Rest>
    static void build(std::ostringstream& out, const First& first, const Rest&... rest) {
        out << descriptorOf(first);
        build(out, rest...);
    }

    static void build(std::ostringstream&) {}

    // One argument's descriptor: its type's, or a handle's own class. A step
    // of the templates above, which a game's calls instantiate in its own
    // code, so the library exports it.
    template <typename T,
              typename std::enable_if<!std::is_base_of<JavaObject, T>::value, int>::type = 0>
    static std::string descriptorOf(const T&) {
        return TypeSignature::get<T>();
    }

    static std::string descriptorOf(const JavaObject& handle);
};

}  // namespace jnicpp11
