// One embedded Java VM per test binary, created through the invocation API
// by a GoogleTest environment before the first test and never destroyed
// (destroying a VM at exit is unreliable). Binaries made with
// velmora_add_jvm_test (VelmoraJvmTest.cmake) register it from their main().
//
// As on Android, the test's Java classes (the wrapper double, fixtures and
// harness classes) are not on the system class path: an application class
// loader (a URLClassLoader over the binary's jar) loads them. So FindClass on
// a thread without Java frames (the main thread, any thread native code
// attached) does not find them; tests look them up with findAppClass.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora_test {

struct JvmOptions {
    std::string appClassPath;               // the jar of the app class loader, when not empty
    std::string libraryPath;                // -Djava.library.path, when not empty
    std::vector<std::string> extraOptions;  // further -X / -D options
    // -Dfile.encoding=UTF-8; off, the VM keeps its default charset, which on
    // a desktop VM follows the locale.
    bool utf8FileEncoding = true;
    // Called once with the new VM, after the app class loader exists, e.g.
    // to install the VM in the JNI layer; may be empty.
    std::function<void(JavaVM*)> onCreated;
};

class JvmEnvironment : public ::testing::Environment {
  public:
    explicit JvmEnvironment(JvmOptions options);
    void SetUp() override;

  private:
    JvmOptions options;
};

// The binary's VM; null before the environment has run.
JavaVM* jvm();
// The environment of the thread that created the VM (the main test thread).
JNIEnv* mainEnv();
// The app class loader (a global reference); null without an app class path.
jobject appClassLoader();

// The class at a slash-separated path ("com/velmora/jnitest/Fixture"),
// looked up through the app class loader and initialised, as FindClass does
// in a native method of an app class: a local reference of env, or null with
// the Java error left pending. Works on every attached thread.
jclass findAppClass(JNIEnv* env, const std::string& classPath);

}  // namespace velmora_test
