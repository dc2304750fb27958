// One embedded Java VM per test binary, created through the invocation API
// by a GoogleTest environment before the first test and never destroyed
// (destroying a VM at exit is unreliable). Binaries made with
// velmora_add_jvm_test (VelmoraJvmTest.cmake) register it from their main().
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora_test {

struct JvmOptions {
    std::string classPath;                  // -Djava.class.path, when not empty
    std::string libraryPath;                // -Djava.library.path, when not empty
    std::vector<std::string> extraOptions;  // further -X / -D options
    // -Dfile.encoding=UTF-8; off, the VM keeps its default charset, which on
    // a desktop VM follows the locale.
    bool utf8FileEncoding = true;
    // Called once with the new VM, e.g. jnicpp11::Jni::setJvm; may be empty.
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

}  // namespace velmora_test
