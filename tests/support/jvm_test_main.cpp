// main() of a velmora_add_jvm_test binary: the VM's settings come from the
// binary's compile definitions (see VelmoraJvmTest.cmake).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "support/jvm_test_environment.h"

#if VELMORA_JVM_SET_JVM
#include "support/jni_layer_install.h"
#endif

// Fills in the options before registering the environment, which receives a copy of them; later
// changes here would not reach it. The VM itself starts inside RUN_ALL_TESTS, when GoogleTest
// calls SetUp.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    velmora_test::JvmOptions options;
    options.appClassPath = VELMORA_JVM_CLASS_PATH;
    options.libraryPath = VELMORA_JVM_LIBRARY_PATH;
#if VELMORA_JVM_SET_JVM
    options.onCreated = [](JavaVM* vm) {
        if (!velmora_test::installJniLayer(vm)) {
            std::fprintf(stderr, "test VM: the JNI layer did not take the app class loader\n");
            std::abort();
        }
    };
#endif
    // InitGoogleTest has already removed the flags it knows from argv.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--platform-charset") {
            options.utf8FileEncoding = false;
        }
    }
    // One option per line, so an option may contain spaces; blank lines are dropped, as the VM
    // would be handed an empty option.
    std::istringstream extra(VELMORA_JVM_OPTIONS);
    for (std::string option; std::getline(extra, option);) {
        if (!option.empty()) {
            options.extraOptions.push_back(option);
        }
    }
    ::testing::AddGlobalTestEnvironment(new velmora_test::JvmEnvironment(options));
    return RUN_ALL_TESTS();
}
