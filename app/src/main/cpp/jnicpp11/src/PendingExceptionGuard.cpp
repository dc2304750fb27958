#include "jnicpp11/PendingExceptionGuard.h"

#include "jnicpp11/Jni.h"
#include "jnicpp11/JniException.h"

namespace jnicpp11 {

// Never attaches: a thread without an environment has nothing pending.
PendingExceptionGuard::PendingExceptionGuard() : env(Jni::getAttachedEnv()), kept(nullptr) {
    if (env == nullptr || !env->ExceptionCheck()) {
        return;
    }
    // ExceptionOccurred and ExceptionClear are among the few calls allowed
    // while an exception is pending.
    kept = env->ExceptionOccurred();
    env->ExceptionClear();
}

PendingExceptionGuard::~PendingExceptionGuard() {
    if (kept == nullptr) {
        return;
    }
    // Anything the scope left pending is the layer's own, not the caller's.
    JniException::checkException(env);
    env->Throw(kept);
    // DeleteLocalRef may be called with an exception pending.
    env->DeleteLocalRef(kept);
}

}  // namespace jnicpp11
