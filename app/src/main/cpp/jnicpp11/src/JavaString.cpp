#include "jnicpp11/JavaString.h"

#include "jnicpp11/EnvUtil.h"
#include "jnicpp11/Jni.h"
#include "jnicpp11/JniException.h"
#include "jnicpp11/LocalRef.h"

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
    const jsize length = static_cast<jsize>(utf8Text.size());
    const LocalRef<jbyteArray> bytes(env, env->NewByteArray(length));
    if (!bytes) {
        JniException::checkException(env);
        return JavaObject(nullptr);
    }
    env->SetByteArrayRegion(bytes.get(), 0, length,
                            reinterpret_cast<const jbyte*>(utf8Text.data()));
    JniException::checkException(env);
    // Named, not the VM's default charset, which follows file.encoding or
    // the locale on a desktop VM. Java's decoder turns bytes that are no
    // UTF-8 into U+FFFD; NewStringUTF would take only valid modified
    // UTF-8, which Android's CheckJNI enforces. The name is plain ASCII.
    const LocalRef<jstring> charsetName(env, env->NewStringUTF("UTF-8"));
    if (!charsetName) {
        JniException::checkException(env);
        return JavaObject(nullptr);
    }
    const jmethodID fromBytesInCharset = env_util::getMethodId(
        env, stringClass.getJClass(), "<init>", "([BLjava/lang/String;)V", false);
    if (!fromBytesInCharset) {
        return JavaObject(nullptr);
    }
    JavaObject string =
        stringClass._newObject(env, fromBytesInCharset, bytes.get(), charsetName.get());
    JniException::checkException(env);
    return string;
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
