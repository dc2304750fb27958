#include "jnicpp11/EnvUtil.h"

#include "jnicpp11/JniException.h"

namespace jnicpp11 {
namespace env_util {
namespace {

void logNotFound(const char* kind, const std::string& name, const std::string& signature) {
    JniException(std::string(kind) + " `" + name + "` for `" + signature + "` not found.").log();
}

}  // namespace

jclass findClass(JNIEnv* env, const std::string& classPath) {
    if (!env) {
        return nullptr;
    }
    jclass cls = env->FindClass(classPath.c_str());
    JniException::checkException(env);
    return cls;
}

jmethodID getMethodId(JNIEnv* env, jclass cls, const std::string& name,
                      const std::string& signature, bool isStatic) {
    jmethodID id = nullptr;
    if (env && cls) {
        id = isStatic ? env->GetStaticMethodID(cls, name.c_str(), signature.c_str())
                      : env->GetMethodID(cls, name.c_str(), signature.c_str());
    }
    // Our text comes before the VM describes the error it left pending.
    if (!id) {
        logNotFound("Method", name, signature);
    }
    JniException::checkException(env);
    return id;
}

jfieldID getFieldId(JNIEnv* env, jclass cls, const std::string& name, const std::string& signature,
                    bool isStatic) {
    jfieldID id = nullptr;
    if (env && cls) {
        id = isStatic ? env->GetStaticFieldID(cls, name.c_str(), signature.c_str())
                      : env->GetFieldID(cls, name.c_str(), signature.c_str());
    }
    // Our text comes before the VM describes the error it left pending.
    if (!id) {
        logNotFound("Field", name, signature);
    }
    JniException::checkException(env);
    return id;
}

}  // namespace env_util
}  // namespace jnicpp11
