// A handle for a Java array of objects that knows its elements' class path.
#pragma once

#include <jni.h>

#include <string>

#include "VelmoraIAPExport.h"
// The typed calls need this class complete: JavaObject.h leaves them to
// the end of this header.
#ifndef JNICPP11_DEFER_TYPED_CALLS
#define JNICPP11_DEFER_TYPED_CALLS
#define JNICPP11_JAVAARRAY_H_DEFERS
#endif
#include "jnicpp11/JavaObject.h"

namespace jnicpp11 {

template <typename Element>
class JavaArray;

// An object handle (same ownership and thread rules as JavaObject) whose
// descriptor is "[L" + element class path + ";".
template <>
class VELMORA_IAP_API JavaArray<JavaObject> : public JavaObject {
  public:
    explicit JavaArray(jobject array);
    JavaArray(jobject array, const std::string& elementPath);

    static JavaArray<JavaObject> null(const std::string& elementPath);

    std::string getElementClassPath() const;
    std::string getTypeSignature() const override;

  private:
    std::string elementClassPath;
};

}  // namespace jnicpp11

#ifdef JNICPP11_JAVAARRAY_H_DEFERS
#undef JNICPP11_JAVAARRAY_H_DEFERS
#undef JNICPP11_DEFER_TYPED_CALLS
#include "jnicpp11/internal/TypedCalls.h"  // IWYU pragma: export
#endif
