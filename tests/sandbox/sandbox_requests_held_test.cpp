// The sandbox's VM destroyed while worker threads are held in one phase of a
// request each (attaching, before the call, inside the store's Java method,
// after it, detaching at exit). ~SandboxVm must let every one finish or
// refuse it before DestroyJavaVM, so that every worker thread ends. Each case
// in a process of its own (a VM is created once per process), which it ends
// itself.
#include <gtest/gtest.h>
#include <jni.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "IAP.h"
#include "VelmoraSandbox.h"
#include "support/request_phases.h"

namespace {

using velmora_test::RequestPhase;

const int holdMs = 400;

[[noreturn]] void giveUp(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    _exit(3);
}

bool failed(JNIEnv* env) {
    if (!env->ExceptionCheck()) {
        return false;
    }
    env->ExceptionDescribe();
    return true;
}

void destroyWhileHeld(RequestPhase phase) {
    velmora::sandbox::SandboxVm::Options options;
    options.classPath.push_back(VELMORA_HELD_STORE_JAR);
    std::string error;
    std::unique_ptr<velmora::sandbox::SandboxVm> sandbox =
        velmora::sandbox::SandboxVm::start(options, error);
    JavaVM* vm = nullptr;
    jsize count = 0;
    if (!sandbox || JNI_GetCreatedJavaVMs(&vm, 1, &count) != JNI_OK || count != 1) {
        giveUp("no sandbox VM: " + error);
    }
    if (!velmora_test::installThreadEventHolds(vm, error)) {
        giveUp(error);
    }
    void* found = nullptr;
    vm->GetEnv(&found, JNI_VERSION_1_6);
    JNIEnv* const env = static_cast<JNIEnv*>(found);

    // HeldStore is in the store's package, in the store's class loader.
    jclass hold = nullptr;
    if (phase == RequestPhase::insideJava) {
        const jclass loaderClass = env->FindClass("java/lang/ClassLoader");
        const jstring name = env->NewStringUTF("com.velmora.android.sdk.iap.lib.HeldStore");
        hold = static_cast<jclass>(env->CallObjectMethod(
            sandbox->classLoader(),
            env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;"),
            name));
        if (failed(env) || hold == nullptr) {
            giveUp("HeldStore not found");
        }
        env->CallStaticVoidMethod(hold, env->GetStaticMethodID(hold, "holdFor", "(J)V"),
                                  static_cast<jlong>(holdMs));
        if (failed(env)) {
            giveUp("the store's lock was not taken");
        }
    }

    velmora_test::InFlightCase inFlight;
    inFlight.phase = phase;
    inFlight.vm = vm;
    inFlight.holdMs = holdMs;
    inFlight.request = [] { velmora::IAP::setOperationMode(0); };
    inFlight.heldInJava = [env, hold] {
        const jint waiting =
            env->CallStaticIntMethod(hold, env->GetStaticMethodID(hold, "waiting", "()I"));
        return failed(env) ? -1 : waiting;
    };
    inFlight.destroyVm = [&sandbox] { sandbox.reset(); };
    velmora_test::destroyWithWorkersHeld(inFlight);
}

class SandboxRequestsHeldTest : public ::testing::TestWithParam<RequestPhase> {};

TEST_P(SandboxRequestsHeldTest, EveryWorkerReturnsWhenTheVmIsDestroyed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(destroyWhileHeld(GetParam()), ::testing::ExitedWithCode(0),
                "4 of 4 workers returned");
}

INSTANTIATE_TEST_SUITE_P(Phases, SandboxRequestsHeldTest,
                         ::testing::Values(RequestPhase::attaching, RequestPhase::beforeTheCall,
                                           RequestPhase::insideJava, RequestPhase::afterTheCall,
                                           RequestPhase::detaching),
                         [](const ::testing::TestParamInfo<RequestPhase>& param) {
                             return std::string(velmora_test::phaseName(param.param));
                         });

}  // namespace
