// The layer's lookups through the app class loader, remembered here as the
// library's JNI_OnLoad remembers it (the binary installs the layer that way,
// see tests/support/jni_layer_install.h).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "jnicpp11_test_util.h"
#include "support/java_calls.h"

namespace {

using jnicpp11::AppClassLoader;
using jnicpp11::Jni;
using jnicpp11::env_util::findClass;
using velmora_test::kFixture;
using velmora_test::StderrCapture;

// Serves as the control for the lookups: it asks plain JNI whether the calling thread can see a
// class, without the remembered loader.
bool plainFindClassFinds(JNIEnv* env, const char* path) {
    const jclass found = env->FindClass(path);
    // A failed FindClass leaves a NoClassDefFoundError pending, and further lookups with an
    // exception pending are not allowed in JNI. After a successful lookup this does nothing.
    env->ExceptionClear();
    if (found != nullptr) {
        env->DeleteLocalRef(found);
    }
    // The reference is already deleted here; its old value is merely compared with null and not
    // handed back to JNI.
    return found != nullptr;
}

// On a native thread no Java method is calling, so FindClass falls back to the system class
// loader. The control shows that this loader cannot see the fixture, so a fixture found by
// findClass must have come through the remembered loader. The rows also cover a nested class and
// arrays of objects and primitives, whose names are written differently.
TEST(AppClassLoaderTest, ANativeThreadFindsAppAndSystemClassesThroughTheRememberedLoader) {
    const struct {
        const char* path;
        bool found;
    } rows[] = {
        {kFixture, true},
        {"com/velmora/jnitest/NativeProbe", true},
        {"java/lang/String", true},
        {"java/util/Map$Entry", true},
        {"[Ljava/lang/String;", true},
        {"[Lcom/velmora/jnitest/Fixture;", true},
        {"[I", true},
        {velmora_test::kMissingClass, false},
    };
    velmora_test::runOnNativeThread([&rows] {
        JNIEnv* env = Jni::getEnv();
        // A failed ASSERT returns from the lambda alone, which still keeps the rows below from
        // using a null environment.
        ASSERT_NE(env, nullptr);
        EXPECT_FALSE(plainFindClassFinds(env, kFixture)) << "the control must fail";
        for (const auto& row : rows) {
            SCOPED_TRACE(row.path);
            // A new capture for each row starts the count at zero, so an error printed for one row
            // cannot be counted for another.
            StderrCapture err;
            const jclass found = findClass(env, row.path);
            EXPECT_EQ(found != nullptr, row.found);
            EXPECT_FALSE(env->ExceptionCheck());
            EXPECT_EQ(err.count(velmora_test::kMissingClassError), row.found ? 0 : 1);
            if (found != nullptr) {
                // The caller owns the local reference that findClass returns, hence the deletion
                // after the check.
                EXPECT_EQ(env->GetObjectRefType(found), JNILocalRefType);
                env->DeleteLocalRef(found);
            }
        }
    });
}

// Each row fails for a different reason; the last does because classes of the boot loader report a
// null loader. The fixture lookup at the end shows that none of these failures cleared or replaced
// the loader remembered at start.
TEST(AppClassLoaderTest, RememberingWhatHasNoLoaderFailsQuietlyAndKeepsTheOneRemembered) {
    JNIEnv* env = Jni::getEnv();
    const struct {
        const char* name;
        JNIEnv* env;
        const char* path;
    } rows[] = {
        {"no environment", nullptr, kFixture},
        {"no such class", env, velmora_test::kMissingClass},
        {"a class of the boot loader", env, "java/lang/String"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StderrCapture err;
        EXPECT_FALSE(AppClassLoader::rememberLoaderOf(row.env, row.path));
        // This asks the test's own environment, since the one in the first row is null.
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_EQ(err.text(), "");
    }
    velmora_test::runOnNativeThread([] {
        const jnicpp11::JavaClass fixture = jnicpp11::JavaClass::getClass(kFixture);
        EXPECT_TRUE(fixture);
    });
}

// Bound below as the native body of NativeCall.run. While it runs, FindClass resolves through the
// loader of the class that declares the native method, so the path names that loader's own
// NativeCall and not the application's class of the same name.
void JNICALL rememberCallersLoader(JNIEnv* env, jclass, jlong) {
    AppClassLoader::rememberLoaderOf(env, "com/velmora/testsupport/NativeCall");
}

// A loader of the fixtures' jar of its own is remembered from a native call
// of its own NativeCall class, then dropped: held only weakly by the layer,
// it is collected with its classes, and lookups use FindClass again. The
// first failure, or null. Local references are left to the process's end.
const char* collectedLoaderFailure() {
    JNIEnv* env = Jni::getEnv();
    const jobject appLoader = velmora_test::appClassLoader();
    const jclass urlLoaderClass = env->FindClass("java/net/URLClassLoader");
    const jobject urls = env->CallObjectMethod(
        appLoader, env->GetMethodID(urlLoaderClass, "getURLs", "()[Ljava/net/URL;"));
    if (env->ExceptionCheck()) {
        return "no URLs";
    }
    // The new loader gets the application loader's parent, not the application loader itself.
    // Otherwise delegation would return the application's NativeCall, and the new loader would
    // define no class of its own.
    const jobject parent = env->CallObjectMethod(
        appLoader, env->GetMethodID(urlLoaderClass, "getParent", "()Ljava/lang/ClassLoader;"));
    if (env->ExceptionCheck()) {
        return "no parent";
    }
    const jobject loader = env->NewObject(
        urlLoaderClass,
        env->GetMethodID(urlLoaderClass, "<init>", "([Ljava/net/URL;Ljava/lang/ClassLoader;)V"),
        urls, parent);
    if (env->ExceptionCheck()) {
        return "no loader of its own";
    }
    const jclass classClass = env->FindClass("java/lang/Class");
    const jmethodID forName = env->GetStaticMethodID(
        classClass, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
    // Class.forName takes the name with dots, whereas FindClass takes slashes.
    const jstring name = env->NewStringUTF("com.velmora.testsupport.NativeCall");
    const jclass ownNativeCall = static_cast<jclass>(
        env->CallStaticObjectMethod(classClass, forName, name, JNI_TRUE, loader));
    if (env->ExceptionCheck() || ownNativeCall == nullptr) {
        return "no loader of its own";
    }
    const JNINativeMethod run = {const_cast<char*>("run"), const_cast<char*>("(J)V"),
                                 reinterpret_cast<void*>(&rememberCallersLoader)};
    // Natives are bound to one class object, so this leaves the NativeCall of the application
    // loader as it was.
    if (env->RegisterNatives(ownNativeCall, &run, 1) != JNI_OK) {
        return "not bound";
    }
    env->CallStaticVoidMethod(ownNativeCall, env->GetStaticMethodID(ownNativeCall, "run", "(J)V"),
                              static_cast<jlong>(0));
    if (env->ExceptionCheck()) {
        return "remembering failed";
    }
    // A weak global reference does not keep the loader alive and compares equal to null once the
    // loader is collected, which is how the loop below sees the collection.
    const jweak watch = env->NewWeakGlobalRef(loader);
    const jclass throughOwnLoader = findClass(env, kFixture);
    if (throughOwnLoader == nullptr) {
        return "the loader of its own was not used";
    }
    // A class keeps its loader reachable, so the two class references have to go as well as the
    // loader's own. With any of the three left, the loader could not be collected.
    for (jobject ref : {static_cast<jobject>(throughOwnLoader), static_cast<jobject>(ownNativeCall),
                        loader, urls, parent}) {
        env->DeleteLocalRef(ref);
    }
    const jclass system = env->FindClass("java/lang/System");
    const jmethodID gc = env->GetStaticMethodID(system, "gc", "()V");
    // System.gc is a request, not a guarantee, so it is repeated until the weak reference clears:
    // at most 20 rounds with a 10 ms pause, about 200 ms in all.
    for (int i = 0; i < 20 && !env->IsSameObject(watch, nullptr); ++i) {
        env->CallStaticVoidMethod(system, gc);
        if (env->ExceptionCheck()) {
            return "no garbage collection";
        }
        usleep(10000);
    }
    // The loop also ends when its rounds run out, so the reference is asked again to tell the two
    // endings apart.
    if (!env->IsSameObject(watch, nullptr)) {
        return "the loader was kept alive";
    }
    // The main thread's FindClass sees no fixture: the lookup must now fail.
    const jclass afterwards = findClass(env, kFixture);
    if (afterwards != nullptr || env->ExceptionCheck()) {
        return "a collected loader was used";
    }
    return nullptr;
}

// In a process of its own (the death test re-executes the binary with its
// own VM), where the loader remembered at start is replaced.
TEST(AppClassLoaderDeathTest, ALoaderThatHasBeenCollectedIsNotUsedAndNotKeptAlive) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const char* failure = collectedLoaderFailure();
            if (failure != nullptr) {
                // The child process can report just an exit code to the test, so the reason for a
                // failure goes to its stderr.
                std::fprintf(stderr, "%s\n", failure);
            }
            _exit(failure == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
