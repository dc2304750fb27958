// The VM destroyed while worker threads are in the middle of requests into
// the wrapper double, each case with its workers held in one phase (attaching,
// before the call, inside the Java method, after it, detaching at exit); the
// host closes the library's requests first (Jni::closeForShutdown), as the
// sandbox does. Every worker thread must end. Each case in a process of its
// own (a VM is destroyed once per process), which it ends itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "IAP.h"
#include "jnicpp11/Jni.h"
#include "support/jvm_test_environment.h"
#include "support/request_phases.h"

namespace {

using velmora_test::RequestPhase;

const int holdMs = 400;

int callStaticInt(JNIEnv* env, jclass type, const char* name) {
    const jint value = env->CallStaticIntMethod(type, env->GetStaticMethodID(type, name, "()I"));
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        return -1;
    }
    return value;
}

void destroyWhileHeld(RequestPhase phase) {
    JavaVM* const vm = velmora_test::jvm();
    JNIEnv* const env = velmora_test::mainEnv();
    // Loads the library: its JNI_OnLoad installs the VM.
    if (velmora_test::findAppClass(env, "com/velmora/android/sdk/iap/lib/VelmoraIAPWrapper") ==
        nullptr) {
        env->ExceptionDescribe();
        _exit(3);
    }
    const jclass hold =
        velmora_test::findAppClass(env, "com/velmora/android/sdk/iap/lib/HeldRequests");
    std::string error;
    if (hold == nullptr || !velmora_test::installThreadEventHolds(vm, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        _exit(3);
    }
    if (phase == RequestPhase::insideJava) {
        env->CallStaticVoidMethod(hold, env->GetStaticMethodID(hold, "holdFor", "(J)V"),
                                  static_cast<jlong>(holdMs));
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            _exit(3);
        }
    }

    velmora_test::InFlightCase inFlight;
    inFlight.phase = phase;
    inFlight.vm = vm;
    inFlight.holdMs = holdMs;
    inFlight.request = [] { velmora::IAP::getProductDetails("gems_100"); };
    inFlight.heldInJava = [env, hold] { return callStaticInt(env, hold, "inside"); };
    inFlight.destroyVm = [vm] {
        jnicpp11::Jni::closeForShutdown(5000);
        vm->DestroyJavaVM();
    };
    velmora_test::destroyWithWorkersHeld(inFlight);
}

class IapRequestsInFlightTest : public ::testing::TestWithParam<RequestPhase> {};

TEST_P(IapRequestsInFlightTest, EveryWorkerReturnsWhenTheVmIsDestroyed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(destroyWhileHeld(GetParam()), ::testing::ExitedWithCode(0),
                "4 of 4 workers returned");
}

INSTANTIATE_TEST_SUITE_P(Phases, IapRequestsInFlightTest,
                         ::testing::Values(RequestPhase::attaching, RequestPhase::beforeTheCall,
                                           RequestPhase::insideJava, RequestPhase::afterTheCall,
                                           RequestPhase::detaching),
                         [](const ::testing::TestParamInfo<RequestPhase>& param) {
                             return std::string(velmora_test::phaseName(param.param));
                         });

}  // namespace
