// The process's one Java VM and each thread's JNI environment.
#pragma once

#include <jni.h>

namespace jnicpp11 {

// Process-wide access to the Java VM. setJvm is called once, from JNI_OnLoad,
// before anything else of the layer runs; afterwards every thread may call
// getEnv concurrently. A thread that gets its environment here is attached to
// the VM if it was not, and is detached when it exits.
class Jni {
  public:
    // The VM slot itself.
    static JavaVM*& get();
    // The installed VM; null before setJvm.
    static JavaVM* getJvm();
    // Stores the VM and creates the per-thread environment key whose
    // destructor detaches each thread that cached an environment.
    static void setJvm(JavaVM* vm);
    // The calling thread's environment, attaching the thread on first use;
    // null when none can be had (no VM, or the VM refused).
    static JNIEnv* getEnv();
};

}  // namespace jnicpp11
