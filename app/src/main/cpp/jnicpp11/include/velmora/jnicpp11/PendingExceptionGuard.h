// Keeps a Java exception that the caller left pending out of the way of the
// JNI calls made inside a scope, and throws it again when the scope ends.
// Include it through jnicpp11.h.
#pragma once

#include <jni.h>

#include "VelmoraIAPExport.h"

namespace jnicpp11 {

// An engine that uses JNI itself may leave an exception pending on its thread
// and check it later. No JNI call may run while one is pending (Android's
// CheckJNI aborts, HotSpot's -Xcheck:jni warns), and the exception is the
// caller's: it is neither described nor cleared as if it were ours. The guard
// takes it on construction (a local reference of the thread, the exception
// cleared), and on destruction clears whatever the scope left pending, then
// throws the same object again. A thread that is not attached, or has nothing
// pending, is left as it is. The guard lives within one call on one thread.
class VELMORA_IAP_API PendingExceptionGuard {
  public:
    PendingExceptionGuard();
    ~PendingExceptionGuard();
    PendingExceptionGuard(const PendingExceptionGuard&) = delete;
    PendingExceptionGuard& operator=(const PendingExceptionGuard&) = delete;

  private:
    JNIEnv* env;
    jthrowable kept;
};

}  // namespace jnicpp11
