// A game thread making requests, and setting its listener, while the VM loads
// the library and runs JNI_OnLoad: each request either goes nowhere, as
// before the load, or reaches the Java wrapper. Nothing crashes, and under
// ThreadSanitizer (CI, label concurrency) nothing races. The load happens
// once per process, so this binary holds this one test.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "IAP.h"
#include "answer_driver.h"
#include "support/counting_listener.h"

namespace {

using namespace velmora_test;

TEST(VmFirstLoadTest, RequestsRacingTheLibraryLoadGoNowhereOrReachTheWrapper) {
    std::atomic<bool> loaded{false};
    std::atomic<long> made{0};
    std::atomic<long> afterLoad{0};
    velmora_test::CountingListener listener;
    std::thread game([&] {
        // Requests go on until some have been made after the load returned.
        while (afterLoad < 100) {
            const bool wasLoaded = loaded;
            velmora::IAP::setListener(&listener);
            velmora::IAP::getProductDetails("com.velmora.game.item_1");
            afterLoad += wasLoaded;
            ++made;
        }
    });
    while (made < 100) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(loadWrapper());
    loaded = true;
    game.join();
    const long arrived = javaRequests();
    EXPECT_GE(arrived, 100);
    EXPECT_LE(arrived, made - 100) << "requests before the load must go nowhere";
    velmora::IAP::removeListener();
}

}  // namespace
