// Native call arguments turned into JNI values.
#pragma once

#include <jni.h>

#include <string>
#include <type_traits>

#include "VelmoraIAPExport.h"
// The typed calls need this class complete: JavaObject.h leaves them to
// the end of this header.
#ifndef JNICPP11_DEFER_TYPED_CALLS
#define JNICPP11_DEFER_TYPED_CALLS
#define JNICPP11_ARGS_H_DEFERS
#endif
#include "jnicpp11/JavaObject.h"
#include "jnicpp11/internal/Portability.h"

namespace jnicpp11 {

// The holder of a text argument: the new Java String, or null when the VM
// could not make it (out of memory, a failed conversion). A call whose text
// was not made is not made either: Java would get a null the caller never
// passed.
class TextArg : public JavaObject {
  public:
    explicit TextArg(const JavaObject& string) : JavaObject(string) {}
};

// makeArg gives a holder that lives until the JNI call has returned:
// a std::string becomes a new Java String, anything else stays as it is.
template <typename T>
T makeArg(const T& value) {
    return value;
}

VELMORA_IAP_API TextArg makeArg(const std::string& text);

// makeArg, unless an earlier text of the same call was not made (notMade
// set): then a text is not even tried, so that one failure is described
// once. Sets notMade when this text is not made.
template <typename T>
T makeArgUnless(bool& /*notMade*/, const T& value) {
    return makeArg(value);
}

VELMORA_IAP_API TextArg makeArgUnless(bool& notMade, const std::string& text);

// adaptArg gives the value passed to the JNI function: a handle's jobject,
// a long widened to the Java long, anything else unchanged.
template <typename T,
          typename std::enable_if<!std::is_base_of<JavaObject, T>::value, int>::type = 0>
T adaptArg(const T& value) {
    return value;
}

inline jobject adaptArg(const JavaObject& holder) {
    return holder.getJObject();
}

inline jlong adaptArg(long value) {
    return internal::toJavaLong(value);
}

}  // namespace jnicpp11

#ifdef JNICPP11_ARGS_H_DEFERS
#undef JNICPP11_ARGS_H_DEFERS
#undef JNICPP11_DEFER_TYPED_CALLS
#include "jnicpp11/internal/TypedCalls.h"  // IWYU pragma: export
#endif
