// The process's one Java VM and each thread's JNI environment.
#pragma once

#include <jni.h>

#include <atomic>

#include "VelmoraIAPExport.h"

namespace jnicpp11 {

// Process-wide access to the Java VM. setJvm is called from JNI_OnLoad; any
// thread may call getEnv at any time, also while setJvm runs: it then finds
// either no VM or the VM with everything it needs.
//
// Thread rules:
//   - A thread that has no environment when it asks is attached here, as a
//     daemon thread, and detached when it exits. Being a daemon, it never
//     holds up DestroyJavaVM (a desktop host's shutdown), idle or not; once
//     the VM is gone its calls find no environment and do nothing.
//   - A thread attached by someone else (the VM, the game) is used as it is,
//     never detached here, and may be detached and re-attached by its owner
//     between calls.
//   - A thread the VM refuses to attach (too small a stack, a VM that has
//     been destroyed) gets no environment; each refusal is logged once.
//   - A thread in the middle of a JNI step when DestroyJavaVM runs never
//     returns: the VM ends at a safepoint it never leaves, and the thread
//     parks at its next step into the VM. So a request holds a Jni::Call
//     across all of its JNI work, from attaching the thread to releasing its
//     references, and so does the detach of a thread attached here at its
//     exit. The host that destroys the VM calls closeForShutdown() first:
//     requests and detaches under way complete (it waits for them, within
//     its bound); every request after it returns at once without touching
//     the VM, and a thread that exits after it stays attached to the VM that
//     is going away instead of detaching. A request still in its Java method
//     when the bound runs out is left to park. The next setJvm (a new VM
//     loading the library) opens requests again.
//   - A request made inside a native method that Java called (a listener
//     answering from the store's thread) is still admitted while closing:
//     the thread is the VM's own, which DestroyJavaVM waits for (or has
//     stopped already), so the request cannot be caught halfway. A game
//     that consumes a purchase as its answer arrives during shutdown keeps
//     that request. Such methods hold a Jni::FromJava.
class VELMORA_IAP_API Jni {
  public:
    // One request's use of the VM; false when the VM is shutting down, and
    // the request must then make no JNI call.
    class VELMORA_IAP_API Call {
      public:
        Call();
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        explicit operator bool() const { return admitted; }

      private:
        bool admitted;
    };

    // Marks the calling thread, while it lives, as inside a native method
    // that Java called; the library's answer entry points hold one.
    class VELMORA_IAP_HIDDEN FromJava {
      public:
        FromJava();
        ~FromJava();
        FromJava(const FromJava&) = delete;
        FromJava& operator=(const FromJava&) = delete;
    };

    // Refuses new requests (and detaches) and waits, up to `boundMs`, for
    // those in progress; true when none is left. Then destroy the VM.
    static bool closeForShutdown(int boundMs);

    // The VM slot itself; it orders its reads and writes.
    static std::atomic<JavaVM*>& get();
    // The installed VM; null before setJvm.
    static JavaVM* getJvm();
    // Creates, on its first call, the per-thread key whose destructor
    // detaches the threads attached here, then publishes the VM.
    static void setJvm(JavaVM* vm);
    // The calling thread's current environment, from the VM on each call;
    // attaches the thread when it has none. Null when none can be had (no VM,
    // or the VM refused, which is logged).
    static JNIEnv* getEnv();
    // The calling thread's current environment when the thread is attached,
    // null otherwise; never attaches. For releasing references: a thread is
    // not attached just to let one go.
    static JNIEnv* getAttachedEnv();
};

}  // namespace jnicpp11
