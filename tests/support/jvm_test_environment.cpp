/*
 * Creates the VM once in SetUp and keeps it, the creating thread's environment and the app class
 * loader in file-level variables that the accessors hand out. The order in SetUp matters: the
 * loader must exist before NativeCall can be bound, as the binding looks the class up through
 * findAppClass, and onCreated comes last so that it can already run code from Java. A failed step
 * aborts the process.
 */
#include "support/jvm_test_environment.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "EmbeddedJavaVm.h"
#include "support/java_calls.h"

namespace velmora_test {
namespace {

// Written only in SetUp, before tests start, and read without a lock afterwards.
JavaVM* theVm = nullptr;
JNIEnv* theMainEnv = nullptr;
jobject theAppLoader = nullptr;

// Every test of the binary needs the VM and its classes: stop here rather
// than fail each.
[[noreturn]] void giveUp(JNIEnv* env, const char* what) {
    if (env != nullptr && env->ExceptionCheck()) {
        env->ExceptionDescribe();
    }
    std::fprintf(stderr, "test VM: %s\n", what);
    std::abort();
}

}  // namespace

JvmEnvironment::JvmEnvironment(JvmOptions jvmOptions) : options(std::move(jvmOptions)) {}

void JvmEnvironment::SetUp() {
    std::vector<std::string> texts = {"-Xcheck:jni"};
    if (options.utf8FileEncoding) {
        texts.push_back("-Dfile.encoding=UTF-8");
    }
    if (!options.libraryPath.empty()) {
        texts.push_back("-Djava.library.path=" + options.libraryPath);
    }
    texts.insert(texts.end(), options.extraOptions.begin(), options.extraOptions.end());

    std::string error;
    theVm = velmora::embedded_vm::create(texts, theMainEnv, error);
    if (theVm == nullptr) {
        giveUp(nullptr, error.c_str());
    }
    if (!options.appClassPath.empty()) {
        theAppLoader = velmora::embedded_vm::newApplicationClassLoader(
            theMainEnv, {options.appClassPath}, "app", error);
        if (theAppLoader == nullptr) {
            giveUp(theMainEnv, error.c_str());
        }
        if (!bindNativeCall(theMainEnv)) {
            giveUp(theMainEnv, "cannot bind com.velmora.testsupport.NativeCall");
        }
    }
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

jobject appClassLoader() {
    return theAppLoader;
}

jclass findAppClass(JNIEnv* env, const std::string& classPath) {
    if (env == nullptr || theAppLoader == nullptr) {
        return nullptr;
    }
    // Class.forName takes binary names: "a.b.C$D".
    std::string binaryName = classPath;
    // "java/util/Map$Entry" becomes "java.util.Map$Entry"; the dollar sign of a nested class
    // stays.
    std::replace(binaryName.begin(), binaryName.end(), '/', '.');
    jclass classClass = env->FindClass("java/lang/Class");
    if (classClass == nullptr) {
        return nullptr;
    }
    jclass found = nullptr;
    const jmethodID forName = env->GetStaticMethodID(
        classClass, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
    // A failed method lookup leaves a Java error pending, and NewStringUTF must not be called with
    // one.
    jstring name = forName == nullptr ? nullptr : env->NewStringUTF(binaryName.c_str());
    if (name != nullptr) {
        // JNI_TRUE asks forName to run the class's static initialiser, not just to load it.
        found = static_cast<jclass>(
            env->CallStaticObjectMethod(classClass, forName, name, JNI_TRUE, theAppLoader));
        // Checked here, the error stays pending for the caller, as FindClass
        // leaves it.
        if (env->ExceptionCheck()) {
            found = nullptr;
        }
        // DeleteLocalRef is among the few JNI functions allowed while an error is pending, so both
        // references can go without clearing it.
        env->DeleteLocalRef(name);
    }
    env->DeleteLocalRef(classClass);
    return found;
}

}  // namespace velmora_test
