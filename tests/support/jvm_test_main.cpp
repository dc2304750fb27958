// main() of a velmora_add_jvm_test binary: the VM's settings come from the
// binary's compile definitions (see VelmoraJvmTest.cmake).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/jvm_test_environment.h"

#if VELMORA_JVM_SET_JVM
#include "jnicpp11/Jni.h"
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    velmora_test::JvmOptions options;
    options.classPath = VELMORA_JVM_CLASS_PATH;
    options.libraryPath = VELMORA_JVM_LIBRARY_PATH;
#if VELMORA_JVM_SET_JVM
    options.onCreated = [](JavaVM* vm) { jnicpp11::Jni::setJvm(vm); };
#endif
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--platform-charset") {
            options.utf8FileEncoding = false;
        }
    }
    std::istringstream extra(VELMORA_JVM_OPTIONS);
    for (std::string option; std::getline(extra, option);) {
        if (!option.empty()) {
            options.extraOptions.push_back(option);
        }
    }
    ::testing::AddGlobalTestEnvironment(new velmora_test::JvmEnvironment(options));
    return RUN_ALL_TESTS();
}
