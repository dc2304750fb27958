#pragma once

// The store's Java wrapper loaded as an Android app's classes are: from a
// class loader of the app's own (here a URLClassLoader over a jar that is not
// on the VM's class path), whose wrapper class loads libVelmoraIAP in its
// static initialiser.

#include <jni.h>

#include <string>

namespace android_game {

// Sets the system property `property` to `value` (for the sandbox store, read
// when its wrapper is initialised), then initialises `className` from `jar`
// in a new class loader whose parent is the system class loader. The loader
// stays alive for the rest of the process. False, with `error` set and no
// Java exception left pending, when any step fails.
bool loadInAppClassLoader(JNIEnv* env, const std::string& jar, const std::string& className,
                          const std::string& property, const std::string& value,
                          std::string& error);

}  // namespace android_game
