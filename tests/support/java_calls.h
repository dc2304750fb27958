// Native test code run below a Java frame of the app's own class
// com.velmora.testsupport.NativeCall, as a game's or the store wrapper's
// native methods run: on a Java thread, and where FindClass searches the app
// class loader (as in JNI_OnLoad). Needs the environment's app class loader.
#pragma once

#include <jni.h>

#include <functional>

namespace velmora_test {

using JavaTask = std::function<void(JNIEnv*)>;

// Runs task inside NativeCall.run on the calling thread, which must be
// attached. False, after describing the Java error, when the call failed.
bool runFromJava(const JavaTask& task);

// Runs task inside NativeCall.run on a new Java thread, started and joined
// from the calling thread (which must be attached).
bool runOnJavaThread(const JavaTask& task);

// Binds NativeCall.run; called once by the environment.
bool bindNativeCall(JNIEnv* env);

}  // namespace velmora_test
