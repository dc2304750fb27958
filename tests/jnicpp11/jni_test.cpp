// Runs with SET_JVM OFF: the VM exists, but the layer is not told of it until
// JniTest.GetEnvAttachesOnlyOnceTheVmIsInstalled. The suites run in the order
// they are defined here.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "jnicpp11_test_util.h"
#include "support/jni_layer_install.h"

namespace {

using jnicpp11::JavaClass;
using jnicpp11::JavaObject;
using jnicpp11::Jni;
using velmora_test::kFixture;

// What the VM says of the calling thread, without going through the layer.
jint vmStatusOfThisThread() {
    void* env = nullptr;
    return velmora_test::jvm()->GetEnv(&env, JNI_VERSION_1_4);
}

// As libVelmoraIAP's JNI_OnLoad installs it: the VM, and the app class
// loader that holds the fixtures.
void installVm() {
    if (!Jni::getJvm()) {
        Jni::setJvm(velmora_test::jvm());
    }
    static const bool loaderRemembered = velmora_test::rememberAppLoaderInJniLayer();
    ASSERT_TRUE(loaderRemembered);
}

TEST(JniBeforeSetJvmTest, GetEnvGivesNullAndAttachesNothing) {
    ASSERT_EQ(Jni::getJvm(), nullptr);
    EXPECT_EQ(Jni::get().load(), nullptr);
    EXPECT_EQ(Jni::getEnv(), nullptr);
    velmora_test::runOnNativeThread([] {
        EXPECT_EQ(Jni::getEnv(), nullptr);
        EXPECT_EQ(Jni::getEnv(), nullptr);
        EXPECT_EQ(vmStatusOfThisThread(), JNI_EDETACHED);
    });
}

TEST(JniBeforeSetJvmTest, OperationsGiveEmptyResultsAndCallNoJni) {
    ASSERT_EQ(Jni::getJvm(), nullptr);
    // The main thread has a JNI environment of its own (it created the VM);
    // a class reference from it must not give the layer a global reference.
    JNIEnv* own = velmora_test::mainEnv();
    jclass stringClass = own->FindClass("java/lang/String");
    jstring text = own->NewStringUTF("abc");

    android_log::LogCapture log;
    const JavaClass looked = JavaClass::getClass("java/lang/String");
    EXPECT_FALSE(looked);
    EXPECT_EQ(looked.getJClass(), nullptr);
    EXPECT_EQ(looked.getClassPath(), "java/lang/Object");
    const JavaClass named("java/lang/String");
    EXPECT_EQ(named.getJClass(), nullptr);
    EXPECT_EQ(named.getClassPath(), "java/lang/String");
    EXPECT_FALSE(JavaClass(stringClass));
    EXPECT_EQ(JavaClass(stringClass).getClassPath(), "java/lang/Object");
    EXPECT_EQ(JavaClass::getClass(kFixture).checkAndGetEnv(), nullptr);
    JavaClass::getClass(kFixture).staticCallVoid("setOperationMode", 1);
    EXPECT_TRUE(named.newObject() == nullptr);
    EXPECT_TRUE(jnicpp11::toJString("abc") == nullptr);
    EXPECT_TRUE(jnicpp11::toJString("") == nullptr);
    EXPECT_EQ(jnicpp11::fromJString(text, "kept", true), "kept");
    EXPECT_EQ(JavaObject::null("java/lang/String").call("length", 7), 0);
    EXPECT_EQ(velmora_test::messages(log, ANDROID_LOG_ERROR),
              (std::vector<std::string>{
                  "No JNI environment for `setOperationMode`.", "No JNI environment for `<init>`.",
                  "No JNI environment for a Java String.", "No JNI environment for a Java String.",
                  "Null object for `length`."}));

    // Nothing of the layer touched the main thread's own environment.
    EXPECT_FALSE(own->ExceptionCheck());
    EXPECT_EQ(own->GetObjectRefType(stringClass), JNILocalRefType);
    EXPECT_EQ(own->GetObjectRefType(text), JNILocalRefType);
    own->DeleteLocalRef(stringClass);
    own->DeleteLocalRef(text);
}

TEST(JniTest, GetEnvAttachesOnlyOnceTheVmIsInstalled) {
    ASSERT_EQ(Jni::getJvm(), nullptr) << "run this binary's tests in their defined order";
    std::mutex mutex;
    std::condition_variable changed;
    bool askedBefore = false;
    bool installed = false;
    JNIEnv* before = reinterpret_cast<JNIEnv*>(1);
    JNIEnv* after = nullptr;
    jint statusBefore = 0;
    jint statusAfter = 0;

    std::thread thread([&] {
        std::unique_lock<std::mutex> lock(mutex);
        before = Jni::getEnv();
        statusBefore = vmStatusOfThisThread();
        askedBefore = true;
        changed.notify_all();
        changed.wait(lock, [&] { return installed; });
        after = Jni::getEnv();
        statusAfter = vmStatusOfThisThread();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return askedBefore; });
        Jni::setJvm(velmora_test::jvm());
        installed = true;
        changed.notify_all();
    }
    thread.join();

    EXPECT_EQ(Jni::getJvm(), velmora_test::jvm());
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(statusBefore, JNI_EDETACHED);
    EXPECT_NE(after, nullptr);
    EXPECT_EQ(statusAfter, JNI_OK);
}

TEST(JniTest, NativeThreadIsAttachedOnFirstUseAndDetachedAtExit) {
    installVm();
    const int threadsBefore = velmora_test::liveThreadCount();
    int threadsWhileAttached = 0;
    velmora_test::runOnNativeThread([&] {
        EXPECT_EQ(vmStatusOfThisThread(), JNI_EDETACHED);
        JNIEnv* first = Jni::getEnv();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Jni::getEnv(), first);
        void* fromVm = nullptr;
        EXPECT_EQ(velmora_test::jvm()->GetEnv(&fromVm, JNI_VERSION_1_4), JNI_OK);
        EXPECT_EQ(fromVm, first);
        threadsWhileAttached = velmora_test::liveThreadCount();
    });
    EXPECT_EQ(threadsWhileAttached, threadsBefore + 1);
    EXPECT_EQ(velmora_test::liveThreadCount(), threadsBefore);
}

TEST(JniTest, ThreadsEachGetTheirOwnEnvironment) {
    installVm();
    JNIEnv* first = nullptr;
    JNIEnv* second = nullptr;
    velmora_test::runOnNativeThread([&] { first = Jni::getEnv(); });
    std::thread([&] {
        second = Jni::getEnv();
        std::thread([&] { EXPECT_NE(Jni::getEnv(), second); }).join();
    }).join();
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(Jni::getEnv(), nullptr);
}

struct ProbeRecord {
    JNIEnv* given = nullptr;
    JNIEnv* first = nullptr;
    JNIEnv* second = nullptr;
};
ProbeRecord probeRecord;

void JNICALL probe(JNIEnv* env, jclass) {
    probeRecord.given = env;
    probeRecord.first = Jni::getEnv();
    probeRecord.second = Jni::getEnv();
}

// The Java thread is attached already: GetEnv finds its environment, which
// the layer uses as it is and never detaches.
TEST(JniTest, ThreadCreatedByTheVmIsUsedWithItsOwnEnvironment) {
    installVm();
    const JavaClass probeClass = JavaClass::getClass("com/velmora/jnitest/NativeProbe");
    ASSERT_TRUE(probeClass);
    JNIEnv* env = Jni::getEnv();
    const JNINativeMethod method = {const_cast<char*>("probe"), const_cast<char*>("()V"),
                                    reinterpret_cast<void*>(probe)};
    ASSERT_EQ(env->RegisterNatives(probeClass.getJClass(), &method, 1), JNI_OK);

    const int threadsBefore = velmora_test::liveThreadCount();
    probeClass.staticCallVoid("runOnNewThread");
    EXPECT_FALSE(env->ExceptionCheck());
    ASSERT_NE(probeRecord.given, nullptr);
    EXPECT_NE(probeRecord.given, env);
    EXPECT_EQ(probeRecord.first, probeRecord.given);
    EXPECT_EQ(probeRecord.second, probeRecord.given);
    EXPECT_EQ(velmora_test::liveThreadCount(), threadsBefore);
}

// A game's job thread attaches and detaches itself around its work, more
// than once in its life. Each use must find the environment the thread has
// now; the layer detaches at exit only a thread it attached itself.
TEST(JniTest, ThreadTheGameAttachesAndDetachesGetsItsCurrentEnvironmentOnEveryUse) {
    installVm();
    const int threadsBefore = velmora_test::liveThreadCount();
    jint statusAtEnd = JNI_OK;
    velmora_test::runOnNativeThread([&] {
        JavaVM* const vm = velmora_test::jvm();
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            JNIEnv* own = nullptr;
            ASSERT_EQ(vm->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr), JNI_OK);
            EXPECT_EQ(Jni::getEnv(), own);
            EXPECT_EQ(velmora_test::liveThreadCount(), threadsBefore + 1);
            ASSERT_EQ(vm->DetachCurrentThread(), JNI_OK);
        }
        // Detached by the game: the layer attaches it anew, and this use of
        // the environment is what a stale one would crash on.
        ASSERT_EQ(vmStatusOfThisThread(), JNI_EDETACHED);
        EXPECT_EQ(velmora_test::liveThreadCount(), threadsBefore + 1);
        EXPECT_EQ(vmStatusOfThisThread(), JNI_OK);
        statusAtEnd = vmStatusOfThisThread();
    });
    EXPECT_EQ(statusAtEnd, JNI_OK);
    EXPECT_EQ(velmora_test::liveThreadCount(), threadsBefore);
}

// Attached by the game and still attached when the game's code detaches it
// at the thread's end: the layer's exit hook must not detach it a second time.
TEST(JniTest, ThreadTheGameAttachedIsLeftToTheGameToDetach) {
    installVm();
    const int threadsBefore = velmora_test::liveThreadCount();
    velmora_test::runOnNativeThread([&] {
        JNIEnv* own = nullptr;
        ASSERT_EQ(velmora_test::jvm()->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr),
                  JNI_OK);
        EXPECT_EQ(Jni::getEnv(), own);
        EXPECT_EQ(velmora_test::liveThreadCount(), threadsBefore + 1);
        EXPECT_EQ(velmora_test::jvm()->DetachCurrentThread(), JNI_OK);
    });
    EXPECT_EQ(velmora_test::liveThreadCount(), threadsBefore);
}

}  // namespace
