// The library's JNI exports: the load hook and the four static native methods
// through which the store's Java wrapper delivers its answers (listed in
// WrapperContract.h). The VM binds the entry points by their names; nothing
// registers them.

#include <android/log.h>
#include <jni.h>

#include <cstddef>
#include <exception>
#include <string>

#include "IAPJniWrapper.h"
#include "ThreadKept.h"
#include "Utf16ToUtf8.h"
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

// An answer's texts are read as UTF-16, a chunk at a time, with
// GetStringRegion into a buffer on this stack, and converted to standard
// UTF-8 in one pass of our own. The VM's modified UTF-8 would have to be
// made standard by a second pass, and GetStringUTFChars allocates a copy
// for every call.
//
// Why GetStringRegion and not GetStringCritical: a region is a plain copy
// made by the VM under its own rules, so nothing is pinned and no critical
// section is held while we convert. On HotSpot a Latin-1 (compact) string
// has no UTF-16 to lend: GetStringCritical allocates and widens a copy, and
// for any other string it holds off the garbage collector (GCLocker) until
// released. ART does the same for its compressed strings and, for the rest,
// pins the array or suspends moving collection. A region is widened straight
// into our chunk in both VMs, never allocates, and between our JNI calls
// the collector may run freely: the string itself stays reachable through
// the caller's local reference, and strings are immutable, so the length
// read first holds for every region.
const std::size_t chunkUnits = 2048;

// Reads a Java string into `out` (emptied first) as standard UTF-8. A null
// string reads as empty. A region the VM refuses (it leaves an exception
// pending, which the bounds taken from GetStringLength rule out) is
// described, cleared, and the string reads as empty.
void readUtf8(JNIEnv* env, jstring string, std::string& out) {
    out.clear();
    if (string == nullptr) {
        return;
    }
    const jsize length = env->GetStringLength(string);
    jchar chunk[chunkUnits];
    char utf8[velmora::utf8Bound(chunkUnits)];
    jsize at = 0;
    while (at < length) {
        jsize count = length - at < static_cast<jsize>(chunkUnits) ? length - at
                                                                   : static_cast<jsize>(chunkUnits);
        env->GetStringRegion(string, at, count, chunk);
        if (env->ExceptionCheck()) {
            jnicpp11::JniException::checkException(env);
            out.clear();
            return;
        }
        // A high surrogate that ends a chunk is read again with the next,
        // where its low half may be.
        if (at + count < length && velmora::isHighSurrogate(chunk[count - 1])) {
            --count;
        }
        // Converted on the stack, where the bytes are still in the cache
        // when appended: a kept buffer then grows without being zero-filled.
        const char* const end = velmora::utf16ToUtf8(chunk, static_cast<std::size_t>(count), utf8);
        out.append(utf8, static_cast<std::size_t>(end - utf8));
        at += count;
    }
}

// The one path of every answer, keyed by its kind.
void deliver(const char* entryName, velmora::AnswerKind kind, JNIEnv* env, jint code, jstring first,
             jstring json) {
    // The listener's requests from here stay open while the VM shuts down.
    const jnicpp11::Jni::FromJava fromJava;
    try {
        // The first text is a short status message; the JSON text, up to
        // megabytes, is kept by the thread for its next answer.
        std::string firstText;
        velmora::ThreadKept<std::string> jsonText;
        readUtf8(env, first, firstText);
        readUtf8(env, json, jsonText.get());
        velmora::IAPJniWrapper::getInstance()->onAnswer(kind, code, firstText, jsonText.get());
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
