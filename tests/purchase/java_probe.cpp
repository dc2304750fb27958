/*
 * Drives static Java methods over raw JNI for the tests: a shared lookup finds the class and
 * method ID, the call is made, and a pending exception is turned into a test failure and cleared
 * before the environment is used further. Text and arrays come back as C++ copies, while the Java
 * references met on the way sit in LocalRef objects. Apart from a once-only flag in each of the
 * two load functions, no state is kept here between calls.
 */
#include "java_probe.h"

#include <gtest/gtest.h>

#include "support/jvm_test_environment.h"

namespace velmora_test {

namespace {

const char* const probeClass = "com/velmora/android/sdk/iap/lib/WrapperProbe";
const char* const errCaptureClass = "com/velmora/test/ErrCapture";
const char* const libraryLoaderClass = "com/velmora/test/LibraryLoader";

using jnicpp11::LocalRef;

// Fails the current test when a Java exception is pending, after printing it.
bool javaFailed(const char* what) {
    JNIEnv* e = env();
    if (!e->ExceptionCheck()) {
        return false;
    }
    // Printed first, because ExceptionDescribe has nothing to show once the exception is cleared.
    e->ExceptionDescribe();
    e->ExceptionClear();
    ADD_FAILURE() << "Java exception in " << what;
    return true;
}

// Found anew on each use, through the app class loader that holds the
// double and the harness: the tests call few enough methods for that.
bool lookUp(const char* classPath, const char* name, const char* descriptor, jclass* cls,
            jmethodID* id) {
    JNIEnv* e = env();
    *cls = velmora_test::findAppClass(e, classPath);
    // GetStaticMethodID may not run with an exception pending or a null class, so a failed class
    // lookup stops here.
    if (javaFailed(classPath) || *cls == nullptr) {
        return false;
    }
    *id = e->GetStaticMethodID(*cls, name, descriptor);
    // javaFailed goes first so that a missing method's exception is reported and cleared, not left
    // pending behind a null ID.
    return !javaFailed(name) && *id != nullptr;
}

template <typename... Args>
void callVoid(const char* classPath, const char* name, const char* descriptor, Args... args) {
    jclass raw = nullptr;
    jmethodID id = nullptr;
    const bool found = lookUp(classPath, name, descriptor, &raw, &id);
    // Wrapped before the result is tested, so that a class found without its method is owned as
    // well.
    const LocalRef<jclass> cls(env(), raw);
    if (found) {
        env()->CallStaticVoidMethod(cls.get(), id, args...);
        javaFailed(name);
    }
}

std::string utf8Of(jstring string) {
    if (string == nullptr) {
        return "";
    }
    // Probe lines are ASCII, where modified UTF-8 and UTF-8 agree.
    const char* chars = env()->GetStringUTFChars(string, nullptr);
    if (chars == nullptr) {
        javaFailed("GetStringUTFChars");
        return "";
    }
    std::string text(chars);
    // The characters belong to the VM and are invalid after this call, hence the copy above.
    env()->ReleaseStringUTFChars(string, chars);
    return text;
}

}  // namespace

// GetEnv does not attach the thread: on a detached one this records a failure and returns null.
// The pointer is valid on its own thread only, so it is fetched for each use and not stored.
JNIEnv* env() {
    void* e = nullptr;
    if (velmora_test::jvm() == nullptr ||
        velmora_test::jvm()->GetEnv(&e, JNI_VERSION_1_8) != JNI_OK) {
        ADD_FAILURE() << "the calling thread has no JNI environment";
        return nullptr;
    }
    return static_cast<JNIEnv*>(e);
}

// The input must be well-formed UTF-8, as only the lead byte decides the length and continuation
// bytes are not checked. For F0 9D 84 9E the length is 4, the lead contributes 0, and the three
// six-bit groups build 0x1D, 0x744 and finally 0x1D11E.
std::u16string utf16(const std::string& utf8) {
    std::u16string units;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
        for (int k = 1; k < length && i + k < utf8.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        // Characters beyond 16 bits become a surrogate pair: 0x1D11E less 0x10000 is 0xD11E, whose
        // upper bits 0x34 give D834 and whose lower ten bits 0x11E give DD1E.
        if (c >= 0x10000) {
            c -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
        i += static_cast<std::size_t>(length);
    }
    return units;
}

// NewString gets an explicit length, so the text may hold zero units and unpaired surrogates.
LocalString::LocalString(const std::u16string& text)
    : LocalRef(env(), env()->NewString(reinterpret_cast<const jchar*>(text.data()),
                                       static_cast<jsize>(text.size()))) {
    javaFailed("NewString");
}

LocalString::LocalString(const std::string& utf8) : LocalString(utf16(utf8)) {}

void loadLibrary() {
    // The static's initialiser runs once even with concurrent callers. A Java exception in it is
    // reported to the first caller, and later calls do not try again.
    static const bool loaded = [] {
        callVoid(probeClass, "load", "()V");
        return true;
    }();
    (void)loaded;
}

void loadLibraryFromAnotherAppClass() {
    // This flag is separate from the one in loadLibrary, so neither function suppresses the
    // other's call.
    static const bool loaded = [] {
        callVoid(libraryLoaderClass, "load", "()V");
        return true;
    }();
    (void)loaded;
}

std::vector<std::string> takeRequests(bool withThreads) {
    std::vector<std::string> lines;
    jclass raw = nullptr;
    jmethodID id = nullptr;
    const bool found = lookUp(probeClass, "takeRequests", "(Z)[Ljava/lang/String;", &raw, &id);
    const LocalRef<jclass> cls(env(), raw);
    if (!found) {
        return lines;
    }
    const LocalRef<jobjectArray> array(env(),
                                       static_cast<jobjectArray>(env()->CallStaticObjectMethod(
                                           cls.get(), id, withThreads ? JNI_TRUE : JNI_FALSE)));
    if (javaFailed("takeRequests") || array.get() == nullptr) {
        return lines;
    }
    const jsize size = env()->GetArrayLength(array.get());
    for (jsize i = 0; i < size; ++i) {
        // Scoped to one round, so a long list does not pile up local references.
        const LocalRef<jstring> line(
            env(), static_cast<jstring>(env()->GetObjectArrayElement(array.get(), i)));
        lines.push_back(utf8Of(line.get()));
    }
    return lines;
}

void throwFrom(const std::string& method) {
    const LocalString name(method);
    callVoid(probeClass, "throwFrom", "(Ljava/lang/String;)V", name.get());
}

// Returns -1 when the lookup or the call failed, which no real count can be.
int liveThreadCount() {
    jclass raw = nullptr;
    jmethodID id = nullptr;
    const bool found = lookUp(probeClass, "liveThreadCount", "()I", &raw, &id);
    const LocalRef<jclass> cls(env(), raw);
    if (!found) {
        return -1;
    }
    const jint count = env()->CallStaticIntMethod(cls.get(), id);
    return javaFailed("liveThreadCount") ? -1 : count;
}

// Both arms of each conditional have type jstring, so a null still travels through the varargs as
// a pointer.
void deliver(const std::string& kind, int code, const LocalString* text, const LocalString* json) {
    const LocalString kindString(kind);
    callVoid(probeClass, "deliver", "(Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;)V",
             kindString.get(), static_cast<jint>(code), text ? text->get() : nullptr,
             json ? json->get() : nullptr);
}

void deliverFromThreads(int threads, int perThread, const std::array<std::string, 4>& json) {
    JNIEnv* e = env();
    const LocalRef<jclass> stringClass(env(), e->FindClass("java/lang/String"));
    const LocalRef<jobjectArray> texts(
        e, e->NewObjectArray(static_cast<jsize>(json.size()), stringClass.get(), nullptr));
    if (javaFailed("NewObjectArray")) {
        return;
    }
    for (std::size_t i = 0; i < json.size(); ++i) {
        const LocalString text(json[i]);
        // The array holds its own reference to the element, so the local string may go at the end
        // of each round.
        e->SetObjectArrayElement(texts.get(), static_cast<jsize>(i), text.get());
    }
    callVoid(probeClass, "deliverFromThreads", "(II[Ljava/lang/String;)V",
             static_cast<jint>(threads), static_cast<jint>(perThread), texts.get());
}

// run must return normally, since the capture is ended only after it. Lookup or call failures give
// an empty string in addition to the test failure.
std::string captureErr(const std::function<void()>& run) {
    callVoid(errCaptureClass, "begin", "()V");
    run();
    jclass raw = nullptr;
    jmethodID id = nullptr;
    const bool found = lookUp(errCaptureClass, "end", "()Ljava/lang/String;", &raw, &id);
    const LocalRef<jclass> cls(env(), raw);
    if (!found) {
        return "";
    }
    const LocalRef<jstring> text(
        env(), static_cast<jstring>(env()->CallStaticObjectMethod(cls.get(), id)));
    if (javaFailed("ErrCapture.end")) {
        return "";
    }
    return utf8Of(text.get());
}

// Matches do not overlap: "aa" occurs twice in "aaaa", at 0 and 2. part must not be empty, or the
// search would never advance.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

}  // namespace velmora_test
