// Class and member lookup on a JNI environment.
#pragma once

#include <jni.h>

#include <string>

#include "VelmoraIAPExport.h"

namespace jnicpp11 {
namespace env_util {

// The class at classPath, through the app's class loader once one has been
// remembered at load (see AppClassLoader), otherwise FindClass; then a check
// for the pending exception: a local reference, null (its Java error printed
// and cleared) when there is no such class.
VELMORA_IAP_API jclass findClass(JNIEnv* env, const std::string& classPath);

// The static or instance method / field of cls with this name and descriptor.
// A miss logs "Method `name` for `descriptor` not found." (or "Field ..."),
// prints and clears the VM's NoSuchMethodError / NoSuchFieldError, and
// gives null. JNI is not called with a null env or class.
VELMORA_IAP_API jmethodID getMethodId(JNIEnv* env, jclass cls, const std::string& name,
                                      const std::string& signature, bool isStatic);
VELMORA_IAP_API jfieldID getFieldId(JNIEnv* env, jclass cls, const std::string& name,
                                    const std::string& signature, bool isStatic);

}  // namespace env_util
}  // namespace jnicpp11
