#include "support/jvm_test_environment.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace velmora_test {
namespace {

JavaVM* theVm = nullptr;
JNIEnv* theMainEnv = nullptr;

}  // namespace

JvmEnvironment::JvmEnvironment(JvmOptions jvmOptions) : options(std::move(jvmOptions)) {}

void JvmEnvironment::SetUp() {
    std::vector<std::string> texts = {"-Xcheck:jni"};
    if (options.utf8FileEncoding) {
        texts.push_back("-Dfile.encoding=UTF-8");
    }
    if (!options.classPath.empty()) {
        texts.push_back("-Djava.class.path=" + options.classPath);
    }
    if (!options.libraryPath.empty()) {
        texts.push_back("-Djava.library.path=" + options.libraryPath);
    }
    texts.insert(texts.end(), options.extraOptions.begin(), options.extraOptions.end());

    std::vector<JavaVMOption> vmOptions(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        vmOptions[i].optionString = const_cast<char*>(texts[i].c_str());
        vmOptions[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    args.ignoreUnrecognized = JNI_FALSE;

    void* env = nullptr;
    const jint status = JNI_CreateJavaVM(&theVm, &env, &args);
    if (status != JNI_OK) {
        // Every test of the binary needs the VM: stop here rather than fail each.
        std::fprintf(stderr, "JNI_CreateJavaVM failed: %d\n", static_cast<int>(status));
        std::abort();
    }
    theMainEnv = static_cast<JNIEnv*>(env);
    if (options.onCreated) {
        options.onCreated(theVm);
    }
}

JavaVM* jvm() {
    return theVm;
}

JNIEnv* mainEnv() {
    return theMainEnv;
}

}  // namespace velmora_test
