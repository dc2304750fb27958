#include "support/jvm_test_environment.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "jnicpp11/LocalRef.h"
#include "support/java_calls.h"

namespace velmora_test {
namespace {

using jnicpp11::LocalRef;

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

// The main thread never returns to Java, so its local references are held
// in guards that delete them at the end of the scope.
template <typename Ref>
Ref checked(JNIEnv* env, Ref ref, const char* what) {
    if (ref == nullptr || env->ExceptionCheck()) {
        giveUp(env, what);
    }
    return ref;
}

jmethodID method(JNIEnv* env, jclass cls, const char* name, const char* descriptor, bool isStatic) {
    const jmethodID id = isStatic ? env->GetStaticMethodID(cls, name, descriptor)
                                  : env->GetMethodID(cls, name, descriptor);
    if (id == nullptr) {
        giveUp(env, name);
    }
    return id;
}

// new URLClassLoader("app", new URL[] {new File(jar).toURI().toURL()},
//                    ClassLoader.getSystemClassLoader())
jobject createAppClassLoader(JNIEnv* env, const std::string& jar) {
    const LocalRef<jclass> fileClass(env,
                                     checked(env, env->FindClass("java/io/File"), "java.io.File"));
    const LocalRef<jclass> uriClass(env,
                                    checked(env, env->FindClass("java/net/URI"), "java.net.URI"));
    const LocalRef<jclass> urlClass(env,
                                    checked(env, env->FindClass("java/net/URL"), "java.net.URL"));
    const LocalRef<jclass> loaderClass(
        env, checked(env, env->FindClass("java/lang/ClassLoader"), "ClassLoader"));
    const LocalRef<jclass> urlLoaderClass(
        env, checked(env, env->FindClass("java/net/URLClassLoader"), "URLClassLoader"));

    const LocalRef<jstring> path(env, checked(env, env->NewStringUTF(jar.c_str()), "jar path"));
    const LocalRef<> file(env, checked(env,
                                       env->NewObject(fileClass.get(),
                                                      method(env, fileClass.get(), "<init>",
                                                             "(Ljava/lang/String;)V", false),
                                                      path.get()),
                                       "new File"));
    const LocalRef<> uri(
        env, checked(env,
                     env->CallObjectMethod(file.get(), method(env, fileClass.get(), "toURI",
                                                              "()Ljava/net/URI;", false)),
                     "File.toURI"));
    const LocalRef<> url(
        env, checked(env,
                     env->CallObjectMethod(uri.get(), method(env, uriClass.get(), "toURL",
                                                             "()Ljava/net/URL;", false)),
                     "URI.toURL"));
    const LocalRef<jobjectArray> urls(
        env, checked(env, env->NewObjectArray(1, urlClass.get(), url.get()), "URL[]"));
    const LocalRef<> parent(
        env, checked(env,
                     env->CallStaticObjectMethod(
                         loaderClass.get(), method(env, loaderClass.get(), "getSystemClassLoader",
                                                   "()Ljava/lang/ClassLoader;", true)),
                     "system class loader"));
    const LocalRef<jstring> name(env, checked(env, env->NewStringUTF("app"), "loader name"));
    const LocalRef<> loader(
        env,
        checked(env,
                env->NewObject(
                    urlLoaderClass.get(),
                    method(env, urlLoaderClass.get(), "<init>",
                           "(Ljava/lang/String;[Ljava/net/URL;Ljava/lang/ClassLoader;)V", false),
                    name.get(), urls.get(), parent.get()),
                "new URLClassLoader"));
    return env->NewGlobalRef(loader.get());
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
        std::fprintf(stderr, "JNI_CreateJavaVM failed: %d\n", static_cast<int>(status));
        std::abort();
    }
    theMainEnv = static_cast<JNIEnv*>(env);
    if (!options.appClassPath.empty()) {
        theAppLoader = createAppClassLoader(theMainEnv, options.appClassPath);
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
    std::replace(binaryName.begin(), binaryName.end(), '/', '.');
    jclass classClass = env->FindClass("java/lang/Class");
    if (classClass == nullptr) {
        return nullptr;
    }
    jclass found = nullptr;
    const jmethodID forName = env->GetStaticMethodID(
        classClass, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
    jstring name = forName == nullptr ? nullptr : env->NewStringUTF(binaryName.c_str());
    if (name != nullptr) {
        found = static_cast<jclass>(
            env->CallStaticObjectMethod(classClass, forName, name, JNI_TRUE, theAppLoader));
        // Checked here, the error stays pending for the caller, as FindClass
        // leaves it.
        if (env->ExceptionCheck()) {
            found = nullptr;
        }
        env->DeleteLocalRef(name);
    }
    env->DeleteLocalRef(classClass);
    return found;
}

}  // namespace velmora_test
