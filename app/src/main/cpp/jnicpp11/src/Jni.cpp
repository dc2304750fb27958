#include "jnicpp11/Jni.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "jnicpp11/JniException.h"
#include "jnicpp11/internal/Portability.h"

namespace jnicpp11 {
namespace {

std::atomic<JavaVM*> vmSlot{nullptr};

// Per thread, non-null once this layer has attached the thread: only those
// threads are detached at exit. A thread the game or the VM attached is
// never detached here.
pthread_key_t attachedKey;
bool attachedKeyCreated = false;
std::once_flag attachedKeyOnce;

// Any non-null value marks a thread as attached by us.
void* const attachedByUs = &attachedKey;

// Runs on the exiting thread, for threads this layer attached. The game may
// have detached the thread since; then there is nothing left to do. Counted
// as a request: the VM's destruction waits for a detach under way, and a
// thread that exits while the VM is being destroyed leaves it attached
// rather than step into a VM that is going away.
void detachOnExit(void*) {
    const Jni::Call call;
    if (!call) {
        return;
    }
    JavaVM* const vm = Jni::getJvm();
    void* env = nullptr;
    if (vm && vm->GetEnv(&env, JNI_VERSION_1_4) == JNI_OK) {
        vm->DetachCurrentThread();
    }
}

// Requests in progress, and whether the VM is being destroyed.
std::mutex callsMutex;
std::condition_variable callsEnded;
int callsInProgress = 0;  // guarded by callsMutex
bool closing = false;     // guarded by callsMutex

// How many native methods that Java called the thread is inside.
thread_local int fromJavaDepth = 0;

}  // namespace

Jni::FromJava::FromJava() {
    ++fromJavaDepth;
}

Jni::FromJava::~FromJava() {
    --fromJavaDepth;
}

Jni::Call::Call() {
    const std::lock_guard<std::mutex> lock(callsMutex);
    admitted = !closing || fromJavaDepth > 0;
    if (admitted) {
        ++callsInProgress;
    }
}

Jni::Call::~Call() {
    if (!admitted) {
        return;
    }
    const std::lock_guard<std::mutex> lock(callsMutex);
    if (--callsInProgress == 0 && closing) {
        callsEnded.notify_all();
    }
}

bool Jni::closeForShutdown(int boundMs) {
    std::unique_lock<std::mutex> lock(callsMutex);
    closing = true;
    return callsEnded.wait_for(lock, std::chrono::milliseconds(boundMs),
                               [] { return callsInProgress == 0; });
}

std::atomic<JavaVM*>& Jni::get() {
    return vmSlot;
}

JavaVM* Jni::getJvm() {
    return vmSlot.load(std::memory_order_acquire);
}

void Jni::setJvm(JavaVM* vm) {
    std::call_once(attachedKeyOnce, [] {
        attachedKeyCreated = pthread_key_create(&attachedKey, detachOnExit) == 0;
        if (!attachedKeyCreated) {
            JniException("No thread key for JNI environments: threads are not attached.").log();
        }
    });
    // Publishes the key with the VM: a thread that sees the VM sees the key.
    vmSlot.store(vm, std::memory_order_release);
    const std::lock_guard<std::mutex> lock(callsMutex);
    closing = false;
}

JNIEnv* Jni::getAttachedEnv() {
    JavaVM* const vm = vmSlot.load(std::memory_order_acquire);
    void* found = nullptr;
    if (!vm || vm->GetEnv(&found, JNI_VERSION_1_4) != JNI_OK) {
        return nullptr;
    }
    return static_cast<JNIEnv*>(found);
}

JNIEnv* Jni::getEnv() {
    JavaVM* const vm = vmSlot.load(std::memory_order_acquire);
    if (!vm) {
        return nullptr;
    }
    // Asked on every use, since the game may detach and re-attach its own
    // threads at any time: a remembered environment could be stale.
    void* found = nullptr;
    const jint status = vm->GetEnv(&found, JNI_VERSION_1_4);
    if (status == JNI_OK) {
        return static_cast<JNIEnv*>(found);
    }
    // Without the key nothing would detach the thread at exit, so it is not
    // attached in the first place.
    if (status != JNI_EDETACHED || !attachedKeyCreated) {
        return nullptr;
    }
    JNIEnv* env = nullptr;
    const jint attached = internal::attachCurrentThreadAsDaemon(vm, &env);
    if (attached != JNI_OK || !env) {
        // A thread with too small a stack, or a VM that is gone: what the
        // thread asked for is dropped, and said so.
        JniException("The thread could not be attached to the Java VM (status " +
                     std::to_string(attached) + "); the call is not made.")
            .log();
        return nullptr;
    }
    pthread_setspecific(attachedKey, attachedByUs);
    return env;
}

}  // namespace jnicpp11
