/*
 * Sends a C++ callable through Java and back. callStatic passes the task's address as a long to a
 * static method of the Java class, whose native run method, bound by bindNativeCall, lands in
 * runTask, which turns the long back into the task. Only the address travels, so the task must
 * outlive the Java call, and the binding must come first.
 */
#include "support/java_calls.h"

#include <cstdint>

#include "support/jvm_test_environment.h"

namespace velmora_test {
namespace {

const char* const nativeCallClass = "com/velmora/testsupport/NativeCall";

void JNICALL runTask(JNIEnv* env, jclass, jlong task) {
    const JavaTask& run = *reinterpret_cast<const JavaTask*>(static_cast<std::intptr_t>(task));
    run(env);
}

JNIEnv* attachedEnv() {
    void* env = nullptr;
    if (jvm() == nullptr || jvm()->GetEnv(&env, JNI_VERSION_1_8) != JNI_OK) {
        return nullptr;
    }
    return static_cast<JNIEnv*>(env);
}

bool callStatic(const char* method, const JavaTask& task) {
    JNIEnv* env = attachedEnv();
    if (env == nullptr) {
        return false;
    }
    const jclass cls = findAppClass(env, nativeCallClass);
    if (cls != nullptr) {
        const jmethodID id = env->GetStaticMethodID(cls, method, "(J)V");
        if (id != nullptr) {
            env->CallStaticVoidMethod(cls, id,
                                      static_cast<jlong>(reinterpret_cast<std::intptr_t>(&task)));
        }
        env->DeleteLocalRef(cls);
    }
    // Covers a failed class or method lookup as well as an error from the call, and leaves the
    // thread with no pending exception.
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        return false;
    }
    // Without an app class loader the lookup gives null and no Java error, which still counts as
    // failure.
    return cls != nullptr;
}

}  // namespace

bool runFromJava(const JavaTask& task) {
    return callStatic("run", task);
}

bool runOnJavaThread(const JavaTask& task) {
    return callStatic("runOnNewThread", task);
}

bool bindNativeCall(JNIEnv* env) {
    const jclass cls = findAppClass(env, nativeCallClass);
    if (cls == nullptr) {
        return false;
    }
    const JNINativeMethod run = {const_cast<char*>("run"), const_cast<char*>("(J)V"),
                                 reinterpret_cast<void*>(&runTask)};
    const bool bound = env->RegisterNatives(cls, &run, 1) == JNI_OK && !env->ExceptionCheck();
    env->DeleteLocalRef(cls);
    return bound;
}

}  // namespace velmora_test
