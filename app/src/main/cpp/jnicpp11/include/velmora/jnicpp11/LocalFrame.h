// A frame of local references of its own for a stretch of native code.
// Include it through jnicpp11.h.
#pragma once

#include <jni.h>

#include "VelmoraIAPExport.h"

namespace jnicpp11 {

// The JNI guarantees a native method 16 local references; code called from
// inside someone else's native method shares that method's frame and may
// find it full. Android's CheckJNI holds code to the capacity it asked for,
// HotSpot does not check it. The frame asks for `capacity` references of its
// own (PushLocalFrame) and frees every local reference made inside it when it
// ends (PopLocalFrame). When the VM cannot give it (out of memory), the frame
// is not pushed, its Java error is described and cleared, and the frame
// converts to false: the code that needed it should not run. Lives within
// one call on one thread; a null env gives a frame that is not pushed.
class VELMORA_IAP_API LocalFrame {
  public:
    LocalFrame(JNIEnv* env, jint capacity);
    ~LocalFrame();
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

    explicit operator bool() const { return pushed; }

  private:
    JNIEnv* const env;
    bool pushed;
};

}  // namespace jnicpp11
