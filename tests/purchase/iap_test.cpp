// The facade's requests inside a real VM: the library is loaded by the
// wrapper double's static initialiser, as the store's Java side loads it, and
// each request must reach the double's static method with exactly the
// arguments given.

#include "IAP.h"

#include <android_log_capture.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "IAPCInterface.h"
#include "IAPJniWrapper.h"
#include "java_probe.h"
#include "support/java_calls.h"
#include "support/jvm_test_environment.h"
#include "support/recording_listener.h"

namespace {

using velmora::IAP;
using velmora_test::RecordingListener;

class IAPTest : public ::testing::Test {
  protected:
    void SetUp() override {
        velmora_test::loadLibrary();
        velmora_test::takeRequests();
        IAP::setListener(&listener);
    }

    void TearDown() override {
        IAP::removeListener();
        velmora_test::throwFrom("");
        EXPECT_FALSE(velmora_test::env()->ExceptionCheck());
        EXPECT_TRUE(listener.calls().empty()) << "a request must never call the listener";
    }

    RecordingListener listener;
};

struct Request {
    const char* name;
    std::function<void()> make;
    const char* arrived;  // as the double records it
};

const Request requests[] = {
    {"mode 1", [] { IAP::setOperationMode(1); }, "setOperationMode(1)"},
    {"negative mode", [] { IAP::setOperationMode(-5); }, "setOperationMode(-5)"},
    {"product ids", [] { IAP::getProductDetails("gems_100,no_ads"); },
     R"(getProductDetails("gems_100,no_ads"))"},
    {"empty text, not null", [] { IAP::getProductDetails(""); }, R"(getProductDetails(""))"},
    {"owned list", [] { IAP::getOwnedList("subscription"); }, R"(getOwnedList("subscription"))"},
    {"payment with dialog", [] { IAP::startPayment("gems_100", "player=42", true); },
     R"(startPayment("gems_100","player=42",true))"},
    {"payment without dialog", [] { IAP::startPayment("first", "second", false); },
     R"(startPayment("first","second",false))"},
    {"payment with empty texts", [] { IAP::startPayment("", "", false); },
     R"(startPayment("","",false))"},
    {"consume", [] { IAP::consumePurchasedItems("SBX-1,SBX-2"); },
     R"(consumePurchasedItems("SBX-1,SBX-2"))"},
    {"non-ASCII text", [] { IAP::getOwnedList("Caf\xC3\xA9 \xE2\x82\xAC"); },
     R"(getOwnedList("Caf\u00e9 \u20ac"))"},
    {"emoji", [] { IAP::startPayment("\xF0\x9F\x92\x8E", "x", true); },
     R"(startPayment("\ud83d\udc8e","x",true))"},
    {"zero byte inside text", [] { IAP::consumePurchasedItems(std::string("a\0b", 3)); },
     R"(consumePurchasedItems("a\u0000b"))"},
};

TEST_F(IAPTest, EachRequestReachesItsJavaMethodWithExactlyItsArgumentsAlsoWithoutAListener) {
    for (velmora::IAPListener* const set : {static_cast<velmora::IAPListener*>(&listener),
                                            static_cast<velmora::IAPListener*>(nullptr)}) {
        IAP::setListener(set);
        for (const Request& r : requests) {
            SCOPED_TRACE(std::string(r.name) + (set ? "" : ", no listener"));
            r.make();
            EXPECT_EQ(velmora_test::takeRequests(), std::vector<std::string>{r.arrived});
        }
    }
}

TEST_F(IAPTest, TwoRequestsInARowMakeTwoJavaCalls) {
    IAP::getProductDetails("gems_100");
    IAP::getProductDetails("gems_100");
    EXPECT_EQ(velmora_test::takeRequests(),
              (std::vector<std::string>{R"(getProductDetails("gems_100"))",
                                        R"(getProductDetails("gems_100"))"}));
}

TEST_F(IAPTest, RequestWhoseJavaMethodThrowsReturnsNormallyAfterOneDescription) {
    const std::pair<const char*, std::function<void()>> throwing[] = {
        {"setOperationMode", [] { IAP::setOperationMode(0); }},
        {"getProductDetails", [] { IAP::getProductDetails("a"); }},
        {"getOwnedList", [] { IAP::getOwnedList("all"); }},
        {"startPayment", [] { IAP::startPayment("a", "b", true); }},
        {"consumePurchasedItems", [] { IAP::consumePurchasedItems("c"); }},
    };
    for (const auto& [method, request] : throwing) {
        SCOPED_TRACE(method);
        velmora_test::throwFrom(method);
        const std::string described = velmora_test::captureErr(request);
        const std::string told = std::string("double told to throw from ") + method;
        EXPECT_EQ(velmora_test::occurrences(described, told), 1u);
        EXPECT_FALSE(velmora_test::env()->ExceptionCheck());
        EXPECT_EQ(velmora_test::takeRequests().size(), 1u);
    }
}

TEST_F(IAPTest, NativeThreadsAreAttachedOnTheirFirstRequestAndDetachedWhenTheyEnd) {
    constexpr int threadCount = 8;
    constexpr int requestsPerThread = 3;
    const int liveBefore = velmora_test::liveThreadCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t] {
            for (int r = 0; r < requestsPerThread; ++r) {
                IAP::getProductDetails("t" + std::to_string(t) + "-r" + std::to_string(r));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    // "<id>:<alive|ended> getProductDetails("t<t>-r<r>")"
    std::map<std::string, std::set<std::string>> javaThreadsByNativeThread;
    std::set<std::string> arrived;
    for (const std::string& line : velmora_test::takeRequests(true)) {
        const std::string javaThread = line.substr(0, line.find(' '));
        const std::string call = line.substr(line.find(' ') + 1);
        const std::string nativeThread = call.substr(0, call.find('-'));
        EXPECT_NE(javaThread.find(":ended"), std::string::npos) << line;
        javaThreadsByNativeThread[nativeThread].insert(javaThread);
        arrived.insert(call);
    }
    EXPECT_EQ(arrived.size(), static_cast<std::size_t>(threadCount * requestsPerThread));
    ASSERT_EQ(javaThreadsByNativeThread.size(), static_cast<std::size_t>(threadCount));
    std::set<std::string> distinct;
    for (const auto& [nativeThread, javaThreads] : javaThreadsByNativeThread) {
        EXPECT_EQ(javaThreads.size(), 1u) << nativeThread << " was attached more than once";
        distinct.insert(javaThreads.begin(), javaThreads.end());
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(threadCount));
    EXPECT_EQ(velmora_test::liveThreadCount(), liveBefore);
}

// A game's job thread attaches itself to the VM around a request, detaches,
// and makes its next request while detached.
TEST_F(IAPTest, ThreadTheGameAttachesAndDetachesItselfHasEveryRequestArrive) {
    const int liveBefore = velmora_test::liveThreadCount();
    std::thread([] {
        JavaVM* const vm = velmora_test::jvm();
        JNIEnv* own = nullptr;
        ASSERT_EQ(vm->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr), JNI_OK);
        IAP::getProductDetails("attached by the game");
        ASSERT_EQ(vm->DetachCurrentThread(), JNI_OK);
        IAP::getProductDetails("detached by the game");
        ASSERT_EQ(vm->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr), JNI_OK);
        IAP::getProductDetails("attached again");
        ASSERT_EQ(vm->DetachCurrentThread(), JNI_OK);
    }).join();
    EXPECT_EQ(velmora_test::takeRequests(),
              (std::vector<std::string>{R"(getProductDetails("attached by the game"))",
                                        R"(getProductDetails("detached by the game"))",
                                        R"(getProductDetails("attached again"))"}));
    EXPECT_EQ(velmora_test::liveThreadCount(), liveBefore);
}

// Each request kind through each way in: the facade, the bridge and the C
// interface.
const Request everyWayIn[] = {
    {"facade mode", [] { IAP::setOperationMode(2); }, "setOperationMode(2)"},
    {"facade products", [] { IAP::getProductDetails("gems"); }, R"(getProductDetails("gems"))"},
    {"facade owned", [] { IAP::getOwnedList("item"); }, R"(getOwnedList("item"))"},
    {"facade payment", [] { IAP::startPayment("gems", "p", true); },
     R"(startPayment("gems","p",true))"},
    {"facade consume", [] { IAP::consumePurchasedItems("SBX-1"); },
     R"(consumePurchasedItems("SBX-1"))"},
    {"bridge mode", [] { velmora::IAPJniWrapper::getInstance()->setOperationMode(3); },
     "setOperationMode(3)"},
    {"bridge products", [] { velmora::IAPJniWrapper::getInstance()->getProductDetails("b"); },
     R"(getProductDetails("b"))"},
    {"bridge owned", [] { velmora::IAPJniWrapper::getInstance()->getOwnedList("all"); },
     R"(getOwnedList("all"))"},
    {"bridge payment", [] { velmora::IAPJniWrapper::getInstance()->startPayment("b", "q", false); },
     R"(startPayment("b","q",false))"},
    {"bridge consume", [] { velmora::IAPJniWrapper::getInstance()->consumePurchasedItems("B"); },
     R"(consumePurchasedItems("B"))"},
    {"C mode", [] { VelmoraIAP_setOperationMode(4); }, "setOperationMode(4)"},
    {"C products", [] { VelmoraIAP_getProductDetails("c"); }, R"(getProductDetails("c"))"},
    {"C owned", [] { VelmoraIAP_getOwnedList("sub"); }, R"(getOwnedList("sub"))"},
    {"C payment", [] { VelmoraIAP_startPayment("c", "r", 1); }, R"(startPayment("c","r",true))"},
    {"C consume", [] { VelmoraIAP_consumePurchasedItems("C-1"); },
     R"(consumePurchasedItems("C-1"))"},
};

// Throws the game's own exception on this thread, makes the request, and
// checks that the request arrived and that the very same exception is still
// pending, undescribed; then clears it, as the game would.
void requestWithTheGamesExceptionPending(JNIEnv* env, const Request& r) {
    const jnicpp11::LocalRef<jclass> errorClass(env,
                                                env->FindClass("java/lang/IllegalStateException"));
    ASSERT_TRUE(errorClass);
    const std::string described = velmora_test::captureErr([&] {
        ASSERT_EQ(env->ThrowNew(errorClass.get(), "the game's own"), 0);
        const jnicpp11::LocalRef<jthrowable> thrown(env, env->ExceptionOccurred());
        r.make();
        const bool stillPending = env->ExceptionCheck();
        const jnicpp11::LocalRef<jthrowable> found(env, env->ExceptionOccurred());
        env->ExceptionClear();
        EXPECT_TRUE(stillPending) << "the game's exception was cleared";
        EXPECT_TRUE(env->IsSameObject(found.get(), thrown.get()));
    });
    EXPECT_EQ(described.find("the game's own"), std::string::npos) << described;
    EXPECT_EQ(velmora_test::takeRequests(), std::vector<std::string>{r.arrived});
}

TEST_F(IAPTest, AGamesPendingExceptionIsTheSameObjectAfterEveryRequestOnEveryKindOfThread) {
    const std::pair<const char*, std::function<void(const Request&)>> threads[] = {
        {"the game's main thread",
         [](const Request& r) { requestWithTheGamesExceptionPending(velmora_test::env(), r); }},
        {"a native thread the game attached",
         [](const Request& r) {
             std::thread([&r] {
                 JavaVM* const vm = velmora_test::jvm();
                 JNIEnv* own = nullptr;
                 ASSERT_EQ(vm->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr),
                           JNI_OK);
                 requestWithTheGamesExceptionPending(own, r);
                 ASSERT_EQ(vm->DetachCurrentThread(), JNI_OK);
             }).join();
         }},
        {"a Java thread in a native call",
         [](const Request& r) {
             EXPECT_TRUE(velmora_test::runOnJavaThread(
                 [&r](JNIEnv* env) { requestWithTheGamesExceptionPending(env, r); }));
         }},
    };
    for (const auto& [thread, run] : threads) {
        for (const Request& r : everyWayIn) {
            SCOPED_TRACE(std::string(r.name) + " on " + thread);
            run(r);
        }
    }
}

// A game thread whose stack is too small for the VM to attach it: 64 KiB, or
// the least the C library allows (128 KiB on arm64).
TEST_F(IAPTest, ARequestOnAThreadTheVmCannotAttachIsDroppedWithOneLogLine) {
    const android_log::LogCapture log;
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    const std::size_t stackSize = std::max<std::size_t>(64 * 1024, PTHREAD_STACK_MIN);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackSize), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void*) -> void* {
                      IAP::getProductDetails("small stack");
                      return nullptr;
                  },
                  nullptr),
              0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);

    const std::vector<std::string> arrived = velmora_test::takeRequests();
    if (!arrived.empty()) {
        // A 32-bit VM needs less stack than it has here: nothing to refuse.
        GTEST_SKIP() << "this VM attached a thread of " << stackSize / 1024 << " KiB";
    }
    std::size_t said = 0;
    for (const android_log::LogLine& line : log.lines("JniCpp11")) {
        said += line.message.find("could not be attached") != std::string::npos;
    }
    EXPECT_EQ(said, 1u);
}

}  // namespace
