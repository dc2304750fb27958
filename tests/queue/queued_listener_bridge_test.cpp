// The queueing listener behind the real bridge: answers delivered by many Java
// threads through libVelmoraIAP's native methods reach the game's listener on
// the thread that dispatches them.

#include <jni.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "IAPQueuedListener.h"
#include "answer_kinds.h"
#include "jnicpp11/JavaArray.h"
#include "jnicpp11/MethodSignature.h"
#include "support/jvm_test_environment.h"

namespace velmora_test {
namespace {

using velmora::IAP;
using velmora::IAPQueuedListener;
using Delivered = RecordingListener::Call;

constexpr char kProbe[] = "com/velmora/android/sdk/iap/lib/WrapperProbe";

// One JSON answer per kind, in the order of Kind, and the identifying field
// of each record built from it.
const std::vector<std::string> kJsonByKind = {
    R"([{"mItemId":"product-1"},{"mItemId":"product-2"}])",
    R"([{"mPassThroughParam":"cGFzcy10aHJvdWdo"}])",
    R"({"mPaymentId":"payment-1"})",
    R"([{"mPurchaseId":"c1"},{"mPurchaseId":"c2"},{"mPurchaseId":"c3"}])",
};
const std::vector<std::vector<std::string>> kIdsByKind = {
    {"product-1", "product-2"}, {"pass-through"}, {"payment-1"}, {"c1", "c2", "c3"}};

bool clearedException(JNIEnv* env) {
    if (!env->ExceptionCheck()) {
        return false;
    }
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

// WrapperProbe.deliverFromThreads, from a thread attached for the purpose:
// `threads` Java threads, released at once, each deliver `perThread` answers,
// the four kinds in turn; answer n carries the code n and the text "n".
void deliverFromJavaThreads(int threads, int perThread) {
    JavaVM* vm = velmora_test::jvm();
    JNIEnv* env = nullptr;
    ASSERT_EQ(vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr), JNI_OK);
    jclass probe = velmora_test::findAppClass(env, kProbe);
    jclass stringClass = env->FindClass("java/lang/String");
    ASSERT_FALSE(clearedException(env));
    jobjectArray jsons =
        env->NewObjectArray(static_cast<jsize>(kJsonByKind.size()), stringClass, nullptr);
    ASSERT_FALSE(clearedException(env));
    for (std::size_t k = 0; k < kJsonByKind.size(); ++k) {
        jstring json = env->NewStringUTF(kJsonByKind[k].c_str());
        env->SetObjectArrayElement(jsons, static_cast<jsize>(k), json);
        env->DeleteLocalRef(json);
    }
    const std::string descriptor = jnicpp11::MethodSignature::getVoid(
        threads, perThread, jnicpp11::JavaArray<jnicpp11::JavaObject>::null("java/lang/String"));
    jmethodID deliver = env->GetStaticMethodID(probe, "deliverFromThreads", descriptor.c_str());
    ASSERT_FALSE(clearedException(env));
    env->CallStaticVoidMethod(probe, deliver, threads, perThread, jsons);
    EXPECT_FALSE(clearedException(env));
    env->DeleteLocalRef(jsons);
    env->DeleteLocalRef(stringClass);
    env->DeleteLocalRef(probe);
    vm->DetachCurrentThread();
}

TEST(QueuedListenerBridgeTest,
     AnswersFromManyJavaThreadsAreEachDeliveredOnceOnTheDispatchingThread) {
    constexpr int kThreads = 32;
    constexpr int kPerThread = 50;
    RecordingListener recorder;
    IAPQueuedListener queued(recorder);
    IAP::setListener(&queued);
    // A request from inside a delivered answer, on the dispatching thread.
    recorder.hookCode = 0;
    recorder.hook = [] { IAP::getProductDetails("requested from inside an answer"); };

    std::atomic<bool> delivered{false};
    std::thread java([&] {
        deliverFromJavaThreads(kThreads, kPerThread);
        delivered = true;
    });
    std::size_t dispatched = 0;
    while (!delivered) {
        dispatched += queued.dispatch();
        std::this_thread::yield();
    }
    java.join();
    dispatched += queued.dispatch();
    IAP::removeListener();

    EXPECT_EQ(dispatched, std::size_t{kThreads * kPerThread});
    ASSERT_EQ(recorder.calls().size(), std::size_t{kThreads * kPerThread});
    std::vector<int> next(kThreads, 0);
    for (const Delivered& d : recorder.calls()) {
        const int producer = d.code / kPerThread;
        ASSERT_GE(producer, 0);
        ASSERT_LT(producer, kThreads);
        ASSERT_EQ(d.code % kPerThread, next[producer]) << "Java thread " << producer;
        ++next[producer];
        EXPECT_EQ(d.slot, kindOf(d.code));
        EXPECT_EQ(d.text, std::to_string(d.code));
        EXPECT_EQ(d.ids(), kIdsByKind[d.code % 4]) << "answer " << d.code;
        EXPECT_EQ(d.thread, std::this_thread::get_id());
    }

    JNIEnv* env = velmora_test::mainEnv();
    jclass probe = velmora_test::findAppClass(env, kProbe);
    ASSERT_FALSE(clearedException(env));
    const std::string descriptor = jnicpp11::MethodSignature::getSigned(
        jnicpp11::JavaArray<jnicpp11::JavaObject>::null("java/lang/String").getTypeSignature(),
        false);
    jmethodID take = env->GetStaticMethodID(probe, "takeRequests", descriptor.c_str());
    ASSERT_FALSE(clearedException(env));
    auto lines = static_cast<jobjectArray>(env->CallStaticObjectMethod(probe, take, JNI_FALSE));
    ASSERT_FALSE(clearedException(env));
    ASSERT_NE(lines, nullptr);
    std::vector<std::string> requests;
    for (jsize i = 0; i < env->GetArrayLength(lines); ++i) {
        auto line = static_cast<jstring>(env->GetObjectArrayElement(lines, i));
        const char* chars = env->GetStringUTFChars(line, nullptr);
        requests.emplace_back(chars);
        env->ReleaseStringUTFChars(line, chars);
        env->DeleteLocalRef(line);
    }
    env->DeleteLocalRef(lines);
    env->DeleteLocalRef(probe);
    EXPECT_EQ(requests,
              std::vector<std::string>{R"(getProductDetails("requested from inside an answer"))"});
}

}  // namespace
}  // namespace velmora_test
