// Threads meeting the VM: native threads that make one request and exit must
// leave no thread attached, and Java threads answering at the same time must
// each get their own, complete answers, every one delivered exactly once.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "answer_driver.h"
#include "answer_tally.h"
#include "answer_generator.h"

namespace {

using namespace velmora_test;

void requestsFromFreshThreads(int count, int atOnce) {
    for (int started = 0; started < count; started += atOnce) {
        std::vector<std::thread> batch;
        for (int i = 0; i < atOnce && started + i < count; ++i) {
            batch.emplace_back([] { velmora::IAP::getProductDetails("com.velmora.game.item_1"); });
        }
        // join() returns after the thread's exit hooks, the detach among them.
        for (std::thread& thread : batch) {
            thread.join();
        }
    }
}

TEST(VmThreadsTest, AThousandNativeThreadsMakingARequestLeaveTheLiveThreadCountAsItWas) {
    ASSERT_TRUE(loadWrapper());
    // Whatever the VM and its management interface start lazily starts now.
    requestsFromFreshThreads(8, 8);
    javaLiveThreads();
    const int before = javaLiveThreads();
    const long requestsBefore = javaRequests();
    ASSERT_GT(before, 0);

    requestsFromFreshThreads(1000, 8);

    EXPECT_EQ(javaRequests() - requestsBefore, 1000);
    // The VM's own service threads may come and go; a thread that stayed
    // attached would not, and a thousand of them cannot hide.
    int after = javaLiveThreads();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (after != before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        after = javaLiveThreads();
    }
    EXPECT_EQ(after, before);
}

TEST(VmThreadsTest, ThirtyTwoJavaThreadsAnsweringAtOnceHaveEveryAnswerDeliveredOnce) {
    ASSERT_TRUE(loadWrapper());
    const int threads = 32;
    const int perThread = 500;
    AnswerTally tally(threads * perThread, 10);
    velmora::IAP::setListener(&tally);
    ASSERT_TRUE(
        deliverProductsFromThreads(threads, perThread, velmora_test::productListAnswer(10)));
    velmora::IAP::removeListener();
    EXPECT_EQ(tally.problems(0, threads * perThread, false), "");
}

}  // namespace
