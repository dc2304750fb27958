// The wrapper's first use on one thread while another class of the app loads
// the library on another. The library's JNI_OnLoad remembers the wrapper's
// class loader; were it to initialise the wrapper for that (FindClass does),
// it would wait for the first thread, which waits for the library's load to
// end: both would hang. Afterwards requests from native threads reach the
// wrapper.

#include <gtest/gtest.h>
#include <jni.h>

#include <thread>

#include "IAP.h"
#include "support/jvm_test_environment.h"

namespace {

const char* const raceClass = "com/velmora/android/sdk/iap/lib/LoadRace";

TEST(IAPLoadRaceTest, LoadingTheLibraryWhileTheWrapperIsInitialisedEndsAndRequestsArrive) {
    JNIEnv* env = velmora_test::mainEnv();
    const jclass race = velmora_test::findAppClass(env, raceClass);
    ASSERT_NE(race, nullptr);
    const jboolean finished = env->CallStaticBooleanMethod(
        race, env->GetStaticMethodID(race, "run", "(J)Z"), static_cast<jlong>(10000));
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_TRUE(finished) << "the two threads deadlocked";

    std::thread([] { velmora::IAP::getProductDetails("after the race"); }).join();
    const jint requests =
        env->CallStaticIntMethod(race, env->GetStaticMethodID(race, "requests", "()I"));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(requests, 1);
    env->DeleteLocalRef(race);
}

}  // namespace
