// For binaries that test the JNI layer without libVelmoraIAP's JNI_OnLoad:
// installs the VM in the layer as JNI_OnLoad does, the app class loader
// included. Needs velmora_jni (or the library) linked.
#pragma once

#include <jni.h>

#include "jnicpp11.h"
#include "support/java_calls.h"

namespace velmora_test {

// From a native call of the app's class NativeCall, where FindClass sees the
// app class loader as in JNI_OnLoad, has the layer remember that loader for
// lookups from every thread. False when it did not.
inline bool rememberAppLoaderInJniLayer() {
    bool remembered = false;
    runFromJava([&remembered](JNIEnv* env) {
        remembered =
            jnicpp11::AppClassLoader::rememberLoaderOf(env, "com/velmora/testsupport/NativeCall");
    });
    return remembered;
}

// Jni::setJvm, then the app class loader remembered.
inline bool installJniLayer(JavaVM* vm) {
    jnicpp11::Jni::setJvm(vm);
    return rememberAppLoaderInJniLayer();
}

}  // namespace velmora_test
