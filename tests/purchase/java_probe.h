#pragma once

// Raw JNI access, for the tests, to the Java side of the purchase tests: the
// wrapper double's probe (com.velmora.android.sdk.iap.lib.WrapperProbe) and
// the System.err capture (com.velmora.test.ErrCapture). Every call runs on
// the calling thread's environment, fails the current test on a Java
// exception, and leaves no local reference behind.

#include <jni.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "jnicpp11/LocalRef.h"

namespace velmora_test {

// The calling thread's environment; the thread must be attached.
JNIEnv* env();

// A Java String, a local reference of the calling thread owned by the
// calling scope.
class LocalString : public jnicpp11::LocalRef<jstring> {
  public:
    // From UTF-16 units, so that any character can be written exactly.
    explicit LocalString(const std::u16string& text);
    // From UTF-8 bytes (decoded here, four-byte forms included).
    explicit LocalString(const std::string& utf8);
};

std::u16string utf16(const std::string& utf8);

// Loads the library through the wrapper double's static initialiser, once.
void loadLibrary();
// Loads the library through com.velmora.test.LibraryLoader, an app class
// that is not the wrapper, once.
void loadLibraryFromAnotherAppClass();

// The requests recorded by the double since the last call, oldest first, as
// name(args) lines; withThreads prefixes "<thread id>:<alive|ended> ".
std::vector<std::string> takeRequests(bool withThreads = false);
void throwFrom(const std::string& method);
int liveThreadCount();

// Calls a native answer method from Java on this thread; kind is one of
// products, owned, payment, consume. A null text or json is passed as null.
void deliver(const std::string& kind, int code, const LocalString* text, const LocalString* json);

// Answer n (of threads * perThread) is of kind n % 4 (products, owned,
// payment, consume), with the code n, the text "n" and json[n % 4].
void deliverFromThreads(int threads, int perThread, const std::array<std::string, 4>& json);

// What the VM wrote to System.err (exception descriptions) while `run` ran.
std::string captureErr(const std::function<void()>& run);

std::size_t occurrences(const std::string& text, const std::string& part);

}  // namespace velmora_test
