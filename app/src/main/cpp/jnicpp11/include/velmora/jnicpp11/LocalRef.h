// A scope guard for one JNI local reference.
// Include it through jnicpp11.h.
#pragma once

#include <jni.h>

namespace jnicpp11 {

// Owns one local reference of the thread whose env made it, and deletes it
// with that env when the guard goes: the reference of a native frame that
// never returns to Java (a thread native code attached, a loop on the game's
// thread) is freed, not held until the thread detaches. The guard lives
// within one native call on one thread, like the reference itself, so it is
// neither copied nor moved; release() gives the reference up, to return it.
// A null reference is held and deleted as nothing.
template <typename Ref = jobject>
class LocalRef {
  public:
    LocalRef(JNIEnv* env, Ref ref) : ownerEnv(env), value(ref) {}
    ~LocalRef() {
        if (value != nullptr) {
            ownerEnv->DeleteLocalRef(value);
        }
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;

    Ref get() const { return value; }
    explicit operator bool() const { return value != nullptr; }
    // The reference, no longer deleted here.
    Ref release() {
        const Ref kept = value;
        value = nullptr;
        return kept;
    }

  private:
    JNIEnv* const ownerEnv;
    Ref value;
};

}  // namespace jnicpp11
