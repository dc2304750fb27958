#include "VelmoraSandbox.h"

#include <cstdlib>
#include <utility>

#include "jnicpp11/LocalRef.h"

namespace velmora {
namespace sandbox {

namespace {

const char* const wrapperClass = "com.velmora.android.sdk.iap.lib.VelmoraIAPWrapper";
const char* const controlClass = "com.velmora.android.sdk.iap.lib.SandboxControl";

using jnicpp11::LocalRef;

// The pending Java exception as text ("class: message", with its causes),
// cleared; empty when none is pending.
std::string takeException(JNIEnv* env) {
    LocalRef<jthrowable> thrown(env, env->ExceptionOccurred());
    if (thrown.get() == nullptr) {
        return "";
    }
    env->ExceptionClear();
    const LocalRef<jclass> throwable(env, env->FindClass("java/lang/Throwable"));
    const jmethodID toString =
        throwable.get() ? env->GetMethodID(throwable.get(), "toString", "()Ljava/lang/String;")
                        : nullptr;
    const jmethodID getCause =
        throwable.get() ? env->GetMethodID(throwable.get(), "getCause", "()Ljava/lang/Throwable;")
                        : nullptr;
    if (env->ExceptionCheck() || toString == nullptr || getCause == nullptr) {
        env->ExceptionClear();
        return "a Java exception";
    }
    std::string text;
    jthrowable current = thrown.release();
    // An initialiser's failure comes wrapped; its cause is what matters.
    for (int depth = 0; current != nullptr && depth < 4; ++depth) {
        const LocalRef<jthrowable> holder(env, current);
        const LocalRef<jstring> described(
            env, static_cast<jstring>(env->CallObjectMethod(holder.get(), toString)));
        if (env->ExceptionCheck() || described.get() == nullptr) {
            env->ExceptionClear();
            break;
        }
        const char* chars = env->GetStringUTFChars(described.get(), nullptr);
        if (chars != nullptr) {
            text += (text.empty() ? "" : ", caused by ") + std::string(chars);
            env->ReleaseStringUTFChars(described.get(), chars);
        }
        current = static_cast<jthrowable>(env->CallObjectMethod(holder.get(), getCause));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            current = nullptr;
        }
    }
    if (current != nullptr) {
        env->DeleteLocalRef(current);
    }
    return text.empty() ? "a Java exception" : text;
}

bool failed(JNIEnv* env, const std::string& what, std::string& error) {
    if (!env->ExceptionCheck()) {
        return false;
    }
    error = what + ": " + takeException(env);
    return true;
}

// A URLClassLoader over the given jars and folders, child of the system
// class loader, as a global reference; null on failure.
jobject newApplicationClassLoader(JNIEnv* env, const std::vector<std::string>& paths,
                                  std::string& error) {
    const LocalRef<jclass> fileClass(env, env->FindClass("java/io/File"));
    const LocalRef<jclass> uriClass(env, env->FindClass("java/net/URI"));
    const LocalRef<jclass> urlClass(env, env->FindClass("java/net/URL"));
    const LocalRef<jclass> loaderClass(env, env->FindClass("java/lang/ClassLoader"));
    const LocalRef<jclass> urlLoaderClass(env, env->FindClass("java/net/URLClassLoader"));
    if (failed(env, "java.base classes not found", error)) {
        return nullptr;
    }
    const jmethodID newFile = env->GetMethodID(fileClass.get(), "<init>", "(Ljava/lang/String;)V");
    const jmethodID toUri = env->GetMethodID(fileClass.get(), "toURI", "()Ljava/net/URI;");
    const jmethodID toUrl = env->GetMethodID(uriClass.get(), "toURL", "()Ljava/net/URL;");
    const jmethodID systemLoader = env->GetStaticMethodID(loaderClass.get(), "getSystemClassLoader",
                                                          "()Ljava/lang/ClassLoader;");
    const jmethodID newUrlLoader = env->GetMethodID(urlLoaderClass.get(), "<init>",
                                                    "([Ljava/net/URL;Ljava/lang/ClassLoader;)V");
    if (failed(env, "class loading methods not found", error)) {
        return nullptr;
    }
    const LocalRef<jobjectArray> urls(
        env, env->NewObjectArray(static_cast<jsize>(paths.size()), urlClass.get(), nullptr));
    if (failed(env, "out of memory", error)) {
        return nullptr;
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const LocalRef<jstring> path(env, env->NewStringUTF(paths[i].c_str()));
        if (failed(env, "out of memory", error)) {
            return nullptr;
        }
        const LocalRef<jobject> file(env, env->NewObject(fileClass.get(), newFile, path.get()));
        if (failed(env, "bad class path entry " + paths[i], error)) {
            return nullptr;
        }
        const LocalRef<jobject> uri(env, env->CallObjectMethod(file.get(), toUri));
        if (failed(env, "bad class path entry " + paths[i], error)) {
            return nullptr;
        }
        const LocalRef<jobject> url(env, env->CallObjectMethod(uri.get(), toUrl));
        if (failed(env, "bad class path entry " + paths[i], error)) {
            return nullptr;
        }
        env->SetObjectArrayElement(urls.get(), static_cast<jsize>(i), url.get());
        if (failed(env, "bad class path entry " + paths[i], error)) {
            return nullptr;
        }
    }
    const LocalRef<jobject> parent(env,
                                   env->CallStaticObjectMethod(loaderClass.get(), systemLoader));
    if (failed(env, "no system class loader", error)) {
        return nullptr;
    }
    const LocalRef<jobject> loader(
        env, env->NewObject(urlLoaderClass.get(), newUrlLoader, urls.get(), parent.get()));
    if (failed(env, "could not create the application class loader", error)) {
        return nullptr;
    }
    return env->NewGlobalRef(loader.get());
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
    std::vector<JavaVMOption> vmOptions(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        vmOptions[i].optionString = const_cast<char*>(texts[i].c_str());
        vmOptions[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    args.ignoreUnrecognized = JNI_FALSE;

    JavaVM* vm = nullptr;
    void* created = nullptr;
    const jint result = JNI_CreateJavaVM(&vm, &created, &args);
    if (result != JNI_OK) {
        error = "JNI_CreateJavaVM failed with " + std::to_string(result);
        return nullptr;
    }
    JNIEnv* env = static_cast<JNIEnv*>(created);

    std::vector<std::string> classPath = {options.storeJar};
    classPath.insert(classPath.end(), options.classPath.begin(), options.classPath.end());
    const jobject loader = newApplicationClassLoader(env, classPath, error);
    jclass control = nullptr;
    if (loader != nullptr) {
        // Initialising the wrapper loads libVelmoraIAP into the application
        // class loader, where the VM then looks for the wrapper's natives.
        const jclass wrapper = initialiseClass(env, loader, wrapperClass, error);
        if (wrapper != nullptr) {
            env->DeleteGlobalRef(wrapper);
            control = initialiseClass(env, loader, controlClass, error);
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
