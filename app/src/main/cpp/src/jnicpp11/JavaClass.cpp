#include "jnicpp11/JavaClass.h"

#include <android/log.h>

#include <algorithm>

#include "jnicpp11.h"

namespace jnicpp11 {
namespace {

using ClassRef = std::shared_ptr<std::remove_pointer<jclass>::type>;

const char* const kFallbackClassPath = "java/lang/Object";

void releaseGlobalClassRef(jclass ref) {
    if (!ref) {
        return;
    }
    if (JNIEnv* env = Jni::getEnv()) {
        env->DeleteGlobalRef(ref);
    }
}

ClassRef makeGlobalClassRef(jclass cls) {
    if (!cls) {
        return ClassRef();
    }
    JNIEnv* env = Jni::getEnv();
    if (!env) {
        return ClassRef();
    }
    try {
        jclass global = static_cast<jclass>(env->NewGlobalRef(cls));
        JniException::checkException(env);
        if (!global) {
            return ClassRef();
        }
        return ClassRef(global, releaseGlobalClassRef);
    } catch (const JniException& e) {
        e.log();
        return ClassRef();
    }
}

}  // namespace

JavaClass::JavaClass(jclass cls) : classRef(makeGlobalClassRef(cls)) {}

JavaClass::JavaClass(const std::string& path) : classPath(path) {}

JavaClass::JavaClass(jclass cls, const std::string& path)
    : classPath(path), classRef(makeGlobalClassRef(cls)) {}

JavaClass::~JavaClass() = default;

JavaClass JavaClass::getClass(const std::string& path) {
    JNIEnv* env = Jni::getEnv();
    if (!env) {
        return JavaClass(nullptr);
    }
    try {
        jclass local = env_util::findClass(env, path);
        JavaClass found(local, path);
        if (local) {
            env->DeleteLocalRef(local);
        }
        return found;
    } catch (const JniException& e) {
        e.log();
        return JavaClass(nullptr);
    }
}

jclass JavaClass::getJClass() const {
    if (classRef) {
        return classRef.get();
    }
    if (classPath.empty()) {
        return nullptr;
    }
    JNIEnv* env = Jni::getEnv();
    if (!env) {
        return nullptr;
    }
    try {
        jclass local = env_util::findClass(env, classPath);
        classRef = makeGlobalClassRef(local);
        if (local) {
            env->DeleteLocalRef(local);
        }
    } catch (const JniException& e) {
        e.log();
    }
    return classRef.get();
}

std::string JavaClass::getClassPath() const {
    if (!classPath.empty()) {
        return classPath;
    }
    JNIEnv* env = Jni::getEnv();
    if (!env) {
        return kFallbackClassPath;
    }
    jclass cls = getJClass();
    if (!cls) {
        return kFallbackClassPath;
    }
    jobject local = env->NewLocalRef(cls);
    if (!local) {
        __android_log_print(ANDROID_LOG_DEBUG, "JniCpp11", "NewLocalRef failed");
        return kFallbackClassPath;
    }
    {
        const JavaObject classObject(local, "java/lang/Class");
        std::string name = classObject.call("getName", std::string());
        std::replace(name.begin(), name.end(), '.', '/');
        classPath = name;
        __android_log_print(ANDROID_LOG_DEBUG, "JniCpp11", "java/lang/Class getName result: %s",
                            classPath.c_str());
    }
    return classPath;
}

std::string JavaClass::getTypeSignature() const {
    return "L" + getClassPath() + ";";
}

JNIEnv* JavaClass::checkAndGetEnv() const {
    JNIEnv* env = Jni::getEnv();
    getJClass();
    return env;
}

JavaClass::operator bool() const {
    return classRef != nullptr;
}

bool JavaClass::operator==(std::nullptr_t) const {
    return classRef == nullptr;
}

JavaObject JavaClass::_newObject(JNIEnv* env, jmethodID id, ...) const {
    jclass cls = classRef.get();
    if (!env || !cls || !id) {
        return JavaObject(nullptr);
    }
    va_list args;
    va_start(args, id);
    jobject created = env->NewObjectV(cls, id, args);
    va_end(args);
    return JavaObject(created, *this);
}

bool JavaClass::canCall(JNIEnv* env, const std::string& name) const {
    if (!env) {
        JniException("No JNI environment for `" + name + "`.").log();
        return false;
    }
    if (!classRef) {
        JniException("Class `" + classPath + "` for `" + name + "` not resolved.").log();
        return false;
    }
    return true;
}

}  // namespace jnicpp11
