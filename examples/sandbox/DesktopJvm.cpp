#include "DesktopJvm.h"

namespace sandbox {

namespace {

// Owns one JNI local reference of the creating thread.
template <typename Ref>
class LocalRef {
  public:
    LocalRef(JNIEnv* jniEnv, Ref ref) : env(jniEnv), value(ref) {}
    ~LocalRef() {
        if (value != nullptr) {
            env->DeleteLocalRef(value);
        }
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;

    Ref get() const { return value; }

  private:
    JNIEnv* const env;
    const Ref value;
};

// Describes a pending Java exception on standard error and clears it.
bool failed(JNIEnv* env) {
    if (!env->ExceptionCheck()) {
        return false;
    }
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

}  // namespace

std::unique_ptr<DesktopJvm> DesktopJvm::create(const Options& options, std::string& error) {
    std::vector<std::string> texts = {
        "-Djava.class.path=" + options.classPath,
        "-Djava.library.path=" + options.libraryPath,
        // Java strings made from native bytes are decoded with the default
        // charset, which is UTF-8 on Android but follows the locale here.
        "-Dfile.encoding=UTF-8",
    };
    texts.insert(texts.end(), options.extra.begin(), options.extra.end());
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
    void* env = nullptr;
    const jint result = JNI_CreateJavaVM(&vm, &env, &args);
    if (result != JNI_OK) {
        error = "JNI_CreateJavaVM failed with " + std::to_string(result);
        return nullptr;
    }
    return std::unique_ptr<DesktopJvm>(new DesktopJvm(vm, static_cast<JNIEnv*>(env)));
}

DesktopJvm::DesktopJvm(JavaVM* javaVm, JNIEnv* jniEnv) : vm(javaVm), env(jniEnv) {}

DesktopJvm::~DesktopJvm() {
    vm->DestroyJavaVM();
}

bool DesktopJvm::loadStoreWrapper(const std::string& className, std::string& error) {
    // Class.forName(name, true, systemLoader): the wrapper is initialised and
    // the library belongs to the class loader of the wrapper, which is where
    // the VM looks for the wrapper's native methods.
    const LocalRef<jclass> loaderClass(env, env->FindClass("java/lang/ClassLoader"));
    const LocalRef<jclass> classClass(env, env->FindClass("java/lang/Class"));
    if (failed(env) || loaderClass.get() == nullptr || classClass.get() == nullptr) {
        error = "java.lang classes not found";
        return false;
    }
    const jmethodID getSystemClassLoader = env->GetStaticMethodID(
        loaderClass.get(), "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
    const jmethodID forName =
        env->GetStaticMethodID(classClass.get(), "forName",
                               "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
    if (failed(env) || getSystemClassLoader == nullptr || forName == nullptr) {
        error = "class loading methods not found";
        return false;
    }
    const LocalRef<jobject> loader(
        env, env->CallStaticObjectMethod(loaderClass.get(), getSystemClassLoader));
    if (failed(env)) {
        error = "no system class loader";
        return false;
    }
    const LocalRef<jstring> name(env, env->NewStringUTF(className.c_str()));
    if (failed(env)) {
        error = "out of memory";
        return false;
    }
    const LocalRef<jobject> wrapper(
        env,
        env->CallStaticObjectMethod(classClass.get(), forName, name.get(), JNI_TRUE, loader.get()));
    if (failed(env) || wrapper.get() == nullptr) {
        error =
            "could not load " + className + " (class path, or libVelmoraIAP on the library path?)";
        return false;
    }
    return true;
}

}  // namespace sandbox
