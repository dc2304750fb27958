#include "jnicpp11/JavaObject.h"

#include <thread>

#include "jnicpp11/Jni.h"
#include "jnicpp11/JniException.h"
#include "jnicpp11/LocalRef.h"

namespace jnicpp11 {
namespace {

// The deleter of an adopted local reference. A local reference belongs to
// the thread, and the environment, that made it: it is deleted only there.
// Released anywhere else (another thread, or its own thread after it was
// detached and attached again), deleting it would be a use of another
// thread's reference, so it is left to its frame, which frees it when the
// native call returns or the thread detaches, and one line per reference
// says so. The releasing thread is never attached for this.
class LocalRefRelease {
  public:
    LocalRefRelease() : owner(std::this_thread::get_id()), ownerEnv(Jni::getAttachedEnv()) {}

    void operator()(jobject ref) const {
        if (!ref) {
            return;
        }
        if (ownerEnv && std::this_thread::get_id() == owner && Jni::getAttachedEnv() == ownerEnv) {
            ownerEnv->DeleteLocalRef(ref);
            return;
        }
        JniException(
            "A local reference was released away from the thread that made it and is left to "
            "that thread.")
            .log();
    }

  private:
    std::thread::id owner;
    JNIEnv* ownerEnv;
};

}  // namespace

JavaObject::JavaObject(jobject obj) : JavaObject(obj, JavaClass(nullptr)) {}

JavaObject::JavaObject(jobject obj, jclass cls) : JavaObject(obj, JavaClass(cls)) {}

// A null reference owns nothing, so it gets no deleter at all.
JavaObject::JavaObject(jobject obj, const JavaClass& cls)
    : objectRef(obj ? ObjectRef(obj, LocalRefRelease()) : ObjectRef()), javaClass(cls) {}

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
    const LocalRef<jclass> local(env, env->GetObjectClass(objectRef.get()));
    JniException::checkException(env);
    // The run-time class replaces whatever class was given.
    javaClass = JavaClass(local.get());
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
