#include "app_class_loader.h"

namespace android_game {

namespace {

// One local reference, deleted when it goes.
class Local {
  public:
    Local(JNIEnv* jniEnv, jobject reference) : env(jniEnv), object(reference) {}
    ~Local() {
        if (object != nullptr) {
            env->DeleteLocalRef(object);
        }
    }
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;

    jobject get() const { return object; }
    jclass asClass() const { return static_cast<jclass>(object); }
    jstring asString() const { return static_cast<jstring>(object); }

  private:
    JNIEnv* const env;
    const jobject object;
};

// True (and the exception described and cleared) when the last step threw.
bool threw(JNIEnv* env, const char* step, std::string& error) {
    if (!env->ExceptionCheck()) {
        return false;
    }
    env->ExceptionDescribe();
    env->ExceptionClear();
    error = std::string(step) + " failed";
    return true;
}

}  // namespace

bool loadInAppClassLoader(JNIEnv* env, const std::string& jar, const std::string& className,
                          const std::string& property, const std::string& value,
                          std::string& error) {
    const Local system(env, env->FindClass("java/lang/System"));
    if (threw(env, "FindClass(System)", error)) {
        return false;
    }
    const jmethodID setProperty =
        env->GetStaticMethodID(system.asClass(), "setProperty",
                               "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
    if (threw(env, "System.setProperty lookup", error)) {
        return false;
    }
    const Local key(env, env->NewStringUTF(property.c_str()));
    const Local text(env, env->NewStringUTF(value.c_str()));
    const Local previous(
        env, env->CallStaticObjectMethod(system.asClass(), setProperty, key.get(), text.get()));
    if (threw(env, "System.setProperty", error)) {
        return false;
    }

    // new URLClassLoader(new URL[] {new File(jar).toURI().toURL()})
    const Local fileClass(env, env->FindClass("java/io/File"));
    const Local uriClass(env, env->FindClass("java/net/URI"));
    const Local urlClass(env, env->FindClass("java/net/URL"));
    const Local loaderClass(env, env->FindClass("java/net/URLClassLoader"));
    const Local classClass(env, env->FindClass("java/lang/Class"));
    if (threw(env, "FindClass", error)) {
        return false;
    }
    const jmethodID newFile =
        env->GetMethodID(fileClass.asClass(), "<init>", "(Ljava/lang/String;)V");
    const jmethodID toUri = env->GetMethodID(fileClass.asClass(), "toURI", "()Ljava/net/URI;");
    const jmethodID toUrl = env->GetMethodID(uriClass.asClass(), "toURL", "()Ljava/net/URL;");
    const jmethodID newLoader =
        env->GetMethodID(loaderClass.asClass(), "<init>", "([Ljava/net/URL;)V");
    const jmethodID forName =
        env->GetStaticMethodID(classClass.asClass(), "forName",
                               "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
    if (threw(env, "GetMethodID", error)) {
        return false;
    }
    const Local path(env, env->NewStringUTF(jar.c_str()));
    const Local file(env, env->NewObject(fileClass.asClass(), newFile, path.get()));
    if (threw(env, "new File", error)) {
        return false;
    }
    const Local uri(env, env->CallObjectMethod(file.get(), toUri));
    if (threw(env, "File.toURI", error)) {
        return false;
    }
    const Local url(env, env->CallObjectMethod(uri.get(), toUrl));
    if (threw(env, "URI.toURL", error)) {
        return false;
    }
    const Local urls(env, env->NewObjectArray(1, urlClass.asClass(), url.get()));
    if (threw(env, "new URL[]", error)) {
        return false;
    }
    const Local loader(env, env->NewObject(loaderClass.asClass(), newLoader, urls.get()));
    if (threw(env, "new URLClassLoader", error)) {
        return false;
    }
    // Java names with dots.
    std::string javaName = className;
    for (char& c : javaName) {
        if (c == '/') {
            c = '.';
        }
    }
    const Local name(env, env->NewStringUTF(javaName.c_str()));
    const Local loaded(env, env->CallStaticObjectMethod(classClass.asClass(), forName, name.get(),
                                                        JNI_TRUE, loader.get()));
    if (threw(env, "Class.forName", error)) {
        return false;
    }
    // The app's loader lives as long as the app: the process, here.
    static jobject appLoader = nullptr;
    appLoader = env->NewGlobalRef(loader.get());
    return appLoader != nullptr;
}

}  // namespace android_game
