// JNI type descriptors derived from native types.
#pragma once

#include <jni.h>

#include <string>
#include <type_traits>

namespace jnicpp11 {
namespace internal {

// One entry per native type that has a JNI descriptor; any other type has
// none and fails to compile. The handles carry their own descriptor.
template <typename T>
struct NoDescriptor : std::false_type {};

template <typename T>
struct Descriptor {
    static_assert(NoDescriptor<T>::value,
                  "no JNI descriptor for this type: pass a JNI type, a std::string or a handle");
};

#define JNICPP11_DESCRIPTOR(Type, Text)      \
    template <>                              \
    struct Descriptor<Type> {                \
        static constexpr const char* get() { \
            return Text;                     \
        }                                    \
    }

// unsigned char is the JNI boolean, unsigned short the JNI char and signed
// char the JNI byte; long stands for the Java long.
JNICPP11_DESCRIPTOR(bool, "Z");
JNICPP11_DESCRIPTOR(unsigned char, "Z");
JNICPP11_DESCRIPTOR(signed char, "B");
JNICPP11_DESCRIPTOR(unsigned short, "C");
JNICPP11_DESCRIPTOR(short, "S");
JNICPP11_DESCRIPTOR(int, "I");
JNICPP11_DESCRIPTOR(unsigned int, "I");
JNICPP11_DESCRIPTOR(long, "J");
JNICPP11_DESCRIPTOR(float, "F");
JNICPP11_DESCRIPTOR(double, "D");
JNICPP11_DESCRIPTOR(void, "V");
JNICPP11_DESCRIPTOR(std::string, "Ljava/lang/String;");
JNICPP11_DESCRIPTOR(jstring, "Ljava/lang/String;");
JNICPP11_DESCRIPTOR(jobject, "Ljava/lang/Object;");
JNICPP11_DESCRIPTOR(jbooleanArray, "[Z");
JNICPP11_DESCRIPTOR(jbyteArray, "[B");
JNICPP11_DESCRIPTOR(jcharArray, "[C");
JNICPP11_DESCRIPTOR(jshortArray, "[S");
JNICPP11_DESCRIPTOR(jintArray, "[I");
JNICPP11_DESCRIPTOR(jlongArray, "[J");
JNICPP11_DESCRIPTOR(jfloatArray, "[F");
JNICPP11_DESCRIPTOR(jdoubleArray, "[D");

#undef JNICPP11_DESCRIPTOR

}  // namespace internal

// The descriptor of a native type, or of a value's type (the value itself is
// not consulted).
struct TypeSignature {
    template <typename T>
    static constexpr const char* descriptor() {
        return internal::Descriptor<T>::get();
    }

    template <typename T>
    static std::string get() {
        return descriptor<T>();
    }

    template <typename T>
    static std::string get(const T&) {
        return descriptor<T>();
    }
};

}  // namespace jnicpp11
