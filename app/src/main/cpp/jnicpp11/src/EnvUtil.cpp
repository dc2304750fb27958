#include "jnicpp11/EnvUtil.h"

#include "jnicpp11/AppClassLoader.h"
#include "jnicpp11/JniException.h"

namespace jnicpp11 {
namespace env_util {
namespace {

template <typename Id>
using Lookup = Id (JNIEnv::*)(jclass, const char*, const char*);

// Both member lookups. A miss logs its text before the VM describes the error
// that it left pending.
template <typename Id>
Id lookUp(Lookup<Id> lookup, const char* kind, JNIEnv* env, jclass cls, const std::string& name,
          const std::string& signature) {
    Id id = nullptr;
    if (env && cls) {
        id = (env->*lookup)(cls, name.c_str(), signature.c_str());
    }
    if (!id) {
        JniException(std::string(kind) + " `" + name + "` for `" + signature + "` not found.")
            .log();
    }
    JniException::checkException(env);
    return id;
}

}  // namespace

jclass findClass(JNIEnv* env, const std::string& classPath) {
    if (!env) {
        return nullptr;
    }
    bool throughAppLoader = false;
    jclass cls = AppClassLoader::findClass(env, classPath, throughAppLoader);
    if (!throughAppLoader) {
        cls = env->FindClass(classPath.c_str());
    }
    JniException::checkException(env);
    return cls;
}

jmethodID getMethodId(JNIEnv* env, jclass cls, const std::string& name,
                      const std::string& signature, bool isStatic) {
    const Lookup<jmethodID> lookup = isStatic ? &JNIEnv::GetStaticMethodID : &JNIEnv::GetMethodID;
    return lookUp(lookup, "Method", env, cls, name, signature);
}

jfieldID getFieldId(JNIEnv* env, jclass cls, const std::string& name, const std::string& signature,
                    bool isStatic) {
    const Lookup<jfieldID> lookup = isStatic ? &JNIEnv::GetStaticFieldID : &JNIEnv::GetFieldID;
    return lookUp(lookup, "Field", env, cls, name, signature);
}

}  // namespace env_util
}  // namespace jnicpp11
