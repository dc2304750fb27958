#include "jnicpp11/Jni.h"

#include <pthread.h>

#include "jnicpp11/JniException.h"
#include "jnicpp11/internal/Portability.h"

namespace jnicpp11 {
namespace {

JavaVM* vmSlot = nullptr;
pthread_key_t envKey;
bool envKeyCreated = false;

// Runs on the exiting thread, for threads whose cached environment is set.
void detachOnExit(void*) {
    if (JavaVM* vm = Jni::getJvm()) {
        vm->DetachCurrentThread();
    }
}

void cacheEnv(JNIEnv* env) {
    if (envKeyCreated) {
        pthread_setspecific(envKey, env);
    }
}

}  // namespace

JavaVM*& Jni::get() {
    return vmSlot;
}

JavaVM* Jni::getJvm() {
    return vmSlot;
}

void Jni::setJvm(JavaVM* vm) {
    vmSlot = vm;
    envKeyCreated = pthread_key_create(&envKey, detachOnExit) == 0;
    if (!envKeyCreated) {
        JniException("No thread key for JNI environments: threads are not attached.").log();
    }
}

JNIEnv* Jni::getEnv() {
    if (envKeyCreated) {
        if (void* cached = pthread_getspecific(envKey)) {
            return static_cast<JNIEnv*>(cached);
        }
    }
    JavaVM* vm = vmSlot;
    if (!vm) {
        return nullptr;
    }
    void* found = nullptr;
    const jint status = vm->GetEnv(&found, JNI_VERSION_1_4);
    if (status == JNI_OK) {
        JNIEnv* env = static_cast<JNIEnv*>(found);
        cacheEnv(env);
        return env;
    }
    // Without the key nothing would detach the thread at exit, so it is not
    // attached in the first place.
    if (status != JNI_EDETACHED || !envKeyCreated) {
        return nullptr;
    }
    JNIEnv* env = nullptr;
    if (internal::attachCurrentThread(vm, &env) < 0 || !env) {
        return nullptr;
    }
    cacheEnv(env);
    return env;
}

}  // namespace jnicpp11
