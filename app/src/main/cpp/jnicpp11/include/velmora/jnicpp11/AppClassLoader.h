// The class loader of the app's own classes, for lookups from any thread.
#pragma once

#include <jni.h>

#include <string>

#include "VelmoraIAPExport.h"

namespace jnicpp11 {

// On Android an app's classes live in the app's class loader. FindClass on a
// thread that native code attached searches only the system class loader, so
// it never finds them; FindClass inside JNI_OnLoad does, because it searches
// the loader of the class that loaded the library. The layer remembers that
// loader there and finds every class through it afterwards, on every thread.
//
// Only a weak global reference to the loader is kept: the library does not
// keep the app's classes alive, and a loader that has been collected is
// simply not used. Classes themselves are looked up anew on each use.
class VELMORA_IAP_API AppClassLoader {
  public:
    // Remembers the class loader of the class at classPath, looked up on env
    // (call it from JNI_OnLoad) without initialising it. False, with nothing
    // remembered and no Java error left pending or printed, when the class or
    // its loader cannot be had; lookups then use FindClass as before.
    static bool rememberLoaderOf(JNIEnv* env, const std::string& classPath);

    // Looks classPath up through the remembered loader, initialising the
    // class as FindClass does: a local reference, or null with the Java error
    // left pending. Sets `used` to false, and returns null with nothing
    // pending, when no loader is remembered (or it has been collected), and
    // for java.* classes, which FindClass finds the same from any thread.
    static jclass findClass(JNIEnv* env, const std::string& classPath, bool& used);
};

}  // namespace jnicpp11
