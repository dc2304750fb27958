#include "jnicpp11/AppClassLoader.h"

#include <algorithm>
#include <atomic>

#include "jnicpp11/LocalRef.h"

namespace jnicpp11 {
namespace {

// What a lookup through the loader needs, made once on the loading thread.
// java.lang.Class is a system class that is never unloaded, so its global
// reference and method identifier stay valid for the life of the VM.
struct LoaderAccess {
    jclass classClass;  // global reference
    jmethodID forName;  // Class.forName(String, boolean, ClassLoader)
    jweak loader;       // weak global reference
};

// Published once by JNI_OnLoad, read by every lookup. A later load replaces
// it but never frees the old one, which a lookup on another thread may still
// be reading; a library is loaded once per process, so nothing accumulates.
std::atomic<const LoaderAccess*> published{nullptr};

// Clears a pending Java exception without printing it: at load a missing
// class is not an error of its own, requests report it when they are made.
bool clearedFailure(JNIEnv* env) {
    if (!env->ExceptionCheck()) {
        return false;
    }
    env->ExceptionClear();
    return true;
}

// Classes of the java.* packages can only be defined by the VM's own loaders,
// which FindClass searches from any thread, so the loader would find the very
// same class at the price of a Java call. The same holds for arrays of them
// and of primitives. The layer's own lookups of java.lang.String for every
// text argument take this path.
bool foundTheSameByFindClass(const std::string& classPath) {
    std::string::size_type start = classPath.find_first_not_of('[');
    if (start == std::string::npos) {
        return false;
    }
    if (start > 0) {
        if (classPath.size() == start + 1) {
            return true;  // an array of a primitive type
        }
        if (classPath[start] != 'L') {
            return false;
        }
        ++start;
    }
    return classPath.compare(start, 5, "java/") == 0;
}

}  // namespace

bool AppClassLoader::rememberLoaderOf(JNIEnv* env, const std::string& classPath) {
    if (env == nullptr) {
        return false;
    }
    // FindClass initialises the class it finds, which here would run the
    // app's static initialiser inside JNI_OnLoad: out of turn, and a deadlock
    // when another thread is initialising it and waits to load this library.
    // The class of an array of it is found without that, and reports the
    // same loader.
    const std::string arrayPath = "[L" + classPath + ";";
    const LocalRef<> appClass(env, env->FindClass(arrayPath.c_str()));
    if (clearedFailure(env) || appClass.get() == nullptr) {
        return false;
    }
    const LocalRef<jclass> classClass(env, env->FindClass("java/lang/Class"));
    if (clearedFailure(env) || classClass.get() == nullptr) {
        return false;
    }
    const jclass cls = classClass.get();
    const jmethodID getClassLoader =
        env->GetMethodID(cls, "getClassLoader", "()Ljava/lang/ClassLoader;");
    const jmethodID forName = env->GetStaticMethodID(
        cls, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
    if (clearedFailure(env) || getClassLoader == nullptr || forName == nullptr) {
        return false;
    }
    const LocalRef<> loader(env, env->CallObjectMethod(appClass.get(), getClassLoader));
    // The boot loader is null: FindClass already searches it from any thread.
    if (clearedFailure(env) || loader.get() == nullptr) {
        return false;
    }
    const jclass globalClass = static_cast<jclass>(env->NewGlobalRef(cls));
    const jweak weakLoader = env->NewWeakGlobalRef(loader.get());
    if (clearedFailure(env) || globalClass == nullptr || weakLoader == nullptr) {
        if (globalClass != nullptr) {
            env->DeleteGlobalRef(globalClass);
        }
        if (weakLoader != nullptr) {
            env->DeleteWeakGlobalRef(weakLoader);
        }
        return false;
    }
    published.store(new LoaderAccess{globalClass, forName, weakLoader}, std::memory_order_release);
    return true;
}

jclass AppClassLoader::findClass(JNIEnv* env, const std::string& classPath, bool& used) {
    used = false;
    const LoaderAccess* const access = published.load(std::memory_order_acquire);
    if (env == nullptr || access == nullptr || foundTheSameByFindClass(classPath)) {
        return nullptr;
    }
    const LocalRef<> loader(env, env->NewLocalRef(access->loader));
    if (loader.get() == nullptr) {
        return nullptr;
    }
    // Class.forName takes binary names ("java.lang.String", "[Ljava.lang.String;").
    std::string name = classPath;
    std::replace(name.begin(), name.end(), '/', '.');
    const LocalRef<jstring> javaName(env, env->NewStringUTF(name.c_str()));
    used = true;
    if (javaName.get() == nullptr) {
        return nullptr;  // OutOfMemoryError pending
    }
    return static_cast<jclass>(env->CallStaticObjectMethod(access->classClass, access->forName,
                                                           javaName.get(), JNI_TRUE, loader.get()));
}

}  // namespace jnicpp11
