#include "VelmoraSandbox.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "EmbeddedJavaVm.h"
#include "WrapperContract.h"
#include "jnicpp11/Jni.h"
#include "jnicpp11/LocalRef.h"

namespace velmora {
namespace sandbox {

namespace {

// How long the VM's destruction waits for requests in their JNI calls; a
// request into the sandbox store returns in well under a millisecond.
const int shutdownBoundMs = 5000;

// Class.forName takes binary names: the wrapper's class path with '.' for
// '/'. The store's control class lives in the wrapper's package.
std::string wrapperBinaryName() {
    std::string name(wrapper::classPath.text);
    std::replace(name.begin(), name.end(), '/', '.');
    return name;
}

std::string controlBinaryName() {
    const std::string wrapperName = wrapperBinaryName();
    return wrapperName.substr(0, wrapperName.rfind('.') + 1) + "SandboxControl";
}

using jnicpp11::LocalRef;

bool failed(JNIEnv* env, const std::string& what, std::string& error) {
    if (!env->ExceptionCheck()) {
        return false;
    }
    error = what + ": " + embedded_vm::takeException(env);
    return true;
}

// Class.forName(name, true, loader) as a global reference; null on failure.
jclass initialiseClass(JNIEnv* env, jobject loader, const char* name, std::string& error) {
    const LocalRef<jclass> classClass(env, env->FindClass("java/lang/Class"));
    if (failed(env, "java.lang.Class not found", error)) {
        return nullptr;
    }
    const jmethodID forName =
        env->GetStaticMethodID(classClass.get(), "forName",
                               "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
    if (failed(env, "Class.forName not found", error)) {
        return nullptr;
    }
    const LocalRef<jstring> className(env, env->NewStringUTF(name));
    if (failed(env, "out of memory", error)) {
        return nullptr;
    }
    const LocalRef<jclass> loaded(
        env, static_cast<jclass>(env->CallStaticObjectMethod(classClass.get(), forName,
                                                             className.get(), JNI_TRUE, loader)));
    if (failed(env, std::string("could not load ") + name, error)) {
        return nullptr;
    }
    return static_cast<jclass>(env->NewGlobalRef(loaded.get()));
}

JNIEnv* attachedEnv(JavaVM* vm, std::string& error) {
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) {
        error = "this thread is not attached to the sandbox VM";
        return nullptr;
    }
    return static_cast<JNIEnv*>(env);
}

}  // namespace

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"default", "everything succeeds"},
        {"cancel", "the user cancels every payment (code 1)"},
        {"error", "every payment fails (code -1008 and a text)"},
        {"malformed", "every payment answer is cut short, not valid JSON"},
        {"duplicate", "every payment answer comes twice"},
        {"late", "every payment answer comes after 3 s"},
        {"unanswered", "every payment completes but its answer never comes"},
    };
    return all;
}

bool isScenario(const std::string& name) {
    for (const Scenario& scenario : scenarios()) {
        if (name == scenario.name) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<SandboxVm> SandboxVm::start(const Options& options, std::string& error) {
    if (!isScenario(options.scenario)) {
        error = "unknown sandbox scenario '" + options.scenario + "'";
        return nullptr;
    }
    if (options.storeJar.empty() || options.libraryPath.empty()) {
        error = std::string("no ") +
                (options.storeJar.empty() ? "Options::storeJar" : "Options::libraryPath") +
                ": set the sandbox store's jar and the folder of libVelmoraIAP, or build with the "
                "VelmoraIAP::Sandbox CMake target, which defines both";
        return nullptr;
    }
    if (options.quietLog) {
        setenv("VELMORA_DESKTOP_LOG", "quiet", 1);
    }
    std::vector<std::string> texts = {
        "-Djava.library.path=" + options.libraryPath,
        // Java strings made from native bytes are decoded with the default
        // charset, which is UTF-8 on Android but follows the locale here.
        "-Dfile.encoding=UTF-8",
        "-Dvelmora.sandbox.scenario=" + options.scenario,
        "-Dvelmora.sandbox.script=" + options.script,
        "-Dvelmora.sandbox.state=" + options.stateFile,
    };
    if (options.checkJni) {
        texts.push_back("-Xcheck:jni");
    }
    texts.insert(texts.end(), options.vmOptions.begin(), options.vmOptions.end());
    JNIEnv* env = nullptr;
    JavaVM* const vm = embedded_vm::create(texts, env, error);
    if (vm == nullptr) {
        return nullptr;
    }

    std::vector<std::string> classPath = {options.storeJar};
    classPath.insert(classPath.end(), options.classPath.begin(), options.classPath.end());
    const jobject loader = embedded_vm::newApplicationClassLoader(env, classPath, "", error);
    jclass control = nullptr;
    if (loader != nullptr) {
        // Initialising the wrapper loads libVelmoraIAP into the application
        // class loader, where the VM then looks for the wrapper's natives.
        const jclass wrapper = initialiseClass(env, loader, wrapperBinaryName().c_str(), error);
        if (wrapper != nullptr) {
            env->DeleteGlobalRef(wrapper);
            control = initialiseClass(env, loader, controlBinaryName().c_str(), error);
        } else if (error.find("ClassNotFoundException") != std::string::npos ||
                   error.find("UnsatisfiedLinkError") != std::string::npos) {
            error += " (is " + options.storeJar +
                     " the sandbox store's jar, and libVelmoraIAP in " + options.libraryPath + "?)";
        }
    }
    if (control == nullptr) {
        if (loader != nullptr) {
            env->DeleteGlobalRef(loader);
        }
        vm->DestroyJavaVM();
        return nullptr;
    }
    return std::unique_ptr<SandboxVm>(new SandboxVm(vm, loader, control));
}

SandboxVm::SandboxVm(JavaVM* javaVm, jobject classLoader, jclass controlClass)
    : vm(javaVm), loader(classLoader), control(controlClass) {}

SandboxVm::~SandboxVm() {
    // Requests already in their JNI calls finish first; later ones do nothing.
    jnicpp11::Jni::closeForShutdown(shutdownBoundMs);
    std::string error;
    if (JNIEnv* env = attachedEnv(vm, error)) {
        env->DeleteGlobalRef(control);
        env->DeleteGlobalRef(loader);
    }
    vm->DestroyJavaVM();
}

bool SandboxVm::script(const std::string& steps, std::string& error) {
    JNIEnv* env = attachedEnv(vm, error);
    if (env == nullptr) {
        return false;
    }
    const jmethodID append = env->GetStaticMethodID(control, "script", "(Ljava/lang/String;)V");
    if (failed(env, "SandboxControl.script not found", error)) {
        return false;
    }
    const LocalRef<jstring> text(env, env->NewStringUTF(steps.c_str()));
    if (failed(env, "out of memory", error)) {
        return false;
    }
    env->CallStaticVoidMethod(control, append, text.get());
    return !failed(env, "sandbox script refused", error);
}

std::string SandboxVm::pendingScript() {
    std::string error;
    JNIEnv* env = attachedEnv(vm, error);
    if (env == nullptr) {
        return "";
    }
    const jmethodID pending =
        env->GetStaticMethodID(control, "pendingScript", "()Ljava/lang/String;");
    if (failed(env, "SandboxControl.pendingScript not found", error)) {
        return "";
    }
    const LocalRef<jstring> text(
        env, static_cast<jstring>(env->CallStaticObjectMethod(control, pending)));
    if (failed(env, "SandboxControl.pendingScript", error) || text.get() == nullptr) {
        return "";
    }
    std::string steps;
    if (const char* chars = env->GetStringUTFChars(text.get(), nullptr)) {
        steps = chars;
        env->ReleaseStringUTFChars(text.get(), chars);
    }
    return steps;
}

}  // namespace sandbox
}  // namespace velmora
