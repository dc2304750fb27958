#include "jnicpp11/JavaClass.h"

#include <android/log.h>

#include <algorithm>

#include "jnicpp11/EnvUtil.h"
#include "jnicpp11/Jni.h"
#include "jnicpp11/JniException.h"
#include "jnicpp11/LocalRef.h"

namespace jnicpp11 {
namespace {

using ClassRef = std::shared_ptr<std::remove_pointer<jclass>::type>;

const char* const kFallbackClassPath = "java/lang/Object";

// A global reference may be deleted on any thread. One left behind would
// pin its class, and with it the app's class loader, for the life of the
// process, so a thread that has no environment is attached for it (and
// detached when it exits), unlike for a local reference, which only its own
// thread may delete.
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
    jclass global = static_cast<jclass>(env->NewGlobalRef(cls));
    JniException::checkException(env);
    if (!global) {
        return ClassRef();
    }
    return ClassRef(global, releaseGlobalClassRef);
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
    const LocalRef<jclass> local(env, env_util::findClass(env, path));
    return JavaClass(local.get(), path);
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
    const LocalRef<jclass> local(env, env_util::findClass(env, classPath));
    classRef = makeGlobalClassRef(local.get());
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
