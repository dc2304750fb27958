// The facade's requests inside a real VM: the library is loaded by the
// wrapper double's static initialiser, as the store's Java side loads it, and
// each request must reach the double's static method with exactly the
// arguments given.

#include "IAP.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "java_probe.h"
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

}  // namespace
