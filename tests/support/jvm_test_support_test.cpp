// The harness itself: the app class loader situation every VM test runs in,
// the reference counter the no-growth tests rely on, and the -Xcheck:jni
// texts that fail every VM test.

#include <gtest/gtest.h>
#include <jni.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/java_calls.h"
#include "support/jni_reference_counter.h"
#include "support/jvm_test_environment.h"

namespace {

using velmora_test::countJniReferences;
using velmora_test::JniReferenceCounts;

const char* const fixturePath = "com/velmora/testsupport/SupportFixture";

// The calling thread's environment, or null when it is not attached; it never attaches the thread
// itself.
JNIEnv* attached() {
    void* env = nullptr;
    return velmora_test::jvm()->GetEnv(&env, JNI_VERSION_1_8) == JNI_OK ? static_cast<JNIEnv*>(env)
                                                                        : nullptr;
}

// Runs fn on a new native thread that attaches itself, as a game thread does,
// and detaches before it ends.
void onAttachedNativeThread(const std::function<void(JNIEnv*)>& fn) {
    // A failed ASSERT_EQ leaves only this lambda, so fn is then skipped while the caller goes on;
    // that is why tests keep a flag saying whether their body ran. Joining at once keeps the
    // captured reference to fn valid.
    std::thread([&fn] {
        JNIEnv* env = nullptr;
        ASSERT_EQ(velmora_test::jvm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr),
                  JNI_OK);
        fn(env);
        // Detaching also releases local references fn left on this thread.
        velmora_test::jvm()->DetachCurrentThread();
    }).join();
}

// Whether FindClass on env finds the fixture; its Java error is cleared.
bool findClassFindsFixture(JNIEnv* env) {
    // FindClass searches the loader of the calling Java method's class, or the system class loader
    // when there is no Java frame below, so its answer depends on where fn runs.
    const jclass found = env->FindClass(fixturePath);
    if (found == nullptr) {
        EXPECT_TRUE(env->ExceptionCheck());
        // With the error still pending, the lookups that callers make next would not be allowed.
        env->ExceptionClear();
        return false;
    }
    env->DeleteLocalRef(found);
    return true;
}

// Whether the fixture's class loader is the environment's app class loader.
bool fixtureIsInTheAppLoader(JNIEnv* env) {
    const jclass fixture = velmora_test::findAppClass(env, fixturePath);
    if (fixture == nullptr) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        return false;
    }
    const jmethodID loaderOf =
        env->GetStaticMethodID(fixture, "loader", "()Ljava/lang/ClassLoader;");
    const jobject loader = env->CallStaticObjectMethod(fixture, loaderOf);
    // Two references to one object may have different values, so comparing them with == would not
    // do.
    const bool same = env->IsSameObject(loader, velmora_test::appClassLoader());
    env->DeleteLocalRef(loader);
    env->DeleteLocalRef(fixture);
    return same;
}

// Runs the same two lookups in four places. FindClass should succeed only where a Java frame of
// the app's class lies below, while findAppClass should succeed in all four.
TEST(AppClassLoaderTest, FixturesAreFoundOnlyThroughTheAppLoaderOutsideAJavaFrame) {
    struct Where {
        const char* name;
        std::function<void(const std::function<void(JNIEnv*)>&)> run;
        bool findClassFinds;
    };
    const Where places[] = {
        {"main thread", [](const auto& fn) { fn(velmora_test::mainEnv()); }, false},
        {"native thread attached by itself", onAttachedNativeThread, false},
        // As in JNI_OnLoad or a native method of the game: the caller's loader.
        {"native call from the app's class",
         [](const auto& fn) { EXPECT_TRUE(velmora_test::runFromJava(fn)); }, true},
        {"native call on a new Java thread",
         [](const auto& fn) { EXPECT_TRUE(velmora_test::runOnJavaThread(fn)); }, true},
    };
    for (const Where& where : places) {
        SCOPED_TRACE(where.name);
        // Guards against a run function that returns without calling the body, which would
        // otherwise pass with nothing checked.
        bool ran = false;
        where.run([&](JNIEnv* env) {
            ran = true;
            EXPECT_EQ(findClassFindsFixture(env), where.findClassFinds);
            EXPECT_TRUE(fixtureIsInTheAppLoader(env));
            // Neither lookup may leave an error behind for the next JNI call on this thread.
            EXPECT_FALSE(env->ExceptionCheck());
        });
        EXPECT_TRUE(ran);
    }
}

TEST(AppClassLoaderTest, FindAppClassInitialisesOnceAndLeavesMissingClassesPending) {
    JNIEnv* env = velmora_test::mainEnv();
    const jclass fixture = velmora_test::findAppClass(env, fixturePath);
    ASSERT_NE(fixture, nullptr);
    const jfieldID initialised = env->GetStaticFieldID(fixture, "initialised", "I");
    // A 1 right after the lookup shows that the class was initialised by it, not merely loaded;
    // the same value after the second lookup shows that this did not happen again.
    EXPECT_EQ(env->GetStaticIntField(fixture, initialised), 1);
    const jclass again = velmora_test::findAppClass(env, fixturePath);
    EXPECT_TRUE(env->IsSameObject(again, fixture));
    EXPECT_EQ(env->GetStaticIntField(fixture, initialised), 1);
    env->DeleteLocalRef(again);
    env->DeleteLocalRef(fixture);

    // A platform class is reached too, because a class loader asks its parent first; this name
    // also exercises a nested class.
    const jclass system = velmora_test::findAppClass(env, "java/util/Map$Entry");
    EXPECT_NE(system, nullptr);
    env->DeleteLocalRef(system);

    EXPECT_EQ(velmora_test::findAppClass(env, "com/velmora/testsupport/Missing"), nullptr);
    EXPECT_TRUE(env->ExceptionCheck());
    // The main thread's environment is shared by later tests, which would inherit the error.
    env->ExceptionClear();
}

// Compares both the thread id and the JNI environment, since an environment belongs to one thread.
// The captured variables can be read afterwards without a lock because the Java thread has been
// joined.
TEST(JavaCallsTest, RunOnJavaThreadRunsOnAnotherAttachedThread) {
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranOn;
    JNIEnv* ranWith = nullptr;
    EXPECT_TRUE(velmora_test::runOnJavaThread([&](JNIEnv* env) {
        ranOn = std::this_thread::get_id();
        ranWith = env;
        EXPECT_EQ(attached(), env);
    }));
    EXPECT_NE(ranOn, caller);
    EXPECT_NE(ranWith, nullptr);
    EXPECT_NE(ranWith, velmora_test::mainEnv());
}

// The counter must see what it is there to catch: references made and not
// deleted, on each kind of thread, and only those.
TEST(JniReferenceCounterTest, CatchesPlantedLocalAndGlobalLeaksOnEveryKindOfThread) {
    constexpr int planted = 37;
    struct Where {
        const char* name;
        std::function<void(const std::function<void(JNIEnv*)>&)> run;
    };
    const Where places[] = {
        {"main thread", [](const auto& fn) { fn(velmora_test::mainEnv()); }},
        {"native thread attached by itself", onAttachedNativeThread},
        {"native method on a Java thread",
         [](const auto& fn) { EXPECT_TRUE(velmora_test::runOnJavaThread(fn)); }},
    };
    for (const Where& where : places) {
        SCOPED_TRACE(where.name);
        bool ran = false;
        where.run([&](JNIEnv* env) {
            ran = true;
            // Later checks use differences from this baseline, since the VM holds global
            // references of its own and a native method already has local ones.
            const JniReferenceCounts before = countJniReferences(velmora_test::jvm());
            ASSERT_TRUE(before.ok()) << before.error;
            // Would be one higher if the reference GetCurrentThread makes inside the counter were
            // kept.
            EXPECT_EQ(countJniReferences(velmora_test::jvm()).threadLocals, before.threadLocals)
                << "counting leaves nothing behind";

            std::vector<jobject> locals;
            for (int i = 0; i < planted; ++i) {
                locals.push_back(env->NewStringUTF("planted"));
            }
            const JniReferenceCounts localLeak = countJniReferences(velmora_test::jvm());
            // Exact for this thread, which made 37 and deleted none. The total over all threads
            // gets only a lower bound, as other VM threads may gain references meanwhile.
            EXPECT_EQ(localLeak.threadLocals - before.threadLocals, planted);
            EXPECT_GE(localLeak.locals - before.locals, planted);
            EXPECT_EQ(localLeak.globals, before.globals);

            std::vector<jobject> globals;
            for (jobject local : locals) {
                // The global reference is made before the local one is deleted, so the string
                // stays reachable throughout.
                globals.push_back(env->NewGlobalRef(local));
                env->DeleteLocalRef(local);
            }
            const JniReferenceCounts globalLeak = countJniReferences(velmora_test::jvm());
            // The strings are still alive here, so a count back at the baseline shows that
            // references are counted, not objects.
            EXPECT_EQ(globalLeak.threadLocals, before.threadLocals);
            EXPECT_EQ(globalLeak.globals - before.globals, planted);

            // Weak global references are no roots: they keep nothing alive.
            std::vector<jweak> weaks;
            for (jobject global : globals) {
                weaks.push_back(env->NewWeakGlobalRef(global));
                // From here the string may be collected at any time; the weak reference itself
                // stays valid to delete, even once cleared.
                env->DeleteGlobalRef(global);
            }
            const JniReferenceCounts after = countJniReferences(velmora_test::jvm());
            EXPECT_EQ(after.threadLocals, before.threadLocals);
            EXPECT_EQ(after.globals, before.globals);
            // Deleted only after the count, so that the weak references existed while it was
            // taken.
            for (jweak weak : weaks) {
                env->DeleteWeakGlobalRef(weak);
            }
        });
        EXPECT_TRUE(ran);
    }
}

// Checks the thread tag from the other side: a reference held by the main thread must appear in
// the total but not among the new thread's own.
TEST(JniReferenceCounterTest, LocalReferencesOfOtherThreadsAreNotTheCallersOwn) {
    JNIEnv* env = velmora_test::mainEnv();
    const jobject held = env->NewStringUTF("held by the main thread");
    onAttachedNativeThread([&](JNIEnv*) {
        const JniReferenceCounts counts = countJniReferences(velmora_test::jvm());
        ASSERT_TRUE(counts.ok()) << counts.error;
        // An absolute 0 works here because a freshly attached native thread has no Java frame and
        // has made no reference yet.
        EXPECT_EQ(counts.threadLocals, 0);
        // At least the main thread's string, which stays held because that thread waits in the
        // join.
        EXPECT_GE(counts.locals, 1);
    });
    env->DeleteLocalRef(held);
}

// Run only by the CTest tests that check the failure patterns of every VM
// test (VelmoraJvmTest.cmake): each plants a fault -Xcheck:jni must report.
TEST(CheckJniTest, DISABLED_AnUncheckedCallThatMayThrowIsReported) {
    JNIEnv* env = velmora_test::mainEnv();
    const jclass fixture = velmora_test::findAppClass(env, fixturePath);
    ASSERT_NE(fixture, nullptr);
    const jmethodID nothing = env->GetStaticMethodID(fixture, "nothing", "()V");
    env->CallStaticVoidMethod(fixture, nothing);
    // The first call could have left an error pending, and nothing has looked since; adding a
    // check between the two calls would remove the fault this test plants.
    env->CallStaticVoidMethod(fixture, nothing);  // without ExceptionCheck first
    // Settles the second call, so that the deletion below adds no report of its own.
    env->ExceptionCheck();
    env->DeleteLocalRef(fixture);
}

TEST(CheckJniTest, DISABLED_AnEnvironmentUsedOnAnotherThreadIsReported) {
    JNIEnv* env = velmora_test::mainEnv();
    // A JNIEnv is valid only on its own thread, and this one is never attached. The call is
    // harmless in itself, which leaves the wrong thread as the only fault.
    std::thread([env] { env->ExceptionCheck(); }).join();
}

}  // namespace
