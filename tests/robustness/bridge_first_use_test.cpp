// The bridge is created on first use and never destroyed, so its creation
// race can only be run once per process: each round forks a fresh child in
// which a first request, first answers and first facade calls start at the
// same moment on several threads. No VM here: a request without one returns
// after creating the bridge, which is what is raced.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "IAPJniWrapper.h"
#include "IAPListener.h"
#include "IAPRecords.h"
#include "support/counting_listener.h"

namespace {

using velmora::IAP;
using velmora::IAPJniWrapper;

using velmora_test::CountingListener;

// One round in a fresh process: 0 when every thread saw one and the same
// bridge, and the listener set afterwards is the one every path reports.
int raceOnce() {
    const int threads = 8;
    std::atomic<int> ready{0};
    std::vector<IAPJniWrapper*> seen(threads, nullptr);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([t, &ready, &seen] {
            ready.fetch_add(1);
            // Yielding, so that under valgrind, which runs one thread at a
            // time, a spinning thread hands the processor to those not yet
            // ready instead of using up its turn.
            while (ready.load() < threads) {
                std::this_thread::yield();
            }
            switch (t % 4) {
                case 0:
                    IAP::getProductDetails("first");
                    break;
                case 1:
                    IAPJniWrapper::getInstance()->onGetProducts(1, "first", "[{}]");
                    break;
                case 2:
                    IAP::getListener();
                    break;
                default:
                    break;
            }
            seen[t] = IAPJniWrapper::getInstance();
        });
    }
    for (std::thread& thread : running) {
        thread.join();
    }
    for (IAPJniWrapper* bridge : seen) {
        if (bridge == nullptr || bridge != seen[0]) {
            return 1;
        }
    }
    CountingListener listener;
    IAP::setListener(&listener);
    if (seen[0]->getListener() != &listener || IAP::getListener() != &listener) {
        return 2;
    }
    seen[0]->onPayment(0, "", "{}");
    IAP::removeListener();
    return listener.calls.load() == 1 ? 0 : 3;
}

TEST(BridgeFirstUseTest, RacingFirstCallsInFreshProcessesShareOneBridge) {
    // The parent never touches the bridge, so every child starts without one.
    // Under valgrind (VELMORA_TEST_TIME_SCALE) each round is slow and the
    // threads run one at a time anyway, so a few rounds check the memory.
    const char* scale = std::getenv("VELMORA_TEST_TIME_SCALE");
    const int slowdown = scale != nullptr && std::atoi(scale) > 1 ? std::atoi(scale) : 1;
    const int rounds = std::max(10, 200 / slowdown);
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            _exit(raceOnce());
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++failures;
            ADD_FAILURE() << "round " << round << ": status " << status;
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
