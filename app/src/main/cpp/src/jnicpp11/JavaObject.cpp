#include "jnicpp11/JavaObject.h"

#include "jnicpp11.h"

namespace jnicpp11 {
namespace {

void releaseLocalObjectRef(jobject ref) {
    if (!ref) {
        return;
    }
    if (JNIEnv* env = Jni::getEnv()) {
        env->DeleteLocalRef(ref);
    }
}

}  // namespace

JavaObject::JavaObject(jobject obj) : JavaObject(obj, JavaClass(nullptr)) {}

JavaObject::JavaObject(jobject obj, jclass cls) : JavaObject(obj, JavaClass(cls)) {}

// A null reference owns nothing, so it gets no deleter at all.
JavaObject::JavaObject(jobject obj, const JavaClass& cls)
    : objectRef(obj ? ObjectRef(obj, releaseLocalObjectRef) : ObjectRef()), javaClass(cls) {}

JavaObject::JavaObject(jobject obj, const std::string& classPath)
    : JavaObject(obj, JavaClass(classPath)) {}

JavaObject::JavaObject(const ObjectRef& ref, const JavaClass& cls)
    : objectRef(ref), javaClass(cls) {}

JavaObject::~JavaObject() = default;

JavaObject JavaObject::null(const std::string& classPath) {
    return JavaObject(nullptr, classPath);
}

jobject JavaObject::getJObject() const {
    return objectRef.get();
}

jclass JavaObject::getJClass() const {
    if (javaClass || !objectRef) {
        return javaClass.getJClass();
    }
    JNIEnv* env = Jni::getEnv();
    if (!env) {
        return nullptr;
    }
    try {
        jclass local = env->GetObjectClass(objectRef.get());
        JniException::checkException(env);
        // The run-time class replaces whatever class was given.
        javaClass = JavaClass(local);
        if (local) {
            env->DeleteLocalRef(local);
        }
    } catch (const JniException& e) {
        e.log();
    }
    return javaClass.getJClass();
}

std::string JavaObject::getClassPath() const {
    getJClass();
    return javaClass.getClassPath();
}

std::string JavaObject::getTypeSignature() const {
    getJClass();
    return javaClass.getTypeSignature();
}

JavaObject JavaObject::asType(const JavaClass& cls) const {
    return JavaObject(objectRef, cls);
}

JNIEnv* JavaObject::checkAndGetEnv() const {
    JNIEnv* env = Jni::getEnv();
    getJClass();
    getJObject();
    return env;
}

JavaObject::operator bool() const {
    return objectRef != nullptr;
}

bool JavaObject::operator==(std::nullptr_t) const {
    return objectRef == nullptr;
}

}  // namespace jnicpp11
