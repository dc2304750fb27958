#include "jnicpp11/LocalFrame.h"

#include "jnicpp11/JniException.h"

namespace jnicpp11 {

LocalFrame::LocalFrame(JNIEnv* jniEnv, jint capacity) : env(jniEnv), pushed(false) {
    if (env == nullptr) {
        return;
    }
    pushed = env->PushLocalFrame(capacity) == JNI_OK;
    if (!pushed) {
        JniException("No frame of local references could be had; the call is not made.").log();
        JniException::checkException(env);
    }
}

LocalFrame::~LocalFrame() {
    if (pushed) {
        env->PopLocalFrame(nullptr);
    }
}

}  // namespace jnicpp11
