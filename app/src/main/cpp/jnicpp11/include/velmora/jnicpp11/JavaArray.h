// A handle for a Java array of objects that knows its elements' class path.
#pragma once

#include <jni.h>

#include <string>

#include "VelmoraIAPExport.h"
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
