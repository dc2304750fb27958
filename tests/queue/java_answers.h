#pragma once

// Answers delivered the way the store delivers them: by Java threads calling
// libVelmoraIAP's native methods, through the purchase tests' WrapperProbe.

#include <jni.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jnicpp11/JavaArray.h"
#include "jnicpp11/MethodSignature.h"
#include "support/jvm_test_environment.h"

namespace velmora_test {

constexpr char kProbe[] = "com/velmora/android/sdk/iap/lib/WrapperProbe";

// One JSON answer per kind, in the order of Kind, and the identifying field
// of each record built from it.
inline const std::vector<std::string> kJsonByKind = {
    R"([{"mItemId":"product-1"},{"mItemId":"product-2"}])",
    R"([{"mPassThroughParam":"cGFzcy10aHJvdWdo"}])",
    R"({"mPaymentId":"payment-1"})",
    R"([{"mPurchaseId":"c1"},{"mPurchaseId":"c2"},{"mPurchaseId":"c3"}])",
};
inline const std::vector<std::vector<std::string>> kIdsByKind = {
    {"product-1", "product-2"}, {"pass-through"}, {"payment-1"}, {"c1", "c2", "c3"}};

inline bool clearedException(JNIEnv* env) {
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
inline void deliverFromJavaThreads(int threads, int perThread) {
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

}  // namespace velmora_test
