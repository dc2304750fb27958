// Internal to the JNI layer: the two places where the JNI headers and native
// types differ between Android and the host JDK, absorbed here once.
#pragma once
// IWYU pragma: private, include "jnicpp11.h"

#include <jni.h>

namespace jnicpp11 {
namespace internal {

// Android's jni.h declares AttachCurrentThread(JNIEnv**, void*), OpenJDK's
// AttachCurrentThread(void**, void*), and the same for the daemon form.
// Overloading on the member's type picks whichever the header at hand
// declares.
inline jint attachCurrentThread(JavaVM* vm, JNIEnv** env, jint (JavaVM::*attach)(void**, void*)) {
    void* attached = nullptr;
    const jint status = (vm->*attach)(&attached, nullptr);
    *env = static_cast<JNIEnv*>(attached);
    return status;
}

inline jint attachCurrentThread(JavaVM* vm, JNIEnv** env, jint (JavaVM::*attach)(JNIEnv**, void*)) {
    return (vm->*attach)(env, nullptr);
}

// As a daemon thread: DestroyJavaVM waits for every non-daemon thread, so a
// game's worker that once made a request would hold the VM's shutdown up for
// as long as it lives.
inline jint attachCurrentThreadAsDaemon(JavaVM* vm, JNIEnv** env) {
    return attachCurrentThread(vm, env, &JavaVM::AttachCurrentThreadAsDaemon);
}

// A Java long is 64 bits; a native long is 32 bits on 32-bit Android. A long
// argument is widened before it enters a variable argument list, where the
// JNI reads a full jlong; a Java long result is narrowed to the native long.
inline jlong toJavaLong(long value) {
    return static_cast<jlong>(value);
}
inline long toNativeLong(jlong value) {
    return static_cast<long>(value);
}

}  // namespace internal
}  // namespace jnicpp11
