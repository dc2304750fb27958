// The JNI's rules on pending exceptions and local-reference capacity, which
// Android's CheckJNI enforces by aborting the app and HotSpot's -Xcheck:jni
// only partly checks, as a game can bend them around the library: one table
// of cases, each run inside a native method (a Java frame above it) on the
// main thread and on a Java thread of its own. The binary fails on any
// warning of -Xcheck:jni.

#include <gtest/gtest.h>
#include <jni.h>

#include <functional>
#include <string>
#include <vector>

#include "IAP.h"
#include "java_probe.h"
#include "jnicpp11/LocalRef.h"
#include "support/java_calls.h"
#include "support/jni_reference_counter.h"
#include "support/jvm_test_environment.h"
#include "support/recording_listener.h"

namespace {

using jnicpp11::LocalRef;
using velmora::IAP;
using velmora_test::RecordingListener;

const int answerCode = 7;

void makeEveryRequest() {
    IAP::setOperationMode(1);
    IAP::getProductDetails("gems");
    IAP::getOwnedList("item");
    IAP::startPayment("gems", "p", true);
    IAP::consumePurchasedItems("SBX-1");
}

const std::vector<std::string> everyRequestArrived = {
    "setOperationMode(1)", R"(getProductDetails("gems"))", R"(getOwnedList("item"))",
    R"(startPayment("gems","p",true))", R"(consumePurchasedItems("SBX-1"))"};

// A new exception object, a local reference the caller owns.
jthrowable newError(JNIEnv* env, const char* message) {
    const LocalRef<jclass> cls(env, env->FindClass("java/lang/IllegalStateException"));
    const jmethodID init = env->GetMethodID(cls.get(), "<init>", "(Ljava/lang/String;)V");
    const LocalRef<jstring> text(env, env->NewStringUTF(message));
    return static_cast<jthrowable>(env->NewObject(cls.get(), init, text.get()));
}

// Delivers a products answer through the wrapper's native method, called from
// Java on this thread, and gives what the Java caller got thrown, if anything
// (a local reference the caller owns), with the exception cleared.
jthrowable deliverProducts(JNIEnv* env) {
    const LocalRef<jclass> probe(
        env, velmora_test::findAppClass(env, "com/velmora/android/sdk/iap/lib/WrapperProbe"));
    const jmethodID deliver = env->GetStaticMethodID(
        probe.get(), "deliver", "(Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;)V");
    const LocalRef<jstring> kind(env, env->NewStringUTF("products"));
    const LocalRef<jstring> text(env, env->NewStringUTF("ok"));
    const LocalRef<jstring> json(env, env->NewStringUTF("[]"));
    env->CallStaticVoidMethod(probe.get(), deliver, kind.get(), answerCode, text.get(), json.get());
    const jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    return thrown;
}

// The exception a listener throws inside the answer's own native method: a
// global reference, since the answer runs in a frame of its own.
class ListenersError {
  public:
    explicit ListenersError(JNIEnv* jniEnv) : env(jniEnv) {
        const LocalRef<jthrowable> local(env, newError(env, "the listener's"));
        ref = static_cast<jthrowable>(env->NewGlobalRef(local.get()));
    }
    ~ListenersError() { env->DeleteGlobalRef(ref); }
    ListenersError(const ListenersError&) = delete;
    ListenersError& operator=(const ListenersError&) = delete;

    jthrowable get() const { return ref; }

  private:
    JNIEnv* const env;
    jthrowable ref;
};

class JniRulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        velmora_test::loadLibrary();
        velmora_test::takeRequests();
        IAP::setListener(&listener);
    }
    void TearDown() override {
        IAP::removeListener();
        listener.hook = nullptr;
    }

    RecordingListener listener;
};

struct Case {
    const char* name;
    // Runs inside a native method; listener is the one set.
    std::function<void(JNIEnv*, RecordingListener&)> run;
};

const Case cases[] = {
    {"requests from a native method whose sixteen local references are all in use",
     [](JNIEnv* env, RecordingListener&) {
         std::vector<jobject> inUse;
         for (int i = 0; i < 16; ++i) {
             inUse.push_back(env->NewStringUTF("the game's"));
         }
         const velmora_test::JniReferenceCounts before =
             velmora_test::countJniReferences(velmora_test::jvm());
         makeEveryRequest();
         const velmora_test::JniReferenceCounts after =
             velmora_test::countJniReferences(velmora_test::jvm());
         ASSERT_TRUE(before.ok() && after.ok()) << before.error << after.error;
         EXPECT_EQ(after.threadLocals, before.threadLocals);
         for (jobject ref : inUse) {
             env->DeleteLocalRef(ref);
         }
         EXPECT_EQ(velmora_test::takeRequests(), everyRequestArrived);
     }},
    {"requests inside a small local frame the game pushed",
     [](JNIEnv* env, RecordingListener&) {
         ASSERT_EQ(env->PushLocalFrame(1), JNI_OK);
         const jobject own = env->NewStringUTF("the game's one");
         makeEveryRequest();
         EXPECT_TRUE(env->IsSameObject(own, own));
         env->PopLocalFrame(nullptr);
         EXPECT_EQ(velmora_test::takeRequests(), everyRequestArrived);
     }},
    {"a listener that leaves a Java exception pending: the entry point makes no JNI call under "
     "it, and Java gets that exception",
     [](JNIEnv* env, RecordingListener& listener) {
         const ListenersError error(env);
         listener.hookCode = answerCode;
         listener.hook = [&] { velmora_test::env()->Throw(error.get()); };
         const LocalRef<jthrowable> thrown(env, deliverProducts(env));
         EXPECT_TRUE(env->IsSameObject(thrown.get(), error.get()));
         EXPECT_EQ(listener.calls().size(), 1u);
     }},
    {"a listener that makes every request with its own Java exception pending",
     [](JNIEnv* env, RecordingListener& listener) {
         const ListenersError error(env);
         listener.hookCode = answerCode;
         listener.hook = [&] {
             velmora_test::env()->Throw(error.get());
             makeEveryRequest();
         };
         const LocalRef<jthrowable> thrown(env, deliverProducts(env));
         EXPECT_TRUE(env->IsSameObject(thrown.get(), error.get()));
         EXPECT_EQ(velmora_test::takeRequests(), everyRequestArrived);
     }},
};

TEST_F(JniRulesTest, EachCaseKeepsTheRulesInsideANativeMethodOnEveryJavaThread) {
    for (const Case& c : cases) {
        for (const bool ownThread : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ownThread ? ", on a Java thread" : ", on main"));
            const velmora_test::JavaTask task = [&](JNIEnv* env) {
                c.run(env, listener);
                EXPECT_FALSE(env->ExceptionCheck());
            };
            EXPECT_TRUE(ownThread ? velmora_test::runOnJavaThread(task)
                                  : velmora_test::runFromJava(task));
            listener.hook = nullptr;
            listener.clear();
        }
    }
}

}  // namespace
