#include "jnicpp11/JavaString.h"

#include "jnicpp11.h"

namespace jnicpp11 {

JavaObject toJString(const std::string& utf8Text) {
    JNIEnv* env = Jni::getEnv();
    if (!env) {
        JniException("No JNI environment for a Java String.").log();
        return JavaObject(nullptr);
    }
    if (utf8Text.empty()) {
        jstring empty = env->NewStringUTF("");
        JniException::checkException(env);
        return JavaObject(empty);
    }
    const JavaClass stringClass = JavaClass::getClass("java/lang/String");
    jbyteArray bytes = nullptr;
    try {
        const jsize length = static_cast<jsize>(utf8Text.size());
        bytes = env->NewByteArray(length);
        if (!bytes) {
            JniException::checkException(env);
            return JavaObject(nullptr);
        }
        env->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte*>(utf8Text.data()));
        JniException::checkException(env);
        JavaObject text = stringClass.newObject(bytes);
        env->DeleteLocalRef(bytes);
        return text;
    } catch (const JniException& e) {
        e.log();
        if (bytes) {
            env->DeleteLocalRef(bytes);
        }
        return JavaObject(nullptr);
    }
}

std::string fromJString(jstring string, const std::string& defaultValue, bool deleteLocalRef) {
    if (!string) {
        return defaultValue;
    }
    JNIEnv* env = Jni::getEnv();
    if (!env) {
        return defaultValue;
    }
    const char* chars = env->GetStringUTFChars(string, nullptr);
    if (!chars) {
        return defaultValue;
    }
    std::string text(chars);
    env->ReleaseStringUTFChars(string, chars);
    if (deleteLocalRef) {
        env->DeleteLocalRef(string);
    }
    return text;
}

std::string fromJString(const JavaObject& string, const std::string& defaultValue) {
    return fromJString(static_cast<jstring>(string.getJObject()), defaultValue, false);
}

}  // namespace jnicpp11
