// The library's JNI exports: the load hook and the four static native methods
// through which the store's Java wrapper delivers its answers (listed in
// WrapperContract.h). The VM binds the entry points by their names; nothing
// registers them.

#include <android/log.h>
#include <jni.h>

#include <cstring>
#include <exception>
#include <string>

#include "IAPJniWrapper.h"
#include "ModifiedUtf8.h"
#include "WrapperContract.h"
#include "jnicpp11.h"

namespace {

const char* const logTag = "VelmoraIAP_Native";

// Called inside a catch block: a C++ exception that reached the boundary to
// the VM is logged and goes no further, since unwinding into Java code would
// abort the game.
void logEscapedException(const char* where) {
    try {
        throw;
    } catch (const std::exception& e) {
        __android_log_print(ANDROID_LOG_ERROR, logTag,
                            "%s: exception stopped at the JNI boundary: %s", where, e.what());
    } catch (...) {
        __android_log_print(ANDROID_LOG_ERROR, logTag,
                            "%s: unknown exception stopped at the JNI boundary", where);
    }
}

// The bytes of an answer's two Java strings, borrowed from the VM for as long
// as the answer is handled and given back in order, first string first, on
// every path. A null string, or one whose bytes the VM cannot supply, reads
// as empty text and is not given back.
class BorrowedAnswerChars {
  public:
    BorrowedAnswerChars(JNIEnv* jniEnv, jstring first, jstring second)
        : env(jniEnv), strings{first, second}, chars{nullptr, nullptr} {
        chars[0] = borrow(first);
        chars[1] = borrow(second);
    }

    ~BorrowedAnswerChars() {
        for (int i = 0; i < 2; ++i) {
            if (chars[i] != nullptr) {
                env->ReleaseStringUTFChars(strings[i], chars[i]);
            }
        }
    }

    BorrowedAnswerChars(const BorrowedAnswerChars&) = delete;
    BorrowedAnswerChars& operator=(const BorrowedAnswerChars&) = delete;

    // JNI gives modified UTF-8; the game gets standard UTF-8.
    std::string text(int index) const {
        return chars[index] == nullptr
                   ? std::string()
                   : velmora::toStandardUtf8(chars[index], std::strlen(chars[index]));
    }

  private:
    const char* borrow(jstring string) {
        if (string == nullptr) {
            return nullptr;
        }
        const char* const bytes = env->GetStringUTFChars(string, nullptr);
        if (bytes == nullptr) {
            // The VM is out of memory and has left an OutOfMemoryError pending.
            jnicpp11::JniException::checkException(env);
        }
        return bytes;
    }

    JNIEnv* const env;
    const jstring strings[2];
    const char* chars[2];
};

// The one path of every answer, keyed by its kind.
void deliver(const char* entryName, velmora::AnswerKind kind, JNIEnv* env, jint code, jstring first,
             jstring json) {
    try {
        const BorrowedAnswerChars chars(env, first, json);
        velmora::IAPJniWrapper* const bridge = velmora::IAPJniWrapper::getInstance();
        const std::string firstText = chars.text(0);
        const std::string jsonText = chars.text(1);
        bridge->onAnswer(kind, code, firstText, jsonText);
    } catch (...) {
        logEscapedException(entryName);
    }
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    try {
        jnicpp11::Jni::setJvm(vm);
        void* env = nullptr;
        if (vm->GetEnv(&env, JNI_VERSION_1_4) == JNI_OK) {
            velmora::IAPJniWrapper::onLibraryLoaded(static_cast<JNIEnv*>(env));
        }
        __android_log_print(ANDROID_LOG_DEBUG, logTag, "Velmora IAP loaded: AAR version");
    } catch (...) {
        logEscapedException("JNI_OnLoad");
    }
    return JNI_VERSION_1_4;
}

// One entry point per native answer method of the wrapper, each bound by
// the VM through its exported name.
#define VELMORA_ANSWER_ENTRY_POINT(method, kind)                                        \
    JNIEXPORT void JNICALL VELMORA_WRAPPER_ENTRY_NAME(method)(                          \
        JNIEnv * env, jclass /*wrapperClass*/, jint code, jstring text, jstring json) { \
        deliver(#method, velmora::AnswerKind::kind, env, code, text, json);             \
    }
VELMORA_WRAPPER_ANSWERS(VELMORA_ANSWER_ENTRY_POINT)
#undef VELMORA_ANSWER_ENTRY_POINT

}  // extern "C"
