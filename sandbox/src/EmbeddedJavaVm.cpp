#include "EmbeddedJavaVm.h"

#include <cstddef>

#include "jnicpp11/LocalRef.h"

namespace velmora {
namespace embedded_vm {

namespace {

using jnicpp11::LocalRef;

bool failed(JNIEnv* env, const std::string& what, std::string& error) {
    if (!env->ExceptionCheck()) {
        return false;
    }
    error = what + ": " + takeException(env);
    return true;
}

}  // namespace

JavaVM* create(const std::vector<std::string>& options, JNIEnv*& env, std::string& error) {
    std::vector<JavaVMOption> vmOptions(options.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
        vmOptions[i].optionString = const_cast<char*>(options[i].c_str());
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
    env = static_cast<JNIEnv*>(created);
    return vm;
}

jobject newApplicationClassLoader(JNIEnv* env, const std::vector<std::string>& paths,
                                  const std::string& name, std::string& error) {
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
    const jmethodID newUrlLoader =
        env->GetMethodID(urlLoaderClass.get(), "<init>",
                         "(Ljava/lang/String;[Ljava/net/URL;Ljava/lang/ClassLoader;)V");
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
    const LocalRef<jstring> loaderName(env,
                                       name.empty() ? nullptr : env->NewStringUTF(name.c_str()));
    if (failed(env, "out of memory", error)) {
        return nullptr;
    }
    const LocalRef<jobject> loader(env, env->NewObject(urlLoaderClass.get(), newUrlLoader,
                                                       loaderName.get(), urls.get(), parent.get()));
    if (failed(env, "could not create the application class loader", error)) {
        return nullptr;
    }
    return env->NewGlobalRef(loader.get());
}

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

}  // namespace embedded_vm
}  // namespace velmora
