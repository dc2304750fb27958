#include "jnicpp11/JniException.h"

#include <android/log.h>

namespace jnicpp11 {

JniException::JniException(const std::string& text) : message(text) {}

JniException::~JniException() = default;

const char* JniException::what() const noexcept {
    return message.c_str();
}

void JniException::log() const {
    __android_log_print(ANDROID_LOG_ERROR, "JniCpp11", "%s", message.c_str());
}

void JniException::checkException(JNIEnv* env) {
    if (!env || !env->ExceptionCheck()) {
        return;
    }
    env->ExceptionDescribe();
    env->ExceptionClear();
}

}  // namespace jnicpp11
